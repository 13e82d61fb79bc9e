/*
 * A vertical splitter with a top widget over a stacked bottom pane, whose bottom height is kept
 * per slot and in the app profile. Create must run first. It adds the widgets, loads the default
 * bottom height and the per-slot heights, and applies them. Apply turns the stored heights into
 * sizes through ClampStoredHeight and SplitLinePosition. OnMoved records user drags into the
 * current slot and the default height. The destructor saves only after Create. The applying_ flag
 * keeps OnMoved from recording sizes that the code sets itself.
 */
#include "mainwindow/Splitter.h"

#include <QResizeEvent>
#include <QStackedWidget>
#include <algorithm>
#include <cstdio>

#include "controls/AppProfile.h"

namespace {

// Example: slot 3 gives "VertSplitPos_03".
std::string SlotKey(int slot) {
    char key[32];
    std::snprintf(key, sizeof key, "VertSplitPos_%02d", slot);
    return key;
}

}  // namespace

// Example: total 500, bottom 200, minTop 100, minBottom 50 and bar 4 give min(450, 298) = 298.
// That is at least 100, so the line is at 298.
int SplitLinePosition(int total, int bottomHeight, int minTop, int minBottom, int bar) {
    if (bottomHeight == -1)
        return std::min(minTop, std::max(total - minBottom, 0));
    int line = std::min(total - minBottom, total - bar / 2 - bottomHeight);
    return std::max(line, minTop);
}

// -1 passes through as a special value, other negatives become 0, and the rest are capped at the
// limit. Example: 70000 with limit 65536 gives 65536.
int ClampStoredHeight(int stored, int limit) {
    if (stored == -1)
        return -1;
    if (stored < 0)
        return 0;
    return std::min(stored, std::max(limit, 0));
}

CSSplitter::CSSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setHandleWidth(kBar);
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { OnMoved(); });
}

CSSplitter::~CSSplitter() {
    if (created_)
        Save();
}

void CSSplitter::Create(QWidget* top, QStackedWidget* bottom, int id, int minTop, int minBottom) {
    top_ = top;
    bottom_ = bottom;
    current_ = bottom ? bottom->currentWidget() : nullptr;
    id_ = id;
    minTop_ = minTop;
    minBottom_ = minBottom;
    if (indexOf(top) < 0)
        addWidget(top);
    if (indexOf(bottom) < 0)
        addWidget(bottom);
    top->setMinimumHeight(minTop);
    bottom->setMinimumHeight(0);
    const std::string key = "HorizSplitPos" + std::to_string(id);
    bottomHeight_ = ClampStoredHeight(qv::AppProfile::GetInt(kSection, key, 2 * minBottom), 1 << 16);
    // A stored 0 or negative value falls back to twice minBottom.
    if (bottomHeight_ == 0)
        bottomHeight_ = 2 * minBottom;
    for (int i = 0; i < kSplitterSlots; ++i)
        heights_[i] = ClampStoredHeight(qv::AppProfile::GetInt(kSection, SlotKey(i), 0), 1 << 16);
    created_ = true;
    Apply();
}

void CSSplitter::Save() const {
    for (int i = 0; i < kSplitterSlots; ++i)
        if (heights_[i] != 0)
            qv::AppProfile::WriteInt(kSection, SlotKey(i), heights_[i]);
    qv::AppProfile::WriteInt(kSection, "HorizSplitPos" + std::to_string(id_), bottomHeight_);
}

void CSSplitter::SelectSlot(int slot) {
    previousSlot_ = slot_;
    // An out-of-range slot is clamped into 0..kSplitterSlots-1.
    slot_ = std::clamp(slot, 0, kSplitterSlots - 1);
}

void CSSplitter::Apply() {
    if (!top_ || !bottom_)
        return;
    const int total = std::max(height() - handleWidth(), 0);
    applying_ = true;
    if (collapsed_) {
        bottom_->hide();
        setSizes({total, 0});
    } else {
        bottom_->show();
        const int stored = heights_[slot_];
        // A slot value above 0, or -1, wins. A slot value of 0 means the slot is unset, so the
        // default height is used.
        const int wanted = stored > 0 || stored == -1 ? stored : bottomHeight_;
        // A height taller than the window leaves the top its minimum.
        const int bottom = wanted == -1 ? -1 : std::min(wanted, std::max(total - minTop_, minBottom_));
        const int line = SplitLinePosition(total, bottom, minTop_, minBottom_, kBar);
        // With -1, the bottom gets everything above minTop. Example: total 500 and minTop 100 give
        // 400.
        const int bottomSize = wanted == -1 ? std::max(total - minTop_, 0) : std::max(total - line, 0);
        setSizes({total - bottomSize, bottomSize});
    }
    applying_ = false;
}

int CSSplitter::ShowPane(QWidget* window, bool keepCurrent, int slot) {
    SelectSlot(slot);
    // Forgetting the current pane means the call below always shows the window instead of toggling
    // it closed.
    if (!keepCurrent)
        current_ = nullptr;
    // Showing the pane that is already shown collapses it instead, and returns 0.
    if (window && window == current_ && !collapsed_) {
        Collapse();
        return 0;
    }
    if (current_ && current_ != window)
        current_->setEnabled(false);
    if (window) {
        bottom_->setCurrentWidget(window);
        window->setEnabled(true);
    }
    current_ = window;
    collapsed_ = false;
    Apply();
    return 1;
}

void CSSplitter::Collapse() {
    collapsed_ = true;
    Apply();
}

void CSSplitter::Expand() {
    collapsed_ = false;
    Apply();
}

void CSSplitter::OnMoved() {
    if (applying_ || collapsed_)
        return;
    const QList<int> s = sizes();
    if (s.size() != 2)
        return;
    // Held between the minimum heights.
    const int total = s[0] + s[1];
    // Example: total 500, minTop 100, minBottom 50 and a bottom dragged to 450 gives 400.
    int bottom = std::clamp(s[1], minBottom_, std::max(total - minTop_, minBottom_));
    if (bottom != s[1]) {
        applying_ = true;
        setSizes({total - bottom, bottom});
        applying_ = false;
    }
    bottomHeight_ = bottom;
    // Save writes only the slots that are not zero.
    heights_[slot_] = bottom;
}

void CSSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    Apply();
}
