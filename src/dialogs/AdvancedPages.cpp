/*
 * Builds the Advanced, Event Log and Auto delete options pages, each handed out as a CSettingPage
 * by its factory function. Each constructor creates its controls, lays them out, fills them from
 * the shared CGlobals, connects edits to SetModified and finally clears the modified flag.
 * StoreSettings checks the typed fields in order and stops at the first bad one through Refuse,
 * writing to the globals only after every field has passed. The two check lists are the exception:
 * each tick is written into the globals as soon as it changes, not when the page is stored.
 */
#include "dialogs/AdvancedPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <atomic>
#include <climits>
#include <cmath>

#include "controls/WindowUtils.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "dialogs/GridColumnsOpener.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/PageControls.h"

namespace {

constexpr int kAdvancedPageId = 226;
constexpr int kEventLogPageId = 228;
constexpr int kAutoDeletePageId = 304;
// The message kind that Delete All posts to the grid window.
constexpr int kDeleteAllKind = 51;

// The rows of the Advanced page's check list and the option each one sets.
struct TickRow {
    const char* text;
    // A pointer to an atomic member of CGlobals, so one table both fills the list and writes the
    // ticks back.
    std::atomic<int> CGlobals::*field;
};
// Array order is the list's row order: OnSettingTicked turns row i into kTickRows[i], so the list
// must be filled only from this table, in this order.
const TickRow kTickRows[] = {
    {"Keep QV minimized when importing auctions", &CGlobals::keepMinimizedOnImport},
    {"Ask for number of auctions on import", &CGlobals::onImportAlert},
    {"Download auction images when importing", &CGlobals::importPicture},
    {"Minimize instead of close program on [X]", &CGlobals::minimizeOnClose},
    {"Minimize to System Tray instead of Taskbar", &CGlobals::hideMainIcon},
    {"Randomize refresh time", &CGlobals::randomizeRefreshTime},
    {"Start program at Windows start", &CGlobals::autorun},
    {"Alert on program exit while bids pending", &CGlobals::alertOnExit},
    {"Refresh Fixed Price items less often (2x interval)", &CGlobals::refreshFixedLess},
    {"Confirm pending snipe bids before placing", &CGlobals::confirmBid},
    {"Refresh bid history page", &CGlobals::refreshBidHistory},
    {"Shut down when all auctions with bids end", &CGlobals::shutdownWhenDone},
    {"Automatically synchronize web snipes with the QV server", &CGlobals::autoWebSync},
    {"Test eBay login when scheduling bids", &CGlobals::bidCheckUser},
    {"Alert on importing duplicate auctions", &CGlobals::alertImportDublicate},
    {"Automatically close auctions ended early or out of stock", &CGlobals::closeOutOfStock},
};

QListWidgetItem* CheckRow(QListWidget* list, const QString& text, bool on) {
    // The item is created with the list as its parent, so the list owns it; it is returned so
    // callers can attach data to it.
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

}  // namespace

CSettingPage* CreateAdvancedPage(CGlobals* globals) {
    return new CDlgSettingAdvanced(globals);
}
CSettingPage* CreateEventLogPage(CGlobals* globals) {
    return new CDlgSettingEventLog(globals);
}
CSettingPage* CreateAutoDeletePage(CGlobals* globals) {
    return new CDlgSettingAutoDelete(globals);
}

CDlgSettingAdvanced::CDlgSettingAdvanced(CGlobals* globals, QWidget* parent)
    : CSettingPage(kAdvancedPageId, globals, parent) {
    CGlobals& g = *globals_;
    notesIcon = PageCheck(1246, "Display notes icon", this);
    resortAfterAdd = PageCheck(1257, "Re-sort after auction added", this);
    highlightAfterAdd = PageCheck(1264, "Highlight auction after added", this);
    recentDays = PageEdit(1261, 3, this);
    recentDays->setToolTip(QStringLiteral("Number of days to consider auctions recent."));
    threads = PageEdit(1209, 10, this);
    refreshBeforeBid = PageEdit(1213, 10, this);
    unknownBidder = new QComboBox(this);
    SetControlId(unknownBidder, 1587);
    unknownBidder->addItem(QStringLiteral("won status"), 0);
    unknownBidder->addItem(QStringLiteral("lost status"), 1);
    unknownBidder->setToolTip(QStringLiteral(
        "Changes logic for bid groups and conditional bids if the winning bidder is unknown."));
    sellerFeedback = PageEdit(1214, 10, this);
    settings = new QListWidget(this);
    SetControlId(settings, 1490);
    gridColumns = PageButton(1281, "Grid Columns", this);
    // The button stays disabled when no grid-columns opener is available.
    gridColumns->setEnabled(HasGridColumnsOpener());

    auto* form = new QFormLayout(this);
    form->addRow(notesIcon);
    form->addRow(resortAfterAdd);
    form->addRow(highlightAfterAdd);
    form->addRow(QStringLiteral("View Recent Auctions period:"), WithUnit(recentDays, "days", this));
    form->addRow(QStringLiteral("Working threads:"), threads);
    form->addRow(QStringLiteral("Auction refresh interval 5 minutes before bid:"),
                 WithUnit(refreshBeforeBid, "seconds", this));
    form->addRow(QStringLiteral("Unknown high bidder -  assume:"), unknownBidder);
    form->addRow(QStringLiteral("Warn if seller positive feedback less than:"),
                 WithUnit(sellerFeedback, "%", this));
    // The list spans the page under its title: its entries are long.
    form->addRow(new QLabel(QStringLiteral("Settings"), this));
    form->addRow(settings);
    form->addRow(gridColumns);

    notesIcon->setChecked(g.showIconWithNotes != 0);
    resortAfterAdd->setChecked(g.resortAfterAdd != 0);
    highlightAfterAdd->setChecked(g.selectAuctionAfterAdd != 0);
    recentDays->setText(QString::number(g.recentAuctionDays));
    threads->setText(QString::number(g.workingThreads));
    refreshBeforeBid->setText(QString::number(g.refreshBeforeBid));
    // findData gives -1 for a stored value other than 0 or 1, leaving nothing selected;
    // StoreSettings then writes -1.
    unknownBidder->setCurrentIndex(unknownBidder->findData(g.onUnknownStatus.load()));
    // The option is kept in hundredths of a percent: 9850 shows as "98.50".
    sellerFeedback->setText(QString::asprintf("%.2f", g.warmSellerFeedback / 100.0));
    // The lists are filled before itemChanged is connected, so setting the initial check states
    // neither marks the page modified nor writes the globals.
    for (const TickRow& row : kTickRows) CheckRow(settings, QString::fromUtf8(row.text), g.*row.field != 0);

    connect(settings, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged fires for any change to an item; the row identifies which option to set.
        OnSettingTicked(settings->row(item), item->checkState() == Qt::Checked);
    });
    auto modified = [this] { SetModified(); };
    for (QCheckBox* c : {notesIcon, resortAfterAdd, highlightAfterAdd})
        connect(c, &QCheckBox::toggled, this, modified);
    for (QLineEdit* e : {recentDays, threads, refreshBeforeBid, sellerFeedback})
        connect(e, &QLineEdit::textEdited, this, modified);
    // activated fires only on a user's choice, so the initial setCurrentIndex does not count as a
    // change.
    connect(unknownBidder, &QComboBox::activated, this, modified);
    connect(gridColumns, &QPushButton::clicked, this, [this] { OpenGridColumns(window()); });
    // Cleared last, after every control has been filled, so the page opens unmodified.
    SetModified(false);
}

