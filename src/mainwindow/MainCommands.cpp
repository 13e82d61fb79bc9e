/*
 * Holds the command table and the CMainCommands dispatcher behind the main window's actions. Each
 * kCommands row gives an id, the texts, shortcut and icon the window turns into a QAction, a
 * member handler and two integers. Execute finds the row and calls the handler with those
 * integers, so one handler such as GridCommand or FileImport serves many rows. Handlers reach
 * outside through two sets of std::function members: ports, set by the constructor and the window,
 * and hooks, set by ConnectCommandHooks. Each hook is checked before it is called, so an unset one
 * makes its command do nothing. Setting the computer's clock runs as a std::async task kept in
 * clockSetting_, which later requests poll and the destructor waits for.
 */
#include "mainwindow/MainCommands.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>

#include "controls/WindowUtils.h"
#include "core/AuctionItem.h"
#include "core/EbayPages.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/PcClock.h"
#include "core/QVArray.h"
#include "core/SettingsStore.h"
#include "core/TextCoding.h"
#include "core/UserFile.h"
#include "ebay/EbayDates.h"
#include "engine/ManagerAuctions.h"
#include "engine/QVMain.h"
#include "dialogs/DlgOptions.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"

namespace {

using C = CMainCommands;

// Passed to SynchronizeClockNow and to the window's SynhonizeClock, which logs its result only for
// this value.
constexpr int kClockSource = 128;
// Request number of the log line written when the computer's clock could not be set.
constexpr int kClockRequest = 701;
// A suspend is refused while the next snipe is due in fewer than this many seconds (600, ten
// minutes); the log text in Suspend states the same ten minutes.
constexpr int kSuspendDenySeconds = 600;
constexpr int kBalloonSeconds = 10;
// Settings sections that the handlers below read and write.
constexpr const char* kGeneral = "Options\\General";
constexpr const char* kAdvanced = "Options\\Advanced";
// Defaults handed to ReadSettingString when MakerAddress reads the stored web site and help page.
constexpr const char* kDefaultWebSite = "https://www.quorvane.invalid/";
constexpr const char* kDefaultHelpPage = "https://www.quorvane.invalid/help/";
// Same wording as the window's own currency check, shown in the same balloon.
constexpr const char* kCurrencyBalloon = "Please choose currency in Options -> General -> Show in.";
// Shown by EmailBugReport as an Ok/Cancel question.
constexpr const char* kBugQuestion =
    "If you have auction-specific problems, right-click on the auction and choose \"Email Bug Report\" from the "
    "pull-down menu instead.\nDo you want to continue ?";
constexpr const char* kBugTitle = "Are you having auction-specific problems?";
// Asked as a Yes/No question before the window exits to the backup program.
constexpr const char* kBackupCenterQuestion =
    "Program needs to close to initiate the QV Backup/Restore.\r\n\nAre you sure you want to continue ?";

// The table. Rows give the handler and its two numbers.
const std::vector<MainCommandRow> kCommands = {
    {ID_APP_ABOUT, "actionAbout", "&About", "", "", "help-about", &C::About, 0, 0, false},
    {ID_ADD_ITEM, "actionAdd", "Add", "Add eBay auction", "", "list-add", &C::AddFromBox, 0, 0, false},
    {ID_REFRESH_ALL_ITEMS, "actionRefreshAll", "Refresh all items", "Refresh all items", "", "view-refresh",
     &C::RefreshAll, 0, 0, false},
    {ID_SYNC_CLOCK, "actionSyncClock", "Synchronize clock with eBay's", "Synchronize time with eBay's", "F11",
     "appointment-new", &C::SynchronizeClock, 0, 0, false},
    {ID_IMPORT, "actionImport", "Import", "Import from My eBay", "", "document-import", &C::ImportSheet, 1, 0,
     false},
    {ID_TOOLS_OPTIONS, "actionOptions", "Options", "Options ...", "", "preferences-system", &C::Options, -1, 0,
     false},
    {ID_CHECK_UPDATES, "actionCheckUpdates", "Check for program updates", "Check for program updates", "",
     "system-software-update", &C::CheckForUpdates, 0, 0, false},
    {ID_FILE_SAVE, "actionSave", "&Save", "", "Ctrl+S", "document-save", &C::Save, 0, 0, false},
    {ID_DELETE_ITEMS, "actionDeleteItems", "&Delete item(s)", "Delete selected item(s)", "", "edit-delete",
     &C::GridCommand, GC_DELETE_SELECTED, 0, false},
    {ID_FIND_BUTTON, "actionFindButton", "Find", "Find", "", "edit-find", &C::Find, 0, 0, false},
    {ID_FILE_SAVE_AS, "actionSaveAs", "Save &As", "", "", "document-save-as", &C::SaveAs, 0, 0, false},
    {ID_VIEW_STATISTICS, "actionStatistics", "View &Statistics", "", "", "", &C::Statistics, 0, 0, false},
    {ID_FILE_NEW, "actionNew", "&New", "", "", "document-new", &C::New, 0, 0, false},
    {ID_FILE_OPEN, "actionOpen", "&Open", "", "Ctrl+O", "document-open", &C::Open, 0, 0, false},
    {ID_VIEW_GRID_COLUMNS, "actionGridColumns", "Auction Grid Columns", "", "", "", &C::GridColumns, 0, 0, false},
    {ID_LICENSE_AGREEMENT, "actionLicense", "&License Agreement", "", "", "", &C::LicenseAgreement, 0, 0, false},
    {ID_QUICK_START, "actionQuickStart", "Quick Start Guide", "", "", "", &C::QuickStart, 0, 0, false},
    {ID_FLAG, "actionFlag", "&Flag", "", "Ctrl+K", "", &C::GridCommand, GC_FLAGS_DIALOG, 0, false},
    {ID_WEBSITE, "actionWebsite", "Quorvane Website", "", "", "", &C::OpenMakerPage, ID_WEBSITE, 0, false},
    {ID_EMAIL_BUG_REPORT, "actionEmailBugReport", "Email Bug Report", "", "", "", &C::EmailBugReport, 0, 0, false},
    {ID_RESTORE, "actionRestore", "&Restore", "", "", "", &C::RestoreBackup, 0, 0, false},
    {ID_VIEW_LOG, "actionViewLog", "&View Log", "View logs", "F7", "text-x-generic", &C::ShowSecondPane,
     ID_VIEW_LOG, 0, true},
    {ID_VIEW_BROWSER, "actionViewBrowser", "View Integrated Browser", "Open browser", "F6", "internet-web-browser",
     &C::ShowSecondPane, ID_VIEW_BROWSER, 0, true},
    {ID_VIEW_DETAILS, "actionViewDetails", "View Item Details", "View item details", "F8", "document-properties",
     &C::ShowSecondPane, ID_VIEW_DETAILS, 0, true},
    {ID_IMPORT_CSV, "actionImportCsv", "&CSV File", "", "", "", &C::FileImport, 1, 0, false},
    {ID_IMPORT_TAB, "actionImportTab", "&Tab-delimited File", "", "", "", &C::FileImport, 2, 0, false},
    {ID_IMPORT_TEXT, "actionImportText", "Te&xt File", "", "", "", &C::FileImport, 3, 0, false},
    {ID_IMPORT_QVF, "actionImportQvf", "&Quorvane File (.qvf)", "", "", "", &C::FileImport, 4, 0, false},
    {ID_IMPORT_QV3, "actionImportQv3", "Quorvane 3 File (.qv3)", "", "", "", &C::FileImport, 6, 0, false},
    {ID_IMPORT_DAT, "actionImportDat", "Auction &Sentry File (.dat)", "", "", "", &C::FileImport, 5, 0, false},
    {ID_EXPORT_EXCEL, "actionExportExcel", "&Excel File", "", "", "", &C::Export, 1, 0, false},
    {ID_EXPORT_CSV, "actionExportCsv", "&CSV File", "", "", "", &C::Export, 2, 0, false},
    {ID_EXPORT_TAB, "actionExportTab", "&Tab-delimited File", "", "", "", &C::Export, 3, 0, false},
    {ID_EXPORT_TEXT, "actionExportText", "Te&xt File", "", "", "", &C::Export, 4, 0, false},
    {ID_EXPORT_QVF, "actionExportQvf", "&Quorvane File (.qvf)", "", "", "", &C::Export, 5, 0, false},
    {ID_EXPORT_QV3, "actionExportQv3", "Quorvane 3 File (.qv3)", "", "", "", &C::Export, 6, 0, false},
    {ID_ADD_FAVOURITE, "actionAddFavorite", "Add to Favorites...", "", "", "bookmark-new", &C::AddFavourite, 0, 0,
     false},
    {ID_ORGANIZE_FAVOURITES, "actionOrganizeFavorites", "Organize Favorites...", "", "", "", &C::ImportSheet, 4, 0,
     false},
    {ID_SUSPEND, "actionSuspend", "Suspend/Power Down PC", "", "", "system-suspend", &C::Suspend, 0, 0, false},
    {ID_ONLINE_HELP, "actionOnlineHelp", "Online &Help", "", "", "help-contents", &C::OpenMakerPage, ID_ONLINE_HELP,
     0, false},
    {ID_CLEAR_FIND, "actionClearFind", "Clear find", "Clear find", "", "edit-clear", &C::ClearFind, 0, 0, false},
    {ID_ADD_EBAY_AUCTION, "actionAddEbayAuction", "eBay Auction", "", "", "", &C::AddAuctionDialog, 1504, 0, false},
    {ID_ADD_SEARCH_RESULT, "actionAddSearchResult", "Search result", "", "", "", &C::AddAuctionDialog, 1506, 0,
     false},
    {ID_EBAY_USER, "actionEbayUser", "eBay User", "", "", "system-users", &C::EbayUser, 0, 0, false},
    {ID_SHOW_GRID_IMAGES, "actionShowGridImages", "Show grid images", "", "", "", &C::ShowGridImages, 0, 0, true},
    {ID_MODE_COMPACT, "actionModeCompact", "Compact mode", "", "", "", &C::GridCommand, GC_SET_VIEW, 1, true},
    {ID_MODE_EXTENDED, "actionModeExtended", "Extended mode", "", "", "", &C::GridCommand, GC_SET_VIEW, 3, true},
    {ID_MODE_DEFAULT, "actionModeDefault", "Default mode", "", "", "", &C::GridCommand, GC_SET_VIEW, 0, true},
    {ID_MODE_SELLER, "actionModeSeller", "Seller mode", "", "", "", &C::GridCommand, GC_SET_VIEW, 2, true},
    {ID_TRAY_OPEN, "actionTrayOpen", "Open Quorvane", "", "", "", &C::OpenFromTray, 0, 0, false},
    {ID_MULTIPLE_BID, "actionMultipleBid", "Multiple Bid", "Multiple bid on this auction", "", "go-next",
     &C::GridCommand, GC_OPEN_BID_PAGE, 0, false},
    {ID_BID, "actionBid", "&Bid on auction(s)", "Bid on this auction", "Return", "go-next", &C::GridCommand, GC_OPEN_BID_PAGE,
     0, false},
    {ID_SEARCH_CURRENT_VIEW, "actionSearchCurrentView", "Search only current view", "", "", "",
     &C::SearchOnlyCurrentView, 0, 0, true},
    {ID_OPEN_PAGES, "actionOpenPages", "&Open auction page(s)", "", "F4", "", &C::OpenPages, 1, 0, false},
    {ID_NOTE, "actionNote", "&Note", "", "F2", "", &C::GridCommand, GC_NOTES_DIALOG, 0, false},
    {ID_CANCEL_PENDING, "actionCancelPending", "&Cancel pending bid(s)", "Cancel pending bid", "", "process-stop",
     &C::GridCommand, GC_CANCEL_PENDING_SELECTED, 0, false},
    {ID_VIEW_MESSAGES, "actionViewMessages", "View &Messages", "", "F9", "", &C::ViewMessages, 0, 0, false},
    {ID_SYNCHRONIZE_WEB, "actionSynchronizeWeb", "Synchronize web snipes", "", "", "", &C::SynchronizeWeb, 0, 0,
     false},
    {ID_FIND, "actionFind", "&Find", "", "Ctrl+F", "edit-find", &C::FocusSearch, 0, 0, false},
    {ID_BACKUP_CENTER, "actionBackupCenter", "Backup/Restore Center", "", "", "", &C::BackupRestoreCenter, 0, 0,
     false},
    {ID_IMPORT_PREVIOUS, "actionImportPrevious", "Quorvane Favorites/Settings", "", "", "", &C::ImportFromPrevious,
     0, 0, false},
    {ID_EXPORT_SETTINGS, "actionExportSettings", "Quorvane 3 Favorites/Settings", "", "", "",
     &C::ImportExportSettings, 2, 0, false},
    {ID_IMPORT_SETTINGS, "actionImportSettings", "Quorvane 3 Favorites/Settings", "", "", "",
     &C::ImportExportSettings, 1, 0, false},
    {ID_CUSTOM_IMPORT, "actionCustomImport", "Custom File Import", "", "", "", &C::ImportExportSettings, 3, 0, false},
    {ID_LOGIN_DIALOG, "actionLoginDialog", "View login dialog", "", "", "", &C::LoginDialog, 0, 0, false},
    {ID_UNDELETE, "actionUndelete", "Undelete item(s)", "Undelete selected item(s)", "", "edit-undo",
     &C::GridCommand, GC_DELETED_ACTION, 0, false},
    {ID_DELETE_ALL, "actionDeleteAll", "Delete All", "Delete All items", "", "edit-clear-all", &C::GridCommand,
     GC_DELETED_ACTION, 1, false},
    {ID_DISPLAY_CURRENCY, "actionDisplayCurrency", "Display currency", "", "", "", &C::DisplayCurrency, 0, 0, true},
    {ID_MOVE_TO_FILE, "actionMoveToFile", "Move to another file", "", "", "", &C::MoveToFile, 0, 0, false},
    {ID_BACKUP, "actionBackup", "&Backup", "", "", "", &C::Backup, 0, 0, false},
    {ID_EXIT, "actionExit", "&Exit", "", "", "application-exit", &C::Exit, 0, 0, false},
    {ID_SELECT_ALL, "actionSelectAll", "Select All", "", "Ctrl+A", "edit-select-all", &C::GridMenuCommand,
     ID_SELECT_ALL, 0, false},
    {ID_COPY_ITEM_NUMBERS, "actionCopyItemNumbers", "Copy item number(s)", "", "", "edit-copy", &C::GridMenuCommand,
     ID_COPY_ITEM_NUMBERS, 0, false},
};

}  // namespace

