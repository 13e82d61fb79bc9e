/*
 * Lays out and drives a strip of flat tool buttons built from a list of button descriptions.
 * SetButtons stores the descriptions, BuildOrder picks the visible ids, and RecalcLayout measures
 * each one, places it with LayoutToolBar and creates its QToolButton on first use. Buttons are
 * looked up by their "commandId" property and are never deleted; a button that leaves the order is
 * only hidden. User-disabled ids stay in disabled_ so they survive later layouts. Clicks run the
 * QAction that SetCommandSource supplies for the id.
 */
#include "mainwindow/ToolBar.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QResizeEvent>
#include <algorithm>

#include "controls/ProgramIcons.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kLeftMargin = 2;
constexpr int kRightMargin = 1;

}  // namespace

// rightAligned must be as long as widths. Right-aligned buttons go from the right edge leftward in
// list order, so the first one is rightmost, and they are always shown. Example: strip 200,
// spacing 6, widths {50 left, 40 right, 60 left}. The right button gets x = 199 - 40 = 159 and
// rightEdge becomes 159. The left buttons get x = 2 (ends at 52) and x = 58 (ends at 118), so both
// are shown.
std::vector<ToolBarSlot> LayoutToolBar(const std::vector<int>& widths, const std::vector<bool>& rightAligned,
                                       int stripWidth, int spacing) {
    std::vector<ToolBarSlot> places(widths.size());
    int right = stripWidth - kRightMargin;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (!rightAligned[i])
            continue;
        places[i].x = right - widths[i];
        places[i].width = widths[i];
        right = places[i].x - spacing;
    }
    // rightEdge is the left edge of the leftmost right-aligned button. With no right-aligned
    // button it is stripWidth - 1 + spacing.
    const int rightEdge = right + spacing;
    int left = kLeftMargin;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (rightAligned[i])
            continue;
        places[i].x = left;
        places[i].width = widths[i];
        places[i].shown = left + widths[i] <= rightEdge;
        // left keeps growing past a hidden button. Since every button is at least 8 wide, every
        // later left button is hidden as well.
        left += widths[i] + spacing;
    }
    return places;
}

CIToolBar::CIToolBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CIToolBar::SetCommandSource(std::function<QAction*(int)> actions, std::function<QMenu*(int)> menus) {
    actions_ = std::move(actions);
    menus_ = std::move(menus);
}

void CIToolBar::SetButtons(const std::vector<ToolBarButtonInfo>& buttons) {
    infos_.clear();
    for (const ToolBarButtonInfo& info : buttons) {
        // The list ends at the first id of 0 or after kToolBarMaxButtons entries. Nothing is shown
        // until BuildOrder runs.
        if (info.id == 0 || static_cast<int>(infos_.size()) == kToolBarMaxButtons)
            break;
        infos_.push_back(info);
    }
}

const ToolBarButtonInfo* CIToolBar::Info(int id) const {
    for (const ToolBarButtonInfo& info : infos_)
        if (info.id == id)
            return &info;
    return nullptr;
}

QToolButton* CIToolBar::Button(int id) const {
    for (QToolButton* b : buttons_)
        if (b->property("commandId").toInt() == id)
            return b;
    return nullptr;
}

void CIToolBar::BuildOrder() {
    order_.clear();
    // Descriptions marked hidden never enter the order, so no button is ever made for them.
    for (const ToolBarButtonInfo& info : infos_)
        if (!info.hidden)
            order_.push_back(info.id);
    // Every existing button is hidden and disabled first. A button no longer in the order stays
    // hidden, and RecalcLayout shows again those that are placed.
    for (QToolButton* b : buttons_) {
        b->hide();
        b->setEnabled(false);
    }
    RecalcLayout();
}

int CIToolBar::ButtonWidth(const ToolBarButtonInfo& info) const {
    const QString caption = QString::fromStdString(info.caption);
    // Width comes from the caption width plus spacing plus 1, plus 22 for an icon alone or 20 for
    // an icon beside text, and never less than 8. Example: caption 40 px, spacing 6, with an icon
    // gives 47 + 20 = 67, while an icon-only button gives 1 + 22 = 23.
    int w = caption.isEmpty() ? 1 : fontMetrics().horizontalAdvance(caption) + spacing_ + 1;
    if (!info.icon.empty())
        w += caption.isEmpty() ? kIconSize + 6 : kIconSize + 4;
    return std::max(w, 8);
}

