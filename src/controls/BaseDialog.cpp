/*
 * Gives dialogs a close request handled through the message mixin, and resizable dialogs anchored
 * controls re-placed on each resize, track sizes applied once set-up has run, and a placement text
 * saved on done or destruction and restored, fitted to the present screens, by EnableSaveRestore.
 */
#include "controls/BaseDialog.h"

#include <QApplication>
#include <QListWidget>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// Where the window's client area really is: on X11 the server is asked, since
// a window manager may move a window's frame without telling the window (Qt
// then keeps the old place); elsewhere what Qt knows.
QPoint ClientOriginOnScreen(QWidget& window) {
#if QT_CONFIG(xcb)
    // Asked only when running on the xcb platform and the widget already has a native window.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && window.windowHandle()) {
        xcb_connection_t* c = x11->connection();
        const auto id = static_cast<xcb_window_t>(window.winId());
        // xcb replies are allocated with malloc and belong to the caller, hence free as the
        // deleter; a failed request gives null and falls through.
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
        if (geometry) {
            // Translating the window's (0, 0) to the root window gives its client origin in device
            // pixels, divided by the pixel ratio into Qt's logical pixels.
            const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr),
                &std::free);
            if (at)
                return (QPointF(at->dst_x, at->dst_y) / window.devicePixelRatioF()).toPoint();
        }
    }
#endif
    return window.geometry().topLeft();
}

}  // namespace

CBaseDialog::CBaseDialog(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {
    ownerWindow = this;
    AttachWindow(this);
}

CBaseDialog::~CBaseDialog() = default;

void CBaseDialog::Close(bool) {
    reject();
}

void CBaseDialog::SetChildrenFont(const QFont& font) {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setFont(font);
}

qv::LRESULT CBaseDialog::OnWindowMessage(const qv::Message& message) {
    if (message.msg == WM_CLOSE_REQUEST)
        return OnCloseRequest(message.wParam);
    return CBaseWnd::OnWindowMessage(message);
}

qv::LRESULT CBaseDialog::OnCloseRequest(qv::WPARAM wParam) {
    // An override cursor left by a busy operation would otherwise outlast the dialog; only one
    // level is removed.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    Close(wParam == 0);
    return 0;
}

// ---- stored placements ----

bool ParsePlacementText(const std::string& text, WindowPlacementText* out) {
    int v[6];
    const char* p = text.c_str();
    // Each field after the first must follow a comma directly; strtol allows leading spaces, so
    // "1, 2" passes but "1 ,2" fails.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (*p != ',')
                return false;
            ++p;
        }
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        // The range check also rejects strtol's overflow results and keeps the cast to int exact.
        if (end == p || n < -1000000 || n > 1000000)
            return false;
        v[i] = static_cast<int>(n);
        p = end;
    }
    // Trailing text fails the parse, and *out is written only on success, e.g. for
    // "100,80,740,560,1,0".
    if (*p != '\0')
        return false;
    *out = WindowPlacementText{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

std::string FormatPlacementText(const WindowPlacementText& w) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", w.left, w.top, w.right, w.bottom, w.showCommand,
                  w.flags);
    return text;
}

QRect FitRectToScreens(const QRect& rect, const std::vector<QRect>& available) {
    if (available.empty())
        return rect;
    QRect screen = available.front();
    // Only a strictly larger overlap wins, so ties keep the earlier screen and no overlap keeps
    // the first, the primary as LoadWindowRect passes them.
    long long best = 0;
    for (const QRect& area : available) {
        const QRect common = area.intersected(rect);
        const long long overlap = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (overlap > best) {
            best = overlap;
            screen = area;
        }
    }
    // Shrinking first keeps clamp's lower bound at or below its upper one.
    QRect fitted(rect.topLeft(), rect.size().boundedTo(screen.size()));
    // right() is inclusive, so right() - width + 1 is the last left edge that fits: on a screen
    // spanning 0..1919, a 400-wide rectangle at 1800 moves to 1520.
    fitted.moveLeft(std::clamp(fitted.left(), screen.left(), screen.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), screen.top(), screen.bottom() - fitted.height() + 1));
    return fitted;
}

// ---- the resizable dialog ----

CResDialog::CResDialog(int templateId, QWidget* parent) : CBaseDialog(templateId, parent) {
    setSizeGripEnabled(true);
}

CResDialog::~CResDialog() {
    // Saves only if done has not already saved since the last show and set-up has run.
    if (savePlacement_ && !placementSaved_ && initialised_)
        SaveWindowRect();
}

void CResDialog::AddAnchor(QWidget* control, AnchorPoint topLeft, AnchorPoint bottomRight) {
    if (!control)
        return;
    // Margins are measured against the control's and the dialog's present geometry, so anchors are
    // added while the dialog has its designed size.
    AnchorRecord record = MakeAnchorRecord(control, control->geometry(), size(), topLeft, bottomRight);
    record.listBox = qobject_cast<QListWidget*>(control) != nullptr;
    for (AnchorRecord& existing : anchors_) {
        // A second anchor for the same control replaces the record in place, active again, keeping
        // its index.
        if (existing.control == control) {
            existing = record;
            return;
        }
    }
    anchors_.push_back(record);
}