void CDlgSettingAdvanced::OnSettingTicked(int row, bool on) {
    // A row of -1 (an item that is not in the list) or past the table is ignored.
    if (row < 0 || row >= static_cast<int>(std::size(kTickRows)))
        return;
    globals_->*kTickRows[row].field = on ? 1 : 0;
    SetModified();
}

bool CDlgSettingAdvanced::StoreSettings() {
    std::string error;
    int days = 0, threadCount = 0, refresh = 0;
    // The number of days must be a whole number from 0 to 999.
    if (!ParseFieldInt(recentDays->text().toStdString(), "View Recent Auctions period", 0, 999, &days,
                       &error))
        return Refuse(recentDays, error);
    const QString feedbackText = sellerFeedback->text().trimmed();
    bool feedbackOk = false;
    const double feedback = feedbackText.toDouble(&feedbackOk);
    if (!feedbackOk || !std::isfinite(feedback) || feedback < 0 || feedback > 100)
        return Refuse(sellerFeedback,
                      "Warn if seller positive feedback less than: enter a percentage from 0 to 100.");
    // Any whole number reaches the range checks with their own messages;
    // other text is refused with the range named.
    if (!ParseFieldInt(threads->text().toStdString(), "Working threads", INT_MIN, INT_MAX, &threadCount,
                       &error)) {
        // Parsing an empty text against 0 to 6 is done only to fill error with the message that
        // names that range; threadCount is not used afterwards.
        ParseFieldInt("", "Working threads", 0, 6, &threadCount, &error);
        return Refuse(threads, error);
    }
    // The range checks for the thread count and the refresh interval are made by
    // CheckWorkingThreads and CheckRefreshBeforeBid.
    if (!CheckWorkingThreads(threadCount, &error))
        return Refuse(threads, error);
    if (!ParseFieldInt(refreshBeforeBid->text().toStdString(), "Auction refresh interval before bid", INT_MIN,
                       INT_MAX, &refresh, &error))
        refresh = -1;  // refused below with the range named
    if (!CheckRefreshBeforeBid(refresh, &error))
        return Refuse(refreshBeforeBid, error);

    CGlobals& g = *globals_;
    g.showIconWithNotes = notesIcon->isChecked() ? 1 : 0;
    g.resortAfterAdd = resortAfterAdd->isChecked() ? 1 : 0;
    g.selectAuctionAfterAdd = highlightAfterAdd->isChecked() ? 1 : 0;
    g.recentAuctionDays = days;
    // With nothing selected the option becomes -1.
    g.onUnknownStatus = unknownBidder->currentIndex() >= 0 ? unknownBidder->currentData().toInt() : -1;
    // Percent to hundredths, rounded to nearest: "12.3" becomes 1230.
    g.warmSellerFeedback = static_cast<int>(std::lround(feedback * 100));
    // Compared before it is overwritten, so the restart flag is set only when the thread count
    // really changes.
    if (g.workingThreads != threadCount)
        RestartNeededFlag() = 1;
    g.workingThreads = threadCount;
    g.refreshBeforeBid = refresh;
    return true;
}