QToolButton* CIToolBar::CreateButton(const ToolBarButtonInfo& info) {
    auto* b = new QToolButton(this);
    b->setProperty("commandId", info.id);
    b->setObjectName(QString("button%1").arg(info.id));
    b->setAutoRaise(true);
    b->setText(QString::fromStdString(info.caption));
    if (!info.icon.empty()) {
        b->setIcon(ProgramIcon(QString::fromStdString(info.icon)));
        b->setIconSize(QSize(kIconSize, kIconSize));
    }
    b->setToolButtonStyle(info.caption.empty()      ? Qt::ToolButtonIconOnly
                          : info.icon.empty()       ? Qt::ToolButtonTextOnly
                                                    : Qt::ToolButtonTextBesideIcon);
    if (!info.tooltip.empty())
        b->setToolTip(QString::fromStdString(info.tooltip));
    b->setCheckable(info.style & kToolBarCheckStyle);
    // A button with a menu id only drops down its menu and gets no click handler. If menus_
    // returns no menu for that id, the button has neither menu nor command.
    if (info.menu != 0 && menus_) {
        if (QMenu* menu = menus_(info.menu)) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
    } else {
        const int id = info.id;
        connect(b, &QToolButton::clicked, this, [this, id, b] {
            QAction* action = actions_ ? actions_(id) : nullptr;
            if (!action)
                return;
            // A check-box button shows the state the command leaves; the command decides it.
            if (b->isCheckable())
                b->setChecked(!b->isChecked());
            action->trigger();
        });
    }
    buttons_.push_back(b);
    return b;
}

void CIToolBar::RecalcLayout() {
    std::vector<int> widths;
    std::vector<bool> right;
    // An id in the order without a description still takes 8 px as a left button, which moves
    // later buttons. It gets no QToolButton.
    for (int id : order_) {
        const ToolBarButtonInfo* info = Info(id);
        widths.push_back(info ? ButtonWidth(*info) : 8);
        right.push_back(info && info->alignment == kToolBarAlignRight);
    }
    const std::vector<ToolBarSlot> places = LayoutToolBar(widths, right, width(), spacing_);
    for (size_t i = 0; i < order_.size(); ++i) {
        const ToolBarButtonInfo* info = Info(order_[i]);
        if (!info)
            continue;
        QToolButton* b = Button(order_[i]);
        if (!b)
            b = CreateButton(*info);
        b->setGeometry(places[i].x, 0, places[i].width, height());
        const bool userDisabled = std::find(disabled_.begin(), disabled_.end(), info->id) != disabled_.end();
        b->setVisible(places[i].shown);
        // A button that is pushed out of view is disabled as well, and one that is shown stays
        // disabled while its id is in disabled_.
        b->setEnabled(places[i].shown && !userDisabled);
    }
}

void CIToolBar::EnableButton(int id, bool enable) {
    if (!Info(id))
        return;
    // Any earlier entry for the id is removed first, so disabled_ holds each id at most once.
    disabled_.erase(std::remove(disabled_.begin(), disabled_.end(), id), disabled_.end());
    if (!enable)
        disabled_.push_back(id);
    // A hidden button is not touched now. RecalcLayout applies the stored state when the button is
    // shown again.
    if (QToolButton* b = Button(id); b && b->isVisible())
        b->setEnabled(enable);
}

void CIToolBar::CheckButton(int id, int check) {
    // A button not yet created is left alone, so this call has no lasting effect before the first
    // layout.
    if (QToolButton* b = Button(id))
        b->setChecked(check == -1 ? !b->isChecked() : check != 0);
}

bool CIToolBar::IsChecked(int id) const {
    QToolButton* b = Button(id);
    return b && b->isChecked();
}

void CIToolBar::ReplaceButton(int oldId, int newId) {
    // The new id takes the old id's place in the order, which keeps its position in the strip. Its
    // button is created by RecalcLayout if it does not exist yet.
    auto it = std::find(order_.begin(), order_.end(), oldId);
    if (it == order_.end() || !Info(newId))
        return;
    *it = newId;
    if (QToolButton* b = Button(oldId))
        b->hide();
    RecalcLayout();
}

void CIToolBar::Relayout() {
    for (QToolButton* b : buttons_) b->hide();
    RecalcLayout();
}

QSize CIToolBar::sizeHint() const {
    // The hint is as wide as all ordered buttons laid out from the left, without room for the
    // right margin. The height is fixed at 26.
    int w = kLeftMargin;
    for (int id : order_)
        if (const ToolBarButtonInfo* info = Info(id))
            w += ButtonWidth(*info) + spacing_;
    return QSize(w, 26);
}

void CIToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can push left buttons out of view or let them back in, so each resize lays the
    // strip out again.
    RecalcLayout();
}