int CResDialog::RemoveAnchor(QWidget* control) {
    for (size_t i = 0; i < anchors_.size(); ++i) {
        if (anchors_[i].control == control) {
            // Records are never erased, so indices already given out stay valid.
            anchors_[i].active = false;
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(anchors_.size());
}

void CResDialog::ArrangeLayout() {
    if (!initialised_ || !resizable_)
        return;
    for (const AnchorRecord& record : anchors_) {
        if (!record.active || !record.control)
            continue;
        QRect rect = AnchoredRect(record, size());
        if (rect != record.control->geometry())
            record.control->setGeometry(rect);
    }
}

void CResDialog::SetResizable(bool on) {
    resizable_ = on;
    gripShown_ = on;
    setSizeGripEnabled(on);
}

void CResDialog::ShowSizeGrip(bool on) {
    if (gripShown_ == on)
        return;
    gripShown_ = on;
    setSizeGripEnabled(on);
}

void CResDialog::SetMinTrackSize(int width, int height) {
    minTrack_ = QSize(width, height);
    minTrackOn_ = true;
    ApplyTrackSizes();
}

void CResDialog::SetMaxTrackSize(int width, int height) {
    maxTrack_ = QSize(width, height);
    maxTrackOn_ = true;
    ApplyTrackSizes();
}

void CResDialog::ResetMinTrackSize() {
    minTrackOn_ = false;
    ApplyTrackSizes();
}

void CResDialog::ResetMaxTrackSize() {
    maxTrackOn_ = false;
    ApplyTrackSizes();
}

void CResDialog::SetMaximizedRect(const QRect& rect) {
    // Desktops place maximised windows themselves; the value is kept for callers.
    maximizedRect_ = rect;
    maximizedRectOn_ = true;
}

void CResDialog::ResetMaximizedRect() {
    maximizedRectOn_ = false;
}

void CResDialog::ApplyTrackSizes() {
    // Before set-up the values are only stored; OnInitDialog applies them.
    if (!initialised_)
        return;
    setMinimumSize(minTrackOn_ ? minTrack_ : QSize(0, 0));
    setMaximumSize(maxTrackOn_ ? maxTrack_ : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void CResDialog::EnableSaveRestore(const std::string& section, const std::string& entry, int showCommand) {
    section_ = section;
    entry_ = entry;
    savePlacement_ = true;
    LoadWindowRect(showCommand);
}

bool CResDialog::LoadWindowRect(int showCommand) {
    const std::string text = qv::AppProfile::GetString(section_, entry_);
    WindowPlacementText p;
    // No stored text is a quiet false; only malformed or empty rectangles are warned about.
    if (text.empty())
        return false;
    if (!ParsePlacementText(text, &p) || p.right <= p.left || p.bottom <= p.top) {
        qWarning("ignoring the stored placement \"%s\" of %s\\%s", text.c_str(), section_.c_str(),
                 entry_.c_str());
        return false;
    }
    if (showCommand != -1)
        p.showCommand = showCommand;
    // The screens may have changed since (fewer, smaller, another layout).
    std::vector<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.push_back(screen->availableGeometry());
    const QRect placed =
        FitRectToScreens(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), screens);
    // Left and top are the frame's corner (move and pos), width and height the client size (resize
    // and size), matching SaveWindowRect.
    resize(placed.size());
    move(placed.topLeft());
    restoredShow_ = p.showCommand;
    switch (p.showCommand) {
        case SW_SHOWMAXIMIZED:
            setWindowState(windowState() | Qt::WindowMaximized);
            break;
        case SW_SHOWMINIMIZED:
            setWindowState(windowState() | Qt::WindowMinimized);
            break;
        // A hidden placement hides the dialog only if it is already shown; the normal show command
        // needs nothing.
        case SW_HIDE:
            if (isVisible())
                hide();
            break;
        default:
            break;
    }
    return true;
}

void CResDialog::SaveWindowRect() {
    if (!savePlacement_)
        return;
    QRect normal(pos(), size());
    // Minimised or maximised, the normal geometry Qt keeps is stored so the next run gets a
    // restorable size.
    if ((isMaximized() || isMinimized()) && normalGeometry().isValid())
        normal = normalGeometry();
    else if (isVisible())
        // The frame's place: the client area's real place less the frame's border.
        normal.moveTopLeft(ClientOriginOnScreen(*this) - (geometry().topLeft() - pos()));
    WindowPlacementText p;
    p.left = normal.x();
    p.top = normal.y();
    p.right = normal.x() + normal.width();
    p.bottom = normal.y() + normal.height();
    // Checked in this order, so a dialog saved while not shown stores SW_HIDE.
    p.showCommand = isMaximized()   ? SW_SHOWMAXIMIZED
                    : isMinimized() ? SW_SHOWMINIMIZED
                    : isVisible()   ? SW_SHOWNORMAL
                                    : SW_HIDE;
    qv::AppProfile::WriteString(section_, entry_, FormatPlacementText(p));
    placementSaved_ = true;
}

void CResDialog::EnsureInitialized() {
    // OnInitDialog sets initialised_ only in the base, so an override must call it or set-up runs
    // again on each show.
    if (initialised_)
        return;
    OnInitDialog();
}

void CResDialog::OnInitDialog() {
    // With minTrackOn_ starting true, the size at set-up becomes the minimum until
    // ResetMinTrackSize.
    minTrack_ = size();
    initialised_ = true;
    ApplyTrackSizes();
}

void CResDialog::showEvent(QShowEvent* event) {
    // Set-up runs before the base show, so track sizes are in force when the window first appears.
    EnsureInitialized();
    placementSaved_ = false;
    CBaseDialog::showEvent(event);
}

void CResDialog::resizeEvent(QResizeEvent* event) {
    // The base runs first so size() already holds the new size.
    CBaseDialog::resizeEvent(event);
    ArrangeLayout();
}

void CResDialog::done(int result) {
    // Saved before the base hides the dialog, while isVisible still reports it shown and its
    // position is real.
    SaveWindowRect();
    CBaseDialog::done(result);
}