// The same table BuildMenus walks; row order sets the order in which actions are created, while
// menus take their order from kMenus.
const std::vector<MainCommandRow>& MainCommandTable() {
    return kCommands;
}

// Linear scan returning the first row with the id, or nullptr, which Execute then tries as a
// favourite; with duplicate ids only the first row is ever used.
const MainCommandRow* FindMainCommand(int id) {
    for (const MainCommandRow& row : kCommands)
        if (row.id == id)
            return &row;
    return nullptr;
}

// A difference of -1, 0 or 1 second counts as none and is left out: 1 gives "Synchronizing with
// eBay time " while 5 gives "Synchronizing with eBay time : 5 s difference.". The short forms keep
// their trailing space, and snprintf cuts anything past 127 characters.
std::string ClockResultText(bool ok, int differenceSeconds, bool eBayServer) {
    if (!ok)
        return "Unable to synchronize clock ";
    const char* source = eBayServer ? "eBay" : "official";
    char text[128];
    if (differenceSeconds > -2 && differenceSeconds < 2)
        std::snprintf(text, sizeof text, "Synchronizing with %s time ", source);
    else
        std::snprintf(text, sizeof text, "Synchronizing with %s time : %d s difference.", source, differenceSeconds);
    return text;
}

std::string FavouriteAddress(const std::string& stored) {
    std::string address = stored;
    FixUrlEntities(address);
    std::string out;
    for (char c : address) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    const std::string lower = QString::fromStdString(out).left(8).toLower().toStdString();
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
        return {};
    return out;
}