CDlgSettingEventLog::CDlgSettingEventLog(CGlobals* globals, QWidget* parent)
    : CSettingPage(kEventLogPageId, globals, parent) {
    events = new QListWidget(this);
    SetControlId(events, 1267);
    maxFileSize = PageEdit(1269, 10, this);
    maxRows = PageEdit(1270, 10, this);
    viewLog = PageCheck(1266, "&View log", this);
    auto* form = new QFormLayout(this);
    // The list spans the page under its title: its entries are long.
    form->addRow(new QLabel(QStringLiteral("Events"), this));
    form->addRow(events);
    form->addRow(QStringLiteral("Maximum log file size:"), WithUnit(maxFileSize, "KB", this));
    form->addRow(QStringLiteral("Maximum buffer in log view:"), WithUnit(maxRows, "lines", this));
    form->addRow(viewLog);

    CGlobals& g = *globals_;
    // The table ends at the row whose kind is 0; only rows whose index lies within kLogKindRows
    // get a list item.
    for (const LogKindRow* row = GetLogKindTable(); row->kind != 0; ++row) {
        const int index = FindLogKindRow(row->kind);
        if (index >= 0 && index < kLogKindRows)
            CheckRow(events, QString::fromUtf8(row->viewName), g.eventLogUse[index] != 0)
                ->setData(Qt::UserRole, index);
    }
    maxFileSize->setText(QString::number(g.logMaxFileSize));
    maxRows->setText(QString::number(g.logMaxRows));
    connect(events, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Like the Advanced check list, each tick is written into the options at once.
        globals_->eventLogUse[item->data(Qt::UserRole).toInt()] = item->checkState() == Qt::Checked ? 1 : 0;
        SetModified();
    });
    connect(viewLog, &QCheckBox::toggled, this, [this] { SetModified(); });
    SetModified(false);
}

