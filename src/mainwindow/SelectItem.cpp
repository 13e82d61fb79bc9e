/*
 * Asks the grid to select an auction by sending it a find-item string message, and shows a popup
 * when the grid returns no row. A single process-wide host holds the main window, both message
 * targets and the popup. SetSelectItemHost must fill it before SelectItemInGrid can reach the grid
 * or open the popup. A left click on the popup sends the views-selector refresh to the main
 * target, repeats the find to the grid and hides the popup. The popup hides and disables itself
 * when it loses the focus or stops being the active window.
 */
#include "mainwindow/SelectItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include "core/ControlServices.h"
#include "mainwindow/QuorvaneDlg.h"

namespace {

// ShowAt keeps at most this many characters of the item number. Longer numbers are cut.
constexpr size_t kItemNumberChars = 31;

struct SelectItemHost {
    QPointer<QWidget> main;
    qv::MessageTarget* mainTarget = nullptr;
    qv::MessageTarget* grid = nullptr;
    // A QPointer becomes null if the popup is destroyed, so SelectItemInGrid then builds a new
    // one.
    QPointer<CDlgSelectItem> popup;
};

// The host is a function-local static, built on the first call.
SelectItemHost& Host() {
    static SelectItemHost host;
    return host;
}

int SendFindItem(qv::MessageTarget* grid, const std::string& itemNumber, int flagWord) {
    // The copy gives a non-const char buffer to pass on, and leaves the caller's string untouched.
    std::string number = itemNumber;
    STR_MESSAGE record;
    return ::SendStrMessage(&record, grid, UIK_FIND_ITEM, number.data(), flagWord);
}

}  // namespace

CDlgSelectItem::CDlgSelectItem(QWidget* mainWindow, qv::MessageTarget* mainTarget, qv::MessageTarget* grid)
    : QDialog(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      main_(mainTarget),
      grid_(grid) {
    setObjectName("itemSelector");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    auto* text = new QLabel(kText, this);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
    auto* close = new QToolButton(this);
    close->setObjectName("2");
    close->setIcon(QIcon::fromTheme("window-close"));
    close->setText("x");
    close->setToolTip("Close");
    close->setAutoRaise(true);
    close->setCursor(Qt::ArrowCursor);
    layout->addWidget(close, 0, Qt::AlignTop);
    // Close only hides the popup, so the same one is reused by the next ShowAt.
    connect(close, &QToolButton::clicked, this, &QDialog::hide);
}

void CDlgSelectItem::ShowAt(int x, int y, const std::string& itemNumber, int flagWord) {
    itemNumber_ = itemNumber.substr(0, kItemNumberChars);
    flagWord_ = flagWord;
    // Re-enabled here because focusOutEvent and changeEvent disable the popup when they hide it.
    setEnabled(true);
    move(x, y);
    show();
    raise();
}

void CDlgSelectItem::Accept() {
    STR_MESSAGE views;
    ::SendStrMessage(&views, main_, UIK_REFRESH_VIEWS_SELECTOR, nullptr, 0);
    SendFindItem(grid_, itemNumber_, flagWord_);
    hide();
}

void CDlgSelectItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Accept();
}

void CDlgSelectItem::focusOutEvent(QFocusEvent* event) {
    QDialog::focusOutEvent(event);
    hide();
    setEnabled(false);
}

void CDlgSelectItem::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // This hides the popup when another window becomes active while it is shown.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        hide();
        setEnabled(false);
    }
}

void SetSelectItemHost(QWidget* mainWindow, qv::MessageTarget* mainTarget, qv::MessageTarget* grid) {
    SelectItemHost& host = Host();
    host.main = mainWindow;
    host.mainTarget = mainTarget;
    host.grid = grid;
    if (!mainWindow)
        host.popup = nullptr;
}

CDlgSelectItem* SelectItemPopup() {
    return Host().popup.data();
}

int SelectItemInGrid(int x, int y, const std::string& itemNumber, int flagWord, bool showPopup) {
    SelectItemHost& host = Host();
    // With no grid, the result is -1, the same as an item not shown.
    const int row = host.grid ? SendFindItem(host.grid, itemNumber, flagWord) : -1;
    // The popup opens only when no row was found, it was asked for, and a main window is set.
    if (row != -1 || !showPopup || !host.main)
        return row;
    if (!host.popup)
        host.popup = new CDlgSelectItem(host.main, host.mainTarget, host.grid);
    host.popup->ShowAt(x, y, itemNumber, flagWord);
    return row;
}