// ---------------------------------------------------------------- dispatch

CMainCommands::CMainCommands(CQuorvaneDlg& window) : window_(window) {
    // Reads eBay's time against the main window with kClockSource; difference and ms are filled
    // for the window's status line and log.
    ports.synchronizeClock = [](int* difference, int* ms) {
        return SynchronizeClockNow(ProgramValues::MainWnd(), kClockSource, difference, ms);
    };
    // True when the time store says the computer's clock has already been set, which stops
    // SynchronizeClock from setting it again.
    ports.clockWasSet = [] { return TheEbayTime().Get().clockSet != 0; };
    // Sets the computer's clock from the last eBay and local time pair; on failure why gets the
    // clock error text and false is returned.
    ports.setComputerClock = [](std::string* why) {
        CEbayTime& clock = TheEbayTime();
        CEbayTime::Fields f = clock.Get();
        int64_t ebay = f.ebay.GetTime(), local = f.curr.GetTime();
        if (SyncPcClock(ebay, local) == 0) {
            *why = GetPcClockError();
            return false;
        }
        // The pair is taken again against the clock just set: eBay's time
        // then was `ebay` when the computer's clock read `local`.
        TakePairAfterClockSetting(clock, CTime(local), CTime(ebay));
        return true;
    };
    ports.openUrl = [](const std::string& address) { OpenUrl(address, 1, false, true); };
}

