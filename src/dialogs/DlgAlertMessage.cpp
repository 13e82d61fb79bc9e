/*
 * Collects alert messages in a modeless window. OnWindowMessage unpacks an incoming message, and
 * an AlertLineSource copies the auction's or log entry's texts and icon. BuildAlertLine formats
 * that with the local time, and the result is appended as an HTML line whose item data is the item
 * number. Double-clicking a line brings up the owner's main window and selects that item in the
 * grid if it still exists.
 */
#include "dialogs/DlgAlertMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "core/AuctionItem.h"
#include "core/AuctionTexts.h"
#include "core/DisplayFormats.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "engine/ManagerAuctions.h"

namespace {

// Arguments in order: result or entry text, time, item number, title; the time goes in red under
// the bold text.
constexpr const char* kAuctionLine = "<b>%1</b><br><font color=#ff0000>%2</font>  (%3 %4)";
constexpr const char* kEntryLine = "<b>%1</b><br><font color=#ff0000>%2</font>";
constexpr const char* kTimeLine = "<font color=#ff0000>%1</font>";
constexpr int kIconCount = 24;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

AlertLine BuildAlertLine(const AlertLineSource& source, const std::string& timeText) {
    AlertLine line;
    switch (source.kind) {
    // Auction result: result "Won", time "10:00", number "123" and title "Lamp" give
    // "<b>Won</b><br><font color=#ff0000>10:00</font>  (123 Lamp)".
    case 1:
        line.icon = source.auctionIcon;
        line.html = QString(kAuctionLine)
                        .arg(Q(source.resultText), Q(timeText), Q(source.itemNumber), Q(source.title));
        line.itemNumber = source.itemNumber;
        break;
    case 3:
        line.extra = source.entryKind;
        if (source.hasAuction) {
            line.icon = source.auctionIcon;
            line.html = QString(kAuctionLine)
                            .arg(Q(source.entryText), Q(timeText), Q(source.itemNumber), Q(source.title));
            line.itemNumber = source.itemNumber;
        } else {
            line.icon = source.entryIcon;
            line.html = QString(kEntryLine).arg(Q(source.entryText), Q(timeText));
        }
        break;
    default:
        line.icon = kAlertOtherIcon;
        line.html = QString(kTimeLine).arg(Q(timeText));
        break;
    }
    return line;
}

AlertLineSource AlertSourceFromAuction(CAuctionItem* auction) {
    AlertLineSource source;
    source.kind = 1;
    // A null auction still yields kind 1, but with every text empty and icon 0.
    if (!auction)
        return source;
    source.hasAuction = true;
    source.itemNumber = auction->itemNumber.c_str();
    source.title = auction->title.c_str();
    source.resultText = auction->GetLastResultMessage(nullptr, true);
    source.auctionIcon = GetStateIcon(auction, 0, true);
    return source;
}

AlertLineSource AlertSourceFromLogEntry(const CLogItem* entry) {
    AlertLineSource source;
    source.kind = 3;
    if (!entry)
        return source;
    source.entryText = entry->text;
    source.entryIcon = entry->icon;
    source.entryKind = entry->kind;
    if (entry->item) {
        source.hasAuction = true;
        source.itemNumber = entry->item->itemNumber.c_str();
        source.title = entry->item->title.c_str();
        source.auctionIcon = GetStateIcon(entry->item, 0, true);
    }
    return source;
}

// ---------------------------------------------------------------- the list

CMessageList::CMessageList(QWidget* parent) : CHTMLListCtrl(parent) {
    setObjectName(QString::number(IDC));
}

void CMessageList::mouseDoubleClickEvent(QMouseEvent* event) {
    CHTMLListCtrl::mouseDoubleClickEvent(event);
    // The base handler runs first, so the selection read here is the one after the double click;
    // with no line selected (-1) nothing is emitted.
    if (GetCurSel() >= 0)
        emit lineDoubleClicked(GetCurSel(), event->globalPosition().toPoint());
}

void CMessageList::mousePressEvent(QMouseEvent* event) {
    // A right click only asks for the menu and is not passed on, so it does not change the
    // selection.
    if (event->button() == Qt::RightButton) {
        emit contextMenuAt(event->globalPosition().toPoint());
        return;
    }
    CHTMLListCtrl::mousePressEvent(event);
}

// ---------------------------------------------------------------- the window

CDlgAlertMessage::CDlgAlertMessage(QWidget* parent) : CResDialog(IDD, parent) {
    setObjectName("CDlgAlertMessage");
    setWindowTitle(tr("Quorvane Alert Messages"));
    setWindowFlag(Qt::Window);
    setModal(false);
    auto* top = new QVBoxLayout(this);
    list_ = new CMessageList(this);
    top->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    showMessages_ = new QCheckBox(tr("&Show Messages"), this);
    showMessages_->setObjectName(QString::number(IDC_SHOW_MESSAGES));
    clearOnClose_ = new QCheckBox(tr("&Clear alerts when closed"), this);
    clearOnClose_->setObjectName(QString::number(IDC_CLEAR_ON_CLOSE));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    bottom->addWidget(showMessages_);
    bottom->addWidget(clearOnClose_);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addStretch(1);
    top->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Takes effect at once, without waiting for the window to close.
    connect(showMessages_, &QCheckBox::toggled, this, [](bool on) { TheGlobals().showAlertWindow = on ? 1 : 0; });
    connect(list_, &CMessageList::lineDoubleClicked, this, &CDlgAlertMessage::OnLineDoubleClicked);
    connect(list_, &CMessageList::contextMenuAt, this, [this](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("messagemenu");
        QAction* clear = menu.addAction(tr("&Clear list"));
        clear->setObjectName(QString::number(ID_CLEAR_LIST));
        connect(clear, &QAction::triggered, this, &CDlgAlertMessage::ClearList);
        menu.exec(at);
    });
    resize(460, 320);
    AttachWindow(this);
    EnsureInitialized();
}

CDlgAlertMessage::~CDlgAlertMessage() = default;

void CDlgAlertMessage::OnInitDialog() {
    CResDialog::OnInitDialog();
    // A window that was open at exit comes back hidden.
    EnableSaveRestore("Views\\Messages", "Size", SW_HIDE);
    list_->SetFont(QApplication::font());
    // Placeholder icons fill all 24 slots until SetIcons supplies the grid's own; SetIcons ignores
    // an empty list, so the list is never left without icons.
    const std::vector<QPixmap> icons = MakeFallbackGridIcons(kIconCount);
    list_->SetImageList(QList<QPixmap>(icons.begin(), icons.end()));
    list_->SetExtendedStyle(HTMLLIST_STYLE_SEPARATOR | HTMLLIST_STYLE_IMAGES);
    showMessages_->setChecked(TheGlobals().showAlertWindow.load() != 0);
    clearOnClose_->setChecked(TheGlobals().cleaAlertClearOnClose.load() != 0);
}

void CDlgAlertMessage::SetIcons(const QList<QPixmap>& icons) {
    if (!icons.isEmpty())
        list_->SetImageList(icons);
}

void CDlgAlertMessage::SetTopMost(bool on) {
    // Setting the flag to the value it already has is skipped, so a window that is already on top
    // is not hidden and shown again.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();  // changing the flag hides the window
}

void CDlgAlertMessage::ShowOnTop() {
    SetTopMost(true);
    // A minimised window shows nothing by being shown again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    setEnabled(true);
}

std::string CDlgAlertMessage::TimeText() const {
    const std::time_t t = now();
    std::tm local{};
    localtime_r(&t, &local);
    // The user's date and time patterns, joined by a space, are strftime formats; if the result is
    // empty or does not fit the 128-byte buffer, the line gets an empty time.
    const std::string pattern = GetDatePattern() + " " + GetTimePattern();
    char text[128];
    if (std::strftime(text, sizeof text, pattern.c_str(), &local) == 0)
        return {};
    return text;
}

void CDlgAlertMessage::OnAlertMessage(int kind, void* data) {
    AlertLineSource source;
    // Kinds 1 and 3 carry a pointer to unpack; any other kind only sets the kind, which
    // BuildAlertLine turns into a bare time line.
    if (kind == 1)
        source = AlertSourceFromAuction(static_cast<CAuctionItem*>(data));
    else if (kind == 3)
        source = AlertSourceFromLogEntry(static_cast<const CLogItem*>(data));
    else
        source.kind = kind;
    if (TheGlobals().showAlertWindow.load() != 0)
        ShowOnTop();
    const AlertLine line = BuildAlertLine(source, TimeText());
    if (line.html.isEmpty())
        return;
    const int id = list_->InsertItem(line.html, line.icon, HTMLLIST_HTML);
    // The item number becomes the line's data, which is read back on a double click; extra is the
    // log entry's kind, or 0.
    list_->SetItemData(id, QString::fromStdString(line.itemNumber), line.extra);
    list_->SetCurSel(id);
}

qv::LRESULT CDlgAlertMessage::OnWindowMessage(const qv::Message& message) {
    if (message.msg != MSG_UI_MESSAGE)
        return CResDialog::OnWindowMessage(message);
    // The record is handed to ReceiveStrMessage for the item or entry, and it is released
    // afterwards even when no line is added.
    auto* record = reinterpret_cast<STR_MESSAGE*>(message.lParam);
    const int kind = static_cast<int>(message.wParam);
    void* data = ReceiveStrMessage(kind, record, 0);
    // Parses as (kind 1 or 3) ? data present : true, so kinds 1 and 3 are dropped when no object
    // came back and every other kind is handled.
    if (kind == 1 || kind == 3 ? data != nullptr : true)
        OnAlertMessage(kind, data);
    ReleaseStrMessage(record);
    return 0;
}

void CDlgAlertMessage::ClearList() {
    SetTopMost(false);
    list_->DeleteAllItems();
}

void CDlgAlertMessage::done(int result) {
    // The base closes the window first; the box's state is then stored, and the lines are deleted
    // only when it is ticked.
    CResDialog::done(result);
    const bool clear = clearOnClose_->isChecked();
    TheGlobals().cleaAlertClearOnClose = clear ? 1 : 0;
    if (clear)
        list_->DeleteAllItems();
    if (owner_)
        owner_->setFocus();
}

void CDlgAlertMessage::OnLineDoubleClicked(int line, QPoint globalPos) {
    if (owner_) {
        QWidget* main = owner_->window();
        // When the main icon is hidden, the main window is only shown; otherwise it is restored
        // from minimised and raised.
        if (TheGlobals().hideMainIcon.load() != 0) {
            main->show();
        } else {
            main->showNormal();
            main->raise();
        }
    }
    // The line keeps the item number: an auction deleted since is simply not found.
    const std::string number = list_->GetItemData(line).toString().toStdString();
    CManagerAuctions* auctions = GetManagerAuctions();
    // An empty number, no owner, no auction manager or an item no longer found all end here
    // without selecting anything.
    if (number.empty() || !owner_ || !auctions || !auctions->FindItem(number.c_str()))
        return;
    GetMainWindowServices().SelectItemInGrid(globalPos.x(), globalPos.y(), number, 0, true);
}
