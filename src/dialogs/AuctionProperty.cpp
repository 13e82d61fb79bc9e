/*
 * Builds and drives the details pane for the auctions selected in the grid. The constructor lays
 * out labels and buttons and gives each a numeric object name, which later code uses to find the
 * widget again through findChild. SetItems records the selection; when the pane is visible,
 * RefreshPanel picks ShowItem for one auction or ShowSummary for several, then updates the flag
 * button, the group status and the subclass hook. Item fields are copied out while LOCK_ITEMS is
 * held and written to widgets after the lock is released. Button and combo edits write back to
 * every shown auction, call saveData when it is set and post commands to the owning grid.
 */
#include "dialogs/AuctionProperty.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/AuctionItem.h"
#include "core/AuctionTexts.h"
#include "core/ControlServices.h"
#include "core/Currency.h"
#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/MainWindowServices.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/Sites.h"
#include "core/Syncronize.h"
#include "dialogs/DlgCustomShipping.h"
#include "dialogs/DlgItemAlert.h"
#include "dialogs/DlgItemNotes.h"
#include "engine/ImportRun.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"

namespace {

// Message kind this pane sends to its own target when the shipping link is clicked.
// OnWindowMessage sends this kind to OpenCustomShipping rather than to OnItemMessage.
constexpr int UIK_CUSTOM_SHIPPING = 35;
// Used as the href of the "( customize )" anchor in the shipping label. OnLink compares each
// clicked link against it to tell that anchor apart from page addresses.
constexpr const char* kShippingLink = "app:MESSAGE_NOTIFY";
constexpr const char* kChooseCurrency = "Please choose currency in Options -> General -> Show in.";
// Priority and message id passed to the request queue with each picture request made by
// ShowPicture.
constexpr int kPicturePriority = 70;
constexpr int kPictureMessage = 54;

// The controls enabled only while one auction is shown.
constexpr int kSingleOnly[] = {1353, 1128, 1355, 1142, 1084, 1363, 1139, 1357, 1146, 1359, 1282, 1367,
                               1136, 1369, 1154, 1361, 1241, 1203, 1429, 1242, 1096, 1244, 1181};

// The caption rows of the details: caption id, caption, value id, rich text.
struct DetailRow {
    int captionId;
    const char* caption;
    int valueId;
    // Rich rows get a label whose links go to OnLink; plain rows get a label with selectable plain
    // text (see AddLine).
    bool rich;
};
// Rows of the left-hand grid, in display order. The constructor keeps the 1091 caption as
// binIcon_, so ShowTotals can hide that caption along with its value when there is no Buy It Now
// price.
constexpr DetailRow kDetails[] = {
    {1353, "Time left:", 1128, true},   {1355, "Current price:", 1122, true}, {1091, "Buy It Now:", 1163, true},
    {1357, "Shipping:", 1132, true},    {1084, "History:", 1142, true},       {1363, "Quantity:", 1139, false},
    {1359, "Seller:", 1146, true},      {1367, "High bidder:", 1282, true},   {1361, "Location:", 1154, false},
    {1369, "Ships to:", 1136, false},
};
// Rows at the top of the side grid. The bid group combo, the buttons, notes and condition rows are
// added below them.
constexpr DetailRow kMine[] = {
    {1601, "My maximum bid:", 1158, true},
    {1602, "My total:", 1167, true},
    {1603, "My quantity:", 1171, true},
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Runs a C-style formatter that fills a caller-supplied buffer and returns the text as a string.
// The first byte is zeroed beforehand, so a formatter that writes nothing still leaves a
// terminated result.
std::string Buffer(char* (*format)(const CAuctionItem*, char*, int), const CAuctionItem* a) {
    char buf[512];
    buf[0] = 0;
    format(a, buf, sizeof buf);
    return buf;
}

// Fits the image inside box and keeps its aspect ratio. For example, a 400x300 image in the
// 140x140 picture label becomes 140x105.
QPixmap ScaledPicture(const CPicture& picture, const QSize& box) {
    return QPixmap::fromImage(picture.Image().scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// Uses the global manager when none is passed. Builds the title row, then a scrolling middle area
// with the picture, the details grid and the side grid, and wires the buttons. It ends by reading
// the saved currency switch and calling ClearPanel, so every value starts empty and the optional
// widgets start hidden.
CBaseAuctionProperty::CBaseAuctionProperty(QWidget* parent, CManagerAuctions* manager)
    : CResDialog(IDD, parent), manager_(manager ? manager : GetManagerAuctions()) {
    // Picture files are read off the window's thread and shown once in.
    pictureFiles_.LoadInBackground([this](const QString& path) {
        // The loader reports each finished path. A result is drawn only if its path still matches
        // a current file, so a late result for an auction no longer shown is dropped.
        if (path == pictureFile_)
            ShowPictureFile();
        if (path == otherPictureFile_)
            ShowOtherPictureFile();
    });
    // Makes the pane an embedded child widget rather than a separate top-level window.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 248));
    pal.setColor(QPalette::WindowText, QColor(78, 78, 78));
    setPalette(pal);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 2, 4, 2);
    top->setSpacing(2);
    // A thin coloured band across the top. It is a QFrame, not a QLabel, so ClearPanel never
    // touches it.
    auto* header = new QFrame(this);
    header->setObjectName("1437");
    header->setFixedHeight(3);
    header->setAutoFillBackground(true);
    QPalette band = header->palette();
    band.setColor(QPalette::Window, QColor(95, 102, 238));
    header->setPalette(band);
    top->addWidget(header);

    auto* titleRow = new QHBoxLayout;
    // The title is rich text, so clicks on its item link go through OnLink like every other link.
    QLabel* title = AddLine(this, 1014, true);
    title->setToolTip(tr("Open auction page"));
    title->setAutoFillBackground(true);
    QPalette titleBand = title->palette();
    titleBand.setColor(QPalette::Window, QColor(204, 204, 255));
    title->setPalette(titleBand);
    titleRow->addWidget(title, 1);
    // ShowItem shows this icon only while the auction's requestState is 1.
    refreshIcon_ = new QLabel(this);
    refreshIcon_->setObjectName("1184");
    refreshIcon_->setPixmap(QIcon::fromTheme("view-refresh", style()->standardIcon(QStyle::SP_BrowserReload)).pixmap(16));
    syncIcon_ = new QLabel(this);
    syncIcon_->setObjectName("1185");
    syncIcon_->setPixmap(QIcon::fromTheme("emblem-synchronizing", style()->standardIcon(QStyle::SP_MessageBoxWarning)).pixmap(16));
    syncIcon_->setToolTip(tr("Auction needs to be synchronized!!!"));
    reserveButton_ = new QToolButton(this);
    reserveButton_->setObjectName("1244");
    reserveButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reserveButton_->setAutoRaise(true);
    historyButton_ = new QToolButton(this);
    historyButton_->setObjectName("1245");
    historyButton_->setAutoRaise(true);
    historyButton_->setIcon(QIcon::fromTheme("document-open-recent", style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    // ClearPanel hides all four. ShowItem shows each one again only when its own condition holds.
    for (QWidget* w : std::initializer_list<QWidget*>{refreshIcon_, syncIcon_, reserveButton_, historyButton_})
        titleRow->addWidget(w);
    top->addLayout(titleRow);

    auto* middle = new QHBoxLayout;
    picture_ = new QLabel(this);
    picture_->setObjectName("1038");
    picture_->setFixedSize(140, 140);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(picture_, 0, Qt::AlignTop);

    body_ = new QWidget(this);
    auto* details = new QGridLayout(body_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setVerticalSpacing(1);
    int row = 0;
    for (const DetailRow& d : kDetails) {
        auto* caption = new QLabel(tr(d.caption), body_);
        caption->setObjectName(QString::number(d.captionId));
        // Kept so ShowTotals can hide the Buy It Now caption together with its value label.
        if (d.captionId == 1091) {
            binIcon_ = caption;
        }
        details->addWidget(caption, row, 0);
        details->addWidget(AddLine(body_, d.valueId, d.rich), row, 1);
        ++row;
    }
    // The item number line spans both grid columns under the caption rows.
    QLabel* number = AddLine(body_, 1096, false);
    details->addWidget(number, row, 0, 1, 2);
    ++row;
    auto* extra = new QHBoxLayout;
    // 1494 holds the immediate-payment notice and 1608 the watcher count. ShowItem hides 1608 when
    // the count is -1.
    extra->addWidget(AddLine(body_, 1494, true));
    extra->addWidget(AddLine(body_, 1608, false));
    extra->addStretch(1);
    details->addLayout(extra, row, 0, 1, 2);
    details->setColumnStretch(1, 1);
    middle->addWidget(body_, 1);

    side_ = new QWidget(this);
    auto* mine = new QGridLayout(side_);
    mine->setContentsMargins(0, 0, 0, 0);
    mine->setVerticalSpacing(1);
    row = 0;
    for (const DetailRow& d : kMine) {
        auto* caption = new QLabel(tr(d.caption), side_);
        caption->setObjectName(QString::number(d.captionId));
        mine->addWidget(caption, row, 0);
        mine->addWidget(AddLine(side_, d.valueId, d.rich), row, 1, 1, 3);
        ++row;
    }
    mine->addWidget(new QLabel(tr("Bid group:"), side_), row, 0);
    groupCombo_ = new QComboBox(side_);
    groupCombo_->setObjectName("1044");
    mine->addWidget(groupCombo_, row, 1, 1, 2);
    auto* groupButton = new QToolButton(side_);
    groupButton->setObjectName("1247");
    groupButton->setAutoRaise(true);
    groupButton->setIcon(QIcon::fromTheme("document-properties", style()->standardIcon(QStyle::SP_FileDialogInfoView)));
    groupButton->setToolTip(tr("Bid group propertie"));
    mine->addWidget(groupButton, row, 3);
    ++row;
    // Filled by UpdateGroupStatus with the selected group's summary; it wraps across all four
    // columns.
    QLabel* groupStatus = AddLine(side_, 1280, false);
    groupStatus->setWordWrap(true);
    mine->addWidget(groupStatus, row, 0, 1, 4);
    ++row;
    auto* buttons = new QHBoxLayout;
    flagButton_ = new QToolButton(side_);
    flagButton_->setObjectName("1242");
    flagButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    flagButton_->setAutoRaise(true);
    buttons->addWidget(flagButton_);
    auto* notesButton = new QToolButton(side_);
    notesButton->setObjectName("1241");
    notesButton->setAutoRaise(true);
    notesButton->setIcon(QIcon::fromTheme("document-edit", style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    notesButton->setToolTip(tr("Edit current notes"));
    buttons->addWidget(notesButton);
    alertButton_ = new QToolButton(side_);
    alertButton_->setObjectName("1181");
    alertButton_->setText(tr("Custom Alert"));
    alertButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    alertButton_->setAutoRaise(true);
    buttons->addWidget(alertButton_);
    auto* refresh = new QToolButton(side_);
    refresh->setObjectName("1256");
    refresh->setAutoRaise(true);
    refresh->setIcon(QIcon::fromTheme("view-refresh", style()->standardIcon(QStyle::SP_BrowserReload)));
    refresh->setToolTip(tr("Refresh Auction"));
    buttons->addWidget(refresh);
    auto* bid = new QToolButton(side_);
    bid->setObjectName("1140");
    bid->setAutoRaise(true);
    bid->setIcon(QIcon::fromTheme("go-jump", style()->standardIcon(QStyle::SP_ArrowRight)));
    bid->setToolTip(tr("Bid on this auction"));
    buttons->addWidget(bid);
    buttons->addStretch(1);
    mine->addLayout(buttons, row, 0, 1, 4);
    ++row;
    auto* notesCaption = new QLabel(tr("Notes:"), side_);
    notesCaption->setObjectName("1429");
    mine->addWidget(notesCaption, row, 0);
    QLabel* notes = AddLine(side_, 1203, false);
    notes->setWordWrap(true);
    mine->addWidget(notes, row, 1, 1, 3);
    ++row;
    auto* conditionCaption = new QLabel(tr("Condition:"), side_);
    conditionCaption->setObjectName("1542");
    mine->addWidget(conditionCaption, row, 0);
    mine->addWidget(AddLine(side_, 1492, true), row, 1, 1, 2);
    otherPicture_ = new QLabel(side_);
    otherPicture_->setObjectName("1042");
    otherPicture_->setFixedSize(48, 48);
    mine->addWidget(otherPicture_, row, 3);
    ++row;
    auto* conditionLine = new QFrame(side_);
    conditionLine->setObjectName("1543");
    conditionLine->setFrameShape(QFrame::HLine);
    mine->addWidget(conditionLine, row, 0, 1, 4);
    middle->addWidget(side_, 1);
    // The title keeps its whole height; in a short pane the lines below it scroll.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("detailsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    // The scroll content takes over the middle layout, so the picture, the details and the side
    // grid scroll together.
    content->setLayout(middle);
    scroll->setWidget(content);
    top->addWidget(scroll, 1);

    // QComboBox::activated fires only on user choice. Programmatic index changes also set
    // filling_, which the handlers check.
    connect(groupCombo_, &QComboBox::activated, this, &CBaseAuctionProperty::OnGroupSelected);
    connect(groupButton, &QToolButton::clicked, this, &CBaseAuctionProperty::OnGroupProperties);
    connect(flagButton_, &QToolButton::clicked, this, [this] { SendGrid(GC_FLAGS_DIALOG, 0); });
    connect(notesButton, &QToolButton::clicked, this, &CBaseAuctionProperty::OnNotes);
    connect(alertButton_, &QToolButton::clicked, this, &CBaseAuctionProperty::OnCustomAlert);
    connect(refresh, &QToolButton::clicked, this, [this] {
        // Holding Ctrl sends 2 instead of 1 with the refresh command.
        SendGrid(GC_REFRESH_SELECTED, (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 2 : 1);
    });
    connect(bid, &QToolButton::clicked, this, [this] { SendGrid(GC_OPEN_BID_PAGE, 0); });

    // The display-currency switch is read once here and written back by the destructor.
    displaySwitch_ = ReadSettingInt(kCurrencySection, kDisplayCurrencyKey, 0);
    ClearPanel();
}

CBaseAuctionProperty::~CBaseAuctionProperty() {
    WriteSettingInt(kCurrencySection, kDisplayCurrencyKey, displaySwitch_);
}

// Creates a value label named by id. Rich labels respond only to link clicks, and their
// linkActivated goes to OnLink; plain labels allow text selection.
QLabel* CBaseAuctionProperty::AddLine(QWidget* parent, int id, bool rich) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    label->setTextInteractionFlags(rich ? Qt::LinksAccessibleByMouse : Qt::TextSelectableByMouse);
    // Qt never opens links by itself here; every link passes through OnLink, which filters them.
    label->setOpenExternalLinks(false);
    if (rich)
        connect(label, &QLabel::linkActivated, this, &CBaseAuctionProperty::OnLink);
    return label;
}

// Looks up a label by its numeric object name, searching nested children as well. Every id passed
// here is created in the constructor.
QLabel* CBaseAuctionProperty::Label(int id) const {
    return findChild<QLabel*>(QString::number(id));
}

// Posts a grid command only when an owner grid is set; otherwise the command is dropped.
void CBaseAuctionProperty::SendGrid(int code, qv::LPARAM lParam) {
    if (ownerGrid_)
        ownerGrid_->PostMessage(MSG_GRID_COMMAND, code, lParam);
}

// ---------------------------------------------------------------- selection

void CBaseAuctionProperty::SetItems(const std::vector<CAuctionItem*>& items) {
    // Selecting the same vector again does nothing, so repeated notifications cost no redraw.
    if (items == shown_)
        return;
    shown_ = items;
    // single_ is set only when exactly one auction is shown; both an empty selection and a multi
    // selection leave it null.
    single_ = shown_.size() == 1 ? shown_.front() : nullptr;
    if (shown_.empty())
        ClearPanel();
    // A hidden pane is not redrawn here; showEvent redraws it when it appears.
    if (isVisible())
        RefreshPanel();
}

void CBaseAuctionProperty::RefreshPanel() {
    ++passes_;
    // An empty selection also counts as single, so the single-only controls stay enabled. ShowItem
    // then clears the panel because single_ is null.
    const bool single = shown_.size() < 2;
    for (int id : kSingleOnly)
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->setEnabled(single);
    // Redrawing the auction drawn last keeps pictures_ as it is. A different auction or a multi
    // selection calls Reset first.
    if (single && single_ && single_ == lastShown_) {
        ShowItem(true);
    } else {
        pictures_.Reset();
        if (single)
            ShowItem(true);
        else
            ShowSummary();
    }
    UpdateFlagButton();
    UpdateGroupStatus();
    // The subclass hook receives true when several auctions are shown.
    OnSelectionKind(!single);
}

void CBaseAuctionProperty::ClearPanel() {
    // Clears only value labels. AddLine sets Plain or Rich text format, while captions built as
    // QLabel(text) keep AutoText and so survive. Names that are not numeric convert to 0 and are
    // skipped. The two picture labels are excluded by name and cleared just below.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->textFormat() != Qt::AutoText && label->objectName().toInt() >= 1000 &&
            label->objectName() != "1042" && label->objectName() != "1038")
            label->clear();
    picture_->clear();
    otherPicture_->clear();
    pictureAuction_ = nullptr;
    pictureFile_.clear();
    otherPictureFile_.clear();
    // filling_ is raised so the combo handlers ignore this reset.
    filling_ = true;
    groupCombo_->setCurrentIndex(-1);
    filling_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{refreshIcon_, syncIcon_, reserveButton_, historyButton_})
        w->hide();
    flagButton_->setIcon(QIcon());
    flagButton_->setText(tr("Add Flag"));
    // The watcher line and the condition row stay hidden until ShowItem and ShowCondition decide
    // to show them.
    for (int id : {1608, 1542, 1543, 1492, 1042})
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->hide();
    alertButton_->setIcon(QIcon::fromTheme("preferences-desktop-notification", style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    // With lastShown_ null, the next RefreshPanel treats any auction as new and resets pictures_.
    lastShown_ = nullptr;
}

void CBaseAuctionProperty::OnItemMessage(int kind, CAuctionItem* auction) {
    // Only messages for the single shown auction matter, and only while the pane is visible.
    // Result and update messages redraw everything; a change message redraws just the picture.
    if (!auction || auction != single_ || !isVisible())
        return;
    if (kind == UIK_ITEM_RESULT || kind == UIK_ITEM_UPDATED)
        RefreshPanel();
    else if (kind == UIK_ITEM_CHANGED)
        ShowPicture(auction);
}

qv::LRESULT CBaseAuctionProperty::OnWindowMessage(const qv::Message& message) {
    if (message.msg == MSG_UI_MESSAGE) {
        // lParam carries a message record. The auction pointer is read out of the received data
        // before the record is released.
        auto* record = reinterpret_cast<STR_MESSAGE*>(message.lParam);
        void* data = ReceiveStrMessage(static_cast<int>(message.wParam), record, 2);
        const int kind = static_cast<int>(message.wParam);
        auto* auction = data ? static_cast<CAuctionItem*>(static_cast<ItemResultRecord*>(data)->object) : nullptr;
        ReleaseStrMessage(record);
        // This kind comes from OnLink posting to this pane's own target.
        if (kind == UIK_CUSTOM_SHIPPING)
            OpenCustomShipping();
        else
            OnItemMessage(kind, auction);
        return 0;
    }
    return CResDialog::OnWindowMessage(message);
}

// SetItems skips redraws while the pane is hidden, so the pane is brought up to date here when it
// appears.
void CBaseAuctionProperty::showEvent(QShowEvent* event) {
    CResDialog::showEvent(event);
    RefreshPanel();
}

// ---------------------------------------------------------------- one auction

void CBaseAuctionProperty::ShowItem(bool) {
    // Every field needed is copied while the lock is held once. Widgets are filled afterwards, so
    // LOCK_ITEMS is not held while Qt lays out text.
    CAuctionItem* a = single_;
    if (!a) {
        // With no single auction, the panel is cleared. ShowTotals then fills what it can; for an
        // empty selection it leaves the price blank.
        ClearPanel();
        ShowTotals();
        return;
    }
    std::string itemUrl, bidsUrl, sellerUrl, title, subtitle, timeLeft, endDate, shipping, userText, location,
        shipsTo, notes, number, highBidder, seller;
    int requestState, itemFlags, bids, quantity, sold, score, positive, bidderFeedback, watchers, start, current,
        firstBin, bin;
    bool immediate;
    CurrencyEntry* currency;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        CGlobals& g = TheGlobals();
        g.BuildEbayUrl(EBAY_PAGE_ITEM, itemUrl, a, 0);
        g.BuildEbayUrl(EBAY_PAGE_BIDS, bidsUrl, a, 0);
        g.BuildEbayUrl(EBAY_PAGE_SELLER_ITEMS, sellerUrl, a, 0);
        title = a->title.str();
        subtitle = a->Extras().subtitle.str();
        timeLeft = Buffer(FormatTimeLeftText, a);
        endDate = Buffer(FormatEndDateText, a);
        // The shipping formatter takes extra arguments, so it cannot go through Buffer.
        char buf[512] = "";
        FormatShippingText(a, buf, sizeof buf, 0, false, 0);
        shipping = buf;
        userText = Buffer(FormatUserText, a);
        location = a->location.str();
        shipsTo = a->shipsTo.str();
        notes = a->Extras().notes.str();
        number = "Item #: " + a->itemNumber.str() + " " + GetItemUserCode(a);
        highBidder = a->highBidder.str();
        seller = a->seller.str();
        requestState = a->requestState;
        itemFlags = a->itemFlags;
        bids = a->bidCount;
        quantity = a->quantity;
        sold = a->quantitySold;
        score = a->sellerFeedback;
        positive = a->sellerPositiveFeedback;
        bidderFeedback = a->highBidderFeedback;
        watchers = a->watchers;
        start = a->startPrice;
        current = a->currentPrice;
        firstBin = a->firstBuyItNow;
        bin = a->buyItNowPrice;
        immediate = a->RequiresImmediatePayment();
        currency = FindCurrency(a->currencyId);
    }
    refreshIcon_->setVisible(requestState == 1);
    syncIcon_->setVisible(itemFlags & IF_WEB_SNIPE_UNSYNCED);
    // The price-history button appears when the price moved or the Buy It Now price changed from a
    // positive first value. For example, start 100 and current 150 show it; equal prices with
    // firstBin 0 hide it.
    const bool history = start != current || (firstBin != bin && firstBin > 0);
    historyButton_->setVisible(history);
    if (history)
        historyButton_->setToolTip(Q(panel::PriceHistoryTip(currency, start, current, firstBin, bin)));
    ShowPicture(a);

    Label(1014)->setText(Q(panel::TitleLine(itemUrl, title, subtitle)));
    // The time left is bold, followed by the end date in parentheses when one is known. Both are
    // escaped because the label is rich text.
    std::string end = "<b>" + panel::Escape(timeLeft) + " </b>";
    if (!endDate.empty())
        end += " (" + panel::Escape(endDate) + ")";
    Label(1128)->setText(Q(end));
    // The escaped shipping text is followed by the customize anchor, whose href is kShippingLink.
    Label(1132)->setText(Q(panel::Escape(shipping) + "<a href=\"" + kShippingLink + "\"> ( customize )</a>"));
    Label(1132)->setToolTip(Q(userText) + "\n" + tr("click here to enter custom shipping"));
    Label(1142)->setText(Q(panel::BidsLine(bidsUrl, bids)));
    Label(1142)->setToolTip(bids > 0 ? tr("View Bid History") : QString());
    Label(1139)->setText(Q(panel::QuantityLine(quantity, sold)));
    Label(1146)->setText(Q(panel::SellerLine(sellerUrl, seller, score, positive)));
    Label(1146)->setToolTip(tr("View seller's other items"));
    Label(1282)->setText(Q(panel::HighBidderLine(highBidder, bidderFeedback)));
    Label(1154)->setText(Q(location));
    Label(1136)->setText(Q(shipsTo));
    Label(1096)->setText(Q(number));
    Label(1494)->setText(immediate ? QStringLiteral("<font color=\"blue\">immediate payment required</font>") : QString());
    Label(1608)->setText(Q(panel::WatchersLine(watchers)));
    // A watcher count of -1 hides the line entirely.
    Label(1608)->setVisible(watchers != -1);
    Label(1203)->setText(Q(notes));
    // Bit 1 is checked first, so flags 3 show "Reserve not met". With neither bit set, the button
    // is hidden.
    if (itemFlags & 1) {
        reserveButton_->setText(tr("Reserve not met"));
        reserveButton_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        reserveButton_->show();
    } else if (itemFlags & 2) {
        reserveButton_->setText(tr("Uknown high bidder"));
        reserveButton_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
        reserveButton_->show();
    } else {
        reserveButton_->hide();
    }
    ShowCondition(a);
    ShowTotals();
    bool ownAlert;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        // Any non-zero alertSettings byte counts as a custom alert and switches the alert button
        // to the bell icon.
        ownAlert = std::any_of(a->alertSettings.begin(), a->alertSettings.end(), [](uint8_t b) { return b != 0; });
    }
    alertButton_->setIcon(ownAlert ? QIcon::fromTheme("preferences-desktop-notification-bell",
                                                      style()->standardIcon(QStyle::SP_DialogYesButton))
                                   : QIcon::fromTheme("preferences-desktop-notification",
                                                      style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    // lastShown_ is set last, so the next refresh of this same auction takes the path that keeps
    // pictures_.
    OnItemShown(true);
    lastShown_ = a;
}

// Takes the picture path and whether the auction has a picture address while the lock is held. The
// is_regular_file call with an error_code reports filesystem errors as a missing file instead of
// throwing.
void CBaseAuctionProperty::ShowPicture(CAuctionItem* a) {
    std::string path;
    bool hasAddress;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        path = GetItemDataFile(a);
        hasAddress = !a->pictureUrl.str().empty();
    }
    std::error_code ec;
    const bool exists = !path.empty() && std::filesystem::is_regular_file(path, ec);
    // pictures_.Pass is called on every pass; its result decides whether a download request may be
    // queued below.
    const bool request = pictures_.Pass(a, exists);
    if (exists) {
        if (!pictures_.MayLoad())
            return;
        // The old pixmap is cleared only when the auction changed, so redrawing the same auction
        // keeps the previous image until the new read finishes.
        if (a != pictureAuction_)
            picture_->clear();
        pictureAuction_ = a;
        pictureFile_ = QString::fromStdString(path);
        // Read afresh on every pass: the file may have been fetched again.
        pictureFiles_.Forget(pictureFile_);
        ShowPictureFile();
        return;
    }
    // There is no local file. A download is queued only when pictures_ allows it, the auction has
    // a picture address and the manager has a queue; the reply is addressed to ownerGrid_.
    picture_->clear();
    pictureAuction_ = nullptr;
    pictureFile_.clear();
    if (request && hasAddress && manager_ && manager_->GetQueue()) {
        a->StampAttempt(1);
        manager_->GetQueue()->AddRequest(0, GET_ITEM_IMAGE, a, ownerGrid_, kPicturePriority, kPictureMessage, 0, 0,
                                         0, {});
    }
}

// Only the COND_IF_WON and COND_IF_LOST kinds look up the other auction, by the stored condition
// item text. ConditionLine builds the caption, and an empty line hides the whole condition row.
void CBaseAuctionProperty::ShowCondition(CAuctionItem* a) {
    int kind;
    std::string other;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        kind = a->conditionalKind;
        other = a->Extras().conditionItem.str();
    }
    CAuctionItem* target = nullptr;
    std::string otherTitle, otherPath;
    if ((kind == COND_IF_WON || kind == COND_IF_LOST) && manager_) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        target = manager_->FindItem(other.c_str());
        if (target) {
            otherTitle = target->title.str();
            otherPath = GetItemDataFile(target);
        }
    }
    const std::string line = panel::ConditionLine(kind, GetConditionName(kind), other, otherTitle, target != nullptr);
    Label(1492)->setText(Q(line));
    const bool shown = !line.empty();
    for (int id : {1492, 1542, 1543})
        findChild<QWidget*>(QString::number(id))->setVisible(shown);
    otherPicture_->clear();
    // The small picture label is shown whenever the other auction is found, even if it has no
    // picture file.
    otherPicture_->setVisible(target != nullptr);
    otherPictureFile_.clear();
    if (target && !otherPath.empty()) {
        otherPictureFile_ = QString::fromStdString(otherPath);
        pictureFiles_.Forget(otherPictureFile_);
        ShowOtherPictureFile();
    }
}

// There are three outcomes. A loaded picture is drawn scaled. A failed read clears the path and
// asks the manager to check the file. Anything else waits for the loader callback.
void CBaseAuctionProperty::ShowPictureFile() {
    if (pictureFile_.isEmpty())
        return;
    bool failed = false;
    if (const CPicture* picture = pictureFiles_.GetPicture(pictureFile_, picture_->size(), &failed)) {
        picture_->setPixmap(ScaledPicture(*picture, picture_->size()));
    } else if (failed) {
        picture_->clear();
        const std::string path = pictureFile_.toStdString();
        pictureFile_.clear();
        // The check runs only when the failed file belongs to the auction that is still the single
        // selection.
        if (manager_ && pictureAuction_ && pictureAuction_ == single_)
            manager_->CheckItemPicture(pictureAuction_, path.c_str());
    }
    // Otherwise still being read: shown when it is in.
}

// Same flow for the condition auction's thumbnail, except that a failure only forgets the path.
void CBaseAuctionProperty::ShowOtherPictureFile() {
    if (otherPictureFile_.isEmpty())
        return;
    bool failed = false;
    if (const CPicture* picture = pictureFiles_.GetPicture(otherPictureFile_, otherPicture_->size(), &failed))
        otherPicture_->setPixmap(ScaledPicture(*picture, otherPicture_->size()));
    else if (failed)
        otherPictureFile_.clear();
}

// ---------------------------------------------------------------- several auctions

void CBaseAuctionProperty::ShowSummary() {
    // Totals come first, then the title shows the count of auctions. lastShown_ is reset, so
    // reselecting one auction redraws it fully.
    ShowTotals();
    Label(1014)->setText(Q(panel::SeveralLine(static_cast<long>(shown_.size()))));
    picture_->clear();
    otherPicture_->clear();
    Label(1492)->clear();
    for (int id : {1492, 1542, 1543, 1042})
        findChild<QWidget*>(QString::number(id))->hide();
    lastShown_ = nullptr;
}

// Sums over every shown auction while the lock is held. The display switch makes ComputeTotals use
// the display currency.
void CBaseAuctionProperty::ShowTotals() {
    panel::Totals t;
    long long shipping = 0;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        const std::vector<const CAuctionItem*> list(shown_.begin(), shown_.end());
        t = panel::ComputeTotals(list, displaySwitch_ != 0);
        shipping = t.shipping;
    }
    // The shipping label is overwritten only for a multi selection; a single auction keeps the
    // text ShowItem wrote.
    if (!single_ && !shown_.empty())
        Label(1132)->setText(Q(panel::Escape(panel::Money(t.prefix, t.currency, shipping)) + "<a href=\"" +
                               kShippingLink + "\"> ( customize )</a>"));
    // The price line carries the price and the price plus shipping. For example, price 1000 and
    // shipping 250 give a second figure of 1250.
    Label(1122)->setText(shown_.empty() ? QString() : Q(panel::PriceLine(t, t.price, t.price + shipping)));
    const bool bin = t.buyItNow > 0;
    Label(1163)->setVisible(bin);
    if (binIcon_)
        binIcon_->setVisible(bin);
    Label(1163)->setText(bin ? Q(panel::BuyItNowLine(t, t.buyItNow, t.buyItNow + shipping)) : QString());
    Label(1158)->setText(Q(panel::MaxBidLine(t, t.maxBid)));
    // "My total" is filled only when a maximum bid is set.
    Label(1167)->setText(t.maxBid ? Q(panel::MaxBidLine(t, t.maxBid + shipping)) : QString());
    Label(1171)->setText(single_ ? Q(panel::MyQuantityLine(t.myQuantity, t.purchaseQuantity)) : QString());
    // The group combo is left blank when the shown auctions are in different groups or nothing is
    // shown.
    FillGroupCombo(t.group, t.mixedGroups || shown_.empty());
}

// Entry 0 is blank with data 0, meaning no group; UpdateGroupStatus shows no summary for it.
void CBaseAuctionProperty::FillGroupCombo(int selected, bool none) {
    filling_ = true;
    groupCombo_->clear();
    groupCombo_->addItem(QString(), 0);
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        const CGroupManager& groups = GetGroupManager();
        for (int i = 0; i < groups.GetSize(); ++i)
            if (const CGroupItem* g = groups.GetGroupAt(i))
                groupCombo_->addItem(Q(g->name), g->id);
    }
    // If selected is not in the list, findData returns -1 and max turns it into 0, the blank
    // entry. Passing none leaves no entry selected.
    groupCombo_->setCurrentIndex(none ? -1 : std::max(0, groupCombo_->findData(selected)));
    filling_ = false;
}

void CBaseAuctionProperty::UpdateGroupStatus() {
    // With no current entry, currentData is invalid and toInt gives 0, so the status text stays
    // empty.
    const int group = groupCombo_->currentData().toInt();
    std::string text;
    if (group != 0) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        GetGroupManager().GetGroupSummary(group, &text, 512, false, nullptr, nullptr);
    }
    Label(1280)->setText(Q(text));
}

void CBaseAuctionProperty::UpdateFlagButton() {
    int mark = 0;
    if (single_) {
        ScopedGlobalLock lock(LOCK_ITEMS);
        mark = single_->flagMark;
    }
    // A mark of 0 or below, or one FindMark does not know, resets the button to "Add Flag". The
    // icon comes from the optional flagIcon callback.
    const CMark* flag = mark > 0 ? TheGlobals().FindMark(mark) : nullptr;
    if (!flag) {
        flagButton_->setText(tr("Add Flag"));
        flagButton_->setIcon(QIcon());
        return;
    }
    flagButton_->setText(Q(flag->name));
    flagButton_->setIcon(flagIcon ? flagIcon(flag->image) : QIcon());
}

// ---------------------------------------------------------------- edits

void CBaseAuctionProperty::OnLink(const QString& link) {
    // The customize link is not handled on the spot: a message is posted to this pane's own target
    // and handled later through OnWindowMessage.
    if (link == QLatin1String(kShippingLink)) {
        STR_MESSAGE record;
        SendStrMessage(&record, MessageTarget(), UIK_CUSTOM_SHIPPING, nullptr, 0);
        return;
    }
    const std::string address = link.toStdString();
    // The links are the program's own eBay addresses; nothing else is opened.
    if (!IsEbayPageAddress(address))
        return;
    // The pageOpener callback takes precedence; OpenUrl is used only when no callback is set.
    if (pageOpener)
        pageOpener(address);
    else
        OpenUrl(address, 5, false, true);
}

// The dialog edits every shown auction; the panel is redrawn only if the dialog is accepted.
void CBaseAuctionProperty::OpenCustomShipping() {
    if (shown_.empty())
        return;
    CDlgCustomShipping dlg(CDlgCustomShipping::kShipping, shown_, this);
    if (dlg.exec() == QDialog::Accepted)
        RefreshPanel();
}

// The chosen group is applied to every shown auction. If the lock cannot be taken, nothing
// changes. saveData runs after the lock is released, and then the grid reloads its view.
void CBaseAuctionProperty::OnGroupSelected(int index) {
    if (filling_ || shown_.empty())
        return;
    const int group = groupCombo_->itemData(index).toInt();
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return;
        for (CAuctionItem* a : shown_) a->SetBidGroup(group, 0);
    }
    if (saveData)
        saveData();
    UpdateGroupStatus();
    SendGrid(GC_RELOAD_VIEW, 0);
}

void CBaseAuctionProperty::OnGroupProperties() {
    const int group = groupCombo_->currentData().toInt();
    if (!groupProperties)
        return;
    // The callback returns the group to select; 0 leaves the combo as it is.
    const int id = groupProperties(group, this);
    if (id != 0) {
        FillGroupCombo(id, false);
        UpdateGroupStatus();
    }
}

void CBaseAuctionProperty::OnNotes() {
    if (shown_.empty())
        return;
    // Notes are edited for all shown auctions. The notes label is refreshed only for a single
    // selection, reading back the stored text while the lock is held.
    CDlgItemNotes dlg(shown_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (saveData)
        saveData();
    if (!single_)
        return;
    ScopedGlobalLock lock(LOCK_ITEMS);
    Label(1203)->setText(Q(single_->Extras().notes.str()));
}

void CBaseAuctionProperty::OnCustomAlert() {
    if (!single_)
        return;
    CDlgItemAlert dlg(single_, this);
    if (dlg.exec() == QDialog::Accepted) {
        // StoreBack runs only on accept. The panel is redrawn either way, so the alert icon
        // matches the stored settings.
        dlg.StoreBack();
        if (saveData)
            saveData();
    }
    RefreshPanel();
}

// ---------------------------------------------------------------- the account and currency

CAuctionProperty::CAuctionProperty(QWidget* parent, CManagerAuctions* manager)
    : CBaseAuctionProperty(parent, manager) {
    // Appends two rows below the base side grid, starting at its current rowCount: the account
    // combo with the web-snipe label, then the currency checkbox.
    auto* layout = qobject_cast<QGridLayout*>(side_->layout());
    const int row = layout->rowCount();
    layout->addWidget(new QLabel(tr("eBay account:"), side_), row, 0);
    accountCombo_ = new QComboBox(side_);
    accountCombo_->setObjectName("1150");
    layout->addWidget(accountCombo_, row, 1, 1, 2);
    webSnipe_ = new QLabel(tr("Web snipe"), side_);
    webSnipe_->setObjectName("1595");
    webSnipe_->hide();
    layout->addWidget(webSnipe_, row, 3);
    currencyBox_ = new QCheckBox(tr("Display currency"), side_);
    currencyBox_->setObjectName("1484");
    currencyBox_->setToolTip(tr("Display currency"));
    // The initial state comes from the switch the base constructor read from settings.
    currencyBox_->setChecked(displaySwitch_ != 0);
    layout->addWidget(currencyBox_, row + 1, 0, 1, 4);
    connect(accountCombo_, &QComboBox::activated, this, &CAuctionProperty::OnAccountSelected);
    connect(currencyBox_, &QCheckBox::clicked, this, &CAuctionProperty::OnDisplayCurrency);
    FillAccountCombo();
}

CAuctionProperty* CAuctionProperty::CreatePanel(QWidget* parent, CManagerAuctions* manager) {
    auto* panel = new CAuctionProperty(parent, manager);
    panel->setObjectName("detailsPane");
    // Tall enough that its lines never overlap.
    panel->setMinimumHeight(panel->minimumSizeHint().height());
    return panel;
}

// Index 0 is blank, and user i sits at index i+1. accountCount_ remembers the count so OnItemShown
// can refill the combo when users are added or removed.
void CAuctionProperty::FillAccountCombo() {
    filling_ = true;
    accountCombo_->clear();
    accountCombo_->addItem(QString());
    auto& users = TheGlobals().Users();
    for (const auto& u : users) accountCombo_->addItem(Q(u->userName));
    accountCount_ = static_cast<int>(users.size());
    filling_ = false;
}

// The stored snipe account is matched by text. No account, or a name not in the list, gives index
// -1 and leaves the combo blank.
void CAuctionProperty::OnItemShown(bool) {
    if (static_cast<int>(TheGlobals().Users().size()) != accountCount_)
        FillAccountCombo();
    std::string account;
    bool web;
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        account = single_ ? single_->snipeAccount.str() : std::string();
        web = single_ && (single_->itemFlags & IF_WEB_SNIPE);
    }
    filling_ = true;
    const int index = account.empty() ? -1 : accountCombo_->findText(Q(account));
    accountCombo_->setCurrentIndex(index);
    filling_ = false;
    webSnipe_->setVisible(web);
}

// Index 0, or an index past the user list, clears both name and password on every shown auction.
// For example, index 2 copies users[1].
void CAuctionProperty::OnAccountSelected(int index) {
    if (filling_ || shown_.empty())
        return;
    std::string name, password;
    if (index > 0) {
        auto& users = TheGlobals().Users();
        if (index - 1 < static_cast<int>(users.size())) {
            name = users[index - 1]->userName;
            password = users[index - 1]->password;
        }
    }
    {
        ScopedGlobalLock lock(LOCK_ITEMS);
        if (!lock)
            return;
        for (CAuctionItem* a : shown_) {
            a->snipeAccount = name;
            a->SetExtraText(&CAuctionExtras::snipePassword, password);
        }
    }
    if (saveData)
        saveData();
}

// Without a usable display currency, the box is unchecked again, a tooltip asks the user to choose
// one, and the text is kept in balloon_. Otherwise the switch is stored, and RefreshPanel
// recomputes the totals in the new currency.
void CAuctionProperty::OnDisplayCurrency(bool checked) {
    CGlobals& g = TheGlobals();
    CurrencyEntry* display = g.displayCurrency ? FindCurrency(g.displayCurrency) : nullptr;
    if (!display || display->id == 0) {
        currencyBox_->setChecked(false);
        QToolTip::showText(currencyBox_->mapToGlobal(QPoint(0, currencyBox_->height())), tr(kChooseCurrency),
                           currencyBox_);
        balloon_ = tr(kChooseCurrency);
        return;
    }
    displaySwitch_ = checked ? 1 : 0;
    RefreshPanel();
}