CMainCommands::~CMainCommands() {
    // The time service's question has a time-out of its own.
    if (clockSetting_.valid())
        clockSetting_.wait();
}

// Two ids are accepted as handled without doing anything. Otherwise a table row wins, then the
// favourite range; false is returned only for an id known to neither.
bool CMainCommands::Execute(int id) {
    if (id == ID_NOTHING || id == ID_HELP_NOTHING)
        return true;
    // Exit lies inside the favourites' range: the table goes first.
    if (const MainCommandRow* row = FindMainCommand(id)) {
        (this->*row->handler)(row->a, row->b);
        return true;
    }
    if (id >= ID_FAVOURITE_FIRST && id <= ID_FAVOURITE_LAST) {
        // The favourite is passed as an index from the start of the range, so ID_FAVOURITE_FIRST +
        // 2 opens favourite index 2.
        Favourite(id - ID_FAVOURITE_FIRST, 0);
        return true;
    }
    return false;
}

// A synchronous send bounded by kUiSendTimeoutMs; nothing is sent when the grid has no message
// target.
void CMainCommands::SendGrid(int code, qv::LPARAM arg) {
    if (qv::MessageTarget* grid = window_.Grid()->MessageTarget())
        grid->SendMessage(MSG_GRID_COMMAND, code, arg, kUiSendTimeoutMs);
}