bool CDlgSettingEventLog::StoreSettings() {
    std::string error;
    int size = 0, rows = 0;
    // Both limits must be whole numbers from 1 to 1000000.
    if (!ParseFieldInt(maxFileSize->text().toStdString(), "Maximum log file size", 1, 1000000, &size, &error))
        return Refuse(maxFileSize, error);
    if (!ParseFieldInt(maxRows->text().toStdString(), "Maximum buffer in log view", 1, 1000000, &rows,
                       &error))
        return Refuse(maxRows, error);
    CGlobals& g = *globals_;
    // Writes every event's flag again from its check state, the same values the itemChanged
    // handler has already written.
    for (int i = 0; i < events->count(); ++i)
        g.eventLogUse[events->item(i)->data(Qt::UserRole).toInt()] =
            events->item(i)->checkState() == Qt::Checked;
    g.logMaxFileSize = size;
    g.logMaxRows = rows;
    return true;
}

CDlgSettingAutoDelete::CDlgSettingAutoDelete(CGlobals* globals, QWidget* parent)
    : CSettingPage(kAutoDeletePageId, globals, parent) {
    autoDelete = PageCheck(1405, "Automatically delete closed auctions after", this);
    days = PageEdit(1406, 5, this);
    historyDays = PageEdit(1407, 5, this);
    kind = new QButtonGroup(this);
    auto* all = new QRadioButton(QStringLiteral("Delete all closed auctions"), this);
    auto* noBids = new QRadioButton(QStringLiteral("Delete auctions without bids only"), this);
    auto* lost = new QRadioButton(QStringLiteral("Delete lost auctions only"), this);
    SetControlId(all, 1275);
    SetControlId(noBids, 1277);
    SetControlId(lost, 1341);
    // The button ids 0, 1 and 2 are the stored autoDeleteType values, so button(type) finds the
    // one to check.
    kind->addButton(all, 0);
    kind->addButton(noBids, 1);
    kind->addButton(lost, 2);
    deleteAll = PageButton(1456, "Delete All", this);

    auto* form = new QFormLayout(this);
    form->addRow(autoDelete, WithUnit(days, "days", this));
    form->addRow(all);
    form->addRow(noBids);
    form->addRow(lost);
    form->addRow(QStringLiteral("Keep deleted items history for "), WithUnit(historyDays, "days", this));
    form->addRow(deleteAll);

    CGlobals& g = *globals_;
    autoDelete->setChecked(g.autoDelete != 0);
    days->setText(QString::number(g.autoDeleteDays));
    // A stored type that has no button leaves none checked; StoreSettings then saves 0.
    if (QAbstractButton* chosen = kind->button(g.autoDeleteType))
        chosen->setChecked(true);
    historyDays->setText(QString::number(g.deletedItemsDays));
    // Only the day count and the three kind buttons follow the check box; the history days and
    // Delete All stay enabled.
    auto enable = [this, all, noBids, lost] {
        const bool on = autoDelete->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{days, all, noBids, lost}) w->setEnabled(on);
    };
    // Applied once before the signal is connected, so the initial state matches the stored option.
    enable();
    connect(autoDelete, &QCheckBox::toggled, this, [this, enable] {
        enable();
        SetModified();
    });
    connect(kind, &QButtonGroup::idClicked, this, [this] { SetModified(); });
    connect(days, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(historyDays, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(deleteAll, &QPushButton::clicked, this,
            [] { PostStrMessage(ProgramValues::GridWnd(), kDeleteAllKind, nullptr, 0); });
    SetModified(false);
}

bool CDlgSettingAutoDelete::StoreSettings() {
    std::string error;
    int closedDays = 0, history = 0;
    // Both day counts must be whole numbers from 0 to 36500.
    if (!ParseFieldInt(days->text().toStdString(), "Automatically delete closed auctions after", 0, 36500,
                       &closedDays, &error))
        return Refuse(days, error);
    if (!ParseFieldInt(historyDays->text().toStdString(), "Keep deleted items history for", 0, 36500,
                       &history, &error))
        return Refuse(historyDays, error);
    CGlobals& g = *globals_;
    g.autoDelete = autoDelete->isChecked() ? 1 : 0;
    g.autoDeleteDays = closedDays;
    // checkedId is -1 when no button is checked, which is stored as 0.
    g.autoDeleteType = std::max(0, kind->checkedId());
    g.deletedItemsDays = history;
    return true;
}