// ---------------------------------------------------------------- handlers

void CMainCommands::About(int, int) {
    window_.ShowAbout();
}

void CMainCommands::AddFromBox(int, int) {
    window_.AddFromBox();
}

// Asks the grid to refresh the shown items with argument 1, then restarts the manager's refresh
// countdown when a manager exists.
void CMainCommands::RefreshAll(int, int) {
    SendGrid(GC_REFRESH_SHOWN, 1);
    if (CManagerAuctions* manager = window_.Engine().Auctions())
        manager->RestartRefreshCountdown();
}

// First reads eBay's time through the window. The computer's clock is then set only when the
// synchronizeClock option is on, a clockWasSet port exists and reports false, and a
// setComputerClock port exists.
void CMainCommands::SynchronizeClock(int, int) {
    window_.SynhonizeClock(kClockSource);
    if (TheGlobals().synchronizeClock.load() == 0 || !ports.clockWasSet || ports.clockWasSet() ||
        !ports.setComputerClock)
        return;
    // The user is still being asked about the last one.
    if (!WaitClockSetting(0))
        return;
    // The computer's clock is set through the system's time service, which
    // may ask the user: the window goes on meanwhile.
    clockSetting_ = std::async(std::launch::async, [set = ports.setComputerClock] {
        std::string why;
        if (!set(&why))
            WriteLog(LOG_SYSTEM, kClockRequest, nullptr, 0, 27, 128, "The computer's clock was not set: %s",
                     why.c_str());
    });
}

// True when no task was started or the last one finished within ms milliseconds.
bool CMainCommands::WaitClockSetting(int ms) {
    return !clockSetting_.valid() ||
           clockSetting_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

void CMainCommands::ImportSheet(int page, int) {
    if (hooks.importSheet)
        hooks.importSheet(page);
}

// A negative page, the -1 the table gives ID_TOOLS_OPTIONS, opens the General page.
void CMainCommands::Options(int page, int) {
    window_.OpenOptions(page < 0 ? OPTIONS_GENERAL : page);
}

void CMainCommands::CheckForUpdates(int, int) {
    if (hooks.checkForUpdates)
        hooks.checkForUpdates();
}

void CMainCommands::Save(int, int) {
    if (CQVMain* main = GetQVMain())
        main->SaveQVFile(window_.MessageTarget(), 1, false, 1, nullptr);
}

void CMainCommands::SaveAs(int, int) {
    if (CQVMain* main = GetQVMain())
        main->OnFileSaveAs(window_.MessageTarget());
}

void CMainCommands::New(int, int) {
    if (CQVMain* main = GetQVMain())
        main->OnFileNew(window_.MessageTarget());
}

void CMainCommands::Open(int, int) {
    if (CQVMain* main = GetQVMain())
        main->OnFileOpen(window_.MessageTarget());
}

// Shared by every row that is a plain grid message: the row's first number is the code and the
// second its argument, so Extended mode sends GC_SET_VIEW with 3.
void CMainCommands::GridCommand(int code, int arg) {
    SendGrid(code, arg);
}

// The row's first number is the id the grid's menu handler receives, such as ID_SELECT_ALL for
// Select All.
void CMainCommands::GridMenuCommand(int id, int) {
    if (hooks.gridMenuCommand)
        hooks.gridMenuCommand(id);
}

void CMainCommands::GridColumns(int, int) {
    window_.OpenGridColumns(&window_);
}

void CMainCommands::Find(int, int) {
    window_.SearchNow();
}

void CMainCommands::ClearFind(int, int) {
    window_.ClearFind();
}

void CMainCommands::FocusSearch(int, int) {
    window_.FocusSearch();
}

// Flips the option, 0 becoming 1 and any non-zero value 0, saves it, then searches again so the
// find follows the new scope at once.
void CMainCommands::SearchOnlyCurrentView(int, int) {
    // The option the grid's find reads, kept where the other options load it from.
    const int on = TheGlobals().findCurrentView.load() != 0 ? 0 : 1;
    TheGlobals().findCurrentView = on;
    WriteSettingInt(kAdvanced, "FindCurrentView", on);
    window_.SearchNow();
}

void CMainCommands::Statistics(int, int) {
    if (hooks.statistics)
        hooks.statistics();
}

void CMainCommands::LicenseAgreement(int, int) {
    if (hooks.licenseAgreement)
        hooks.licenseAgreement();
}

void CMainCommands::QuickStart(int, int) {
    if (hooks.quickStart)
        hooks.quickStart();
}

// Only ID_ONLINE_HELP reads the HelpPage setting; any other id reads WebSite, each with its
// default passed to ReadSettingString.
std::string CMainCommands::MakerAddress(int id) {
    std::string address;
    if (id == ID_ONLINE_HELP)
        ReadSettingString(address, kGeneral, "HelpPage", kDefaultHelpPage);
    else
        ReadSettingString(address, kGeneral, "WebSite", kDefaultWebSite);
    return address;
}

// The stored address passes through FavouriteAddress, so a setting that is not an http or https
// address opens nothing.
void CMainCommands::OpenMakerPage(int id, int) {
    const std::string address = FavouriteAddress(MakerAddress(id));
    if (!address.empty() && ports.openUrl)
        ports.openUrl(address);
}

// Cancel is the default button; only Ok sends GC_SEND_BUG_REPORT to the grid.
void CMainCommands::EmailBugReport(int, int) {
    if (window_.Ask().Question(&window_, kBugTitle, kBugQuestion, true))
        SendGrid(GC_SEND_BUG_REPORT, 0);
}

void CMainCommands::RestoreBackup(int, int) {
    if (hooks.restoreBackup)
        hooks.restoreBackup();
}

// The row's first number is the pane id; the pane is shown with force false.
void CMainCommands::ShowSecondPane(int id, int) {
    window_.ShowSecondPane(id, false);
}

void CMainCommands::FileImport(int type, int) {
    if (hooks.fileImport)
        hooks.fileImport(type);
}

void CMainCommands::Export(int type, int) {
    if (hooks.exportGrid)
        hooks.exportGrid(type);
}

void CMainCommands::AddFavourite(int, int) {
    if (hooks.addFavourite)
        hooks.addFavourite();
}

// Asks the engine how many seconds remain until the next snipe; only 1 to 599 denies, so 300
// denies while 0, a negative result or 600 allows.
bool CMainCommands::SuspendDenied() {
    int64_t moment = 0;
    std::string item;
    const int64_t seconds = window_.Engine().NextSnipe({}, &moment, &item);
    return seconds > 0 && seconds < kSuspendDenySeconds;
}

// A denial is logged and nothing else happens. Otherwise the suspend port runs and a failure is
// logged with its reason; with no port set, nothing follows the dump line.
void CMainCommands::Suspend(int, int) {
    if (SuspendDenied()) {
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, 27, 128, "Suspend was not started: a bid is due within 10 minutes");
        return;
    }
    DumpLogPrintf("Force SetSuspendState\n");
    std::string why;
    if (ports.suspend && !ports.suspend(&why))
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, 27, 128, "The computer could not be suspended: %s", why.c_str());
}

// kind is the row's first number; the hook receives an empty text with it.
void CMainCommands::AddAuctionDialog(int kind, int) {
    if (hooks.addAuctionDialog)
        hooks.addAuctionDialog({}, kind);
}

void CMainCommands::EbayUser(int, int) {
    window_.OpenOptions(OPTIONS_USERS);
}

void CMainCommands::ShowGridImages(int, int) {
    window_.TogglePictureView();
}

// Activates the window only when it is hidden or minimized; a window already shown normally is
// left as it is.
void CMainCommands::OpenFromTray(int, int) {
    if (!window_.isVisible() || window_.isMinimized())
        window_.Activate();
}

void CMainCommands::OpenPages(int kind, int) {
    if (hooks.gridMenuCommand)
        hooks.gridMenuCommand(ID_OPEN_PAGES);
}

void CMainCommands::ViewMessages(int, int) {
    if (hooks.viewMessages)
        hooks.viewMessages();
}

void CMainCommands::SynchronizeWeb(int, int) {
    if (hooks.synchronizeWeb)
        hooks.synchronizeWeb();
}

// Yes/No with No as the default. On Yes the wait cursor is shown while exitTo hands over and ends
// the window, and it is restored afterwards.
void CMainCommands::BackupRestoreCenter(int, int) {
    if (!window_.Ask().Question(&window_, "Quorvane", kBackupCenterQuestion, false))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (ports.exitTo)
        ports.exitTo("Cindervault");
    QApplication::restoreOverrideCursor();
}

void CMainCommands::ImportFromPrevious(int, int) {
    if (hooks.importFromPrevious)
        hooks.importFromPrevious();
}

void CMainCommands::ImportExportSettings(int mode, int) {
    if (hooks.importExportSettings)
        hooks.importExportSettings(mode);
}

void CMainCommands::LoginDialog(int, int) {
    if (hooks.loginDialog)
        hooks.loginDialog();
}

// Chosen means a positive displayCurrency that GetDisplayCurrency can resolve; 0 or a negative
// value fails without a lookup.
bool CMainCommands::CheckDisplayCurrencySet() {
    return TheGlobals().displayCurrency.load() > 0 && TheGlobals().GetDisplayCurrency() != nullptr;
}

// Without a usable currency the toggle is refused with the balloon. Otherwise showInCurrency flips
// between 0 and 1, is saved, and the grid's viewport is repainted.
void CMainCommands::DisplayCurrency(int, int) {
    if (!CheckDisplayCurrencySet()) {
        ShowControlBalloon(kCurrencyBalloon, &window_, 1053, kBalloonSeconds);
        window_.SetLastBalloon(kCurrencyBalloon);
        return;
    }
    TheGlobals().showInCurrency = TheGlobals().showInCurrency.load() ? 0 : 1;
    WriteSettingInt(kGeneral, "ShowInCurrency", TheGlobals().showInCurrency.load());
    window_.Grid()->viewport()->update();
}

void CMainCommands::MoveToFile(int, int) {
    window_.MoveSelectionToFile();
}

void CMainCommands::Backup(int, int) {
    // A missing backup port counts as failure, so the error message is still shown.
    const bool ok = ports.backup && ports.backup();
    window_.Ask().ShowMessage(&window_, ok ? "Backup completed successfully." : "Error BackUp!");
}

// id is the index Execute derived. An unknown index does nothing, and a favourite whose address
// fails FavouriteAddress is logged by name and not opened.
void CMainCommands::Favourite(int id, int) {
    CFavourite* favourite = TheGlobals().FindFavourite(4, id);
    if (!favourite)
        return;
    const std::string address = FavouriteAddress(favourite->url);
    if (address.empty()) {
        WriteLog(LOG_SYSTEM, 0, nullptr, 0, 27, 0, "The favourite \"%s\" was not opened: not a web address",
                 favourite->name.c_str());
        return;
    }
    if (ports.openUrl)
        ports.openUrl(address);
}

void CMainCommands::Exit(int, int) {
    window_.OnExit();
}
