#pragma once
// What every command of the main window does: the command ids of the menus,
// button strips, accelerators and tray, the table that names them (text,
// tooltip, shortcut, icon), and CMainCommands, which runs them. Each
// command goes to one handler of CMainCommands; tests record the handlers.
#include <QString>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/MainWindowServices.h"
#include "platform/MessageTarget.h"

class CQuorvaneDlg;
class QWidget;

enum MainCommandId : int {
    ID_APP_ABOUT = 256,
    ID_ADD_ITEM = 1003,
    ID_REFRESH_ALL_ITEMS = 1006,
    ID_SYNC_CLOCK = 1010,
    ID_IMPORT = 1012,
    ID_TOOLS_OPTIONS = 1015,
    ID_CHECK_UPDATES = 1018,
    ID_FILE_SAVE = 1111,
    ID_DELETE_ITEMS = 1125,
    ID_FIND_BUTTON = 1129,
    ID_FILE_SAVE_AS = 1135,
    ID_VIEW_STATISTICS = 1319,
    ID_FILE_NEW = 1320,
    ID_FILE_OPEN = 1323,
    ID_VIEW_GRID_COLUMNS = 1324,
    ID_LICENSE_AGREEMENT = 1327,
    ID_QUICK_START = 1328,
    ID_FLAG = 1334,
    ID_WEBSITE = 1338,
    ID_EMAIL_BUG_REPORT = 1340,
    ID_RESTORE = 1346,
    ID_VIEW_LOG = 1350,
    ID_VIEW_BROWSER = 1351,
    ID_VIEW_DETAILS = 1352,
    ID_IMPORT_CSV = 1360,
    ID_IMPORT_TAB = 1362,
    ID_IMPORT_TEXT = 1364,
    ID_EXPORT_QVF = 1366,
    ID_IMPORT_QVF = 1368,
    ID_IMPORT_DAT = 1370,
    ID_ADD_FAVOURITE = 1375,
    ID_ORGANIZE_FAVOURITES = 1376,
    ID_SUSPEND = 1378,
    ID_EXPORT_QV3 = 1379,
    ID_IMPORT_QV3 = 1383,
    ID_ONLINE_HELP = 1386,
    ID_CLEAR_FIND = 1489,
    ID_ADD_EBAY_AUCTION = 1504,
    ID_ADD_SEARCH_RESULT = 1506,
    ID_EBAY_USER = 1508,
    ID_SHOW_GRID_IMAGES = 1510,
    ID_MODE_COMPACT = 1512,
    ID_MODE_EXTENDED = 1514,
    ID_MODE_DEFAULT = 1515,
    ID_MODE_SELLER = 1516,
    ID_TRAY_OPEN = 1517,
    ID_MULTIPLE_BID = 1520,
    ID_BID = 1522,
    ID_SEARCH_CURRENT_VIEW = 1523,
    ID_OPEN_PAGES = 1524,
    ID_NOTE = 1526,
    ID_CANCEL_PENDING = 1528,
    ID_VIEW_MESSAGES = 1531,
    ID_EXPORT_CSV = 1532,
    ID_EXPORT_TAB = 1533,
    ID_EXPORT_TEXT = 1534,
    ID_EXPORT_EXCEL = 1535,
    ID_FIND = 2500,
    ID_BACKUP_CENTER = 2501,
    ID_IMPORT_PREVIOUS = 2503,
    ID_EXPORT_SETTINGS = 2505,
    ID_IMPORT_SETTINGS = 2506,
    ID_CUSTOM_IMPORT = 2507,
    ID_LOGIN_DIALOG = 2508,
    ID_UNDELETE = 2509,
    ID_DELETE_ALL = 2510,
    ID_SYNCHRONIZE_WEB = 2511,
    ID_DISPLAY_CURRENCY = 2513,
    ID_MOVE_TO_FILE = 2520,
    ID_BACKUP = 2528,
    ID_FAVOURITE_FIRST = 49152,
    ID_FAVOURITE_LAST = 59152,
    ID_EXIT = 57665,
    ID_NOTHING = 1488,
    ID_HELP_NOTHING = 57670,
    // Commands of the Edit menu that the grid runs itself.
    ID_SELECT_ALL = 1336,
    ID_COPY_ITEM_NUMBERS = 1331,
};

// The menus of the menu strip and their submenus, and the strips' placeholders.
enum MainMenuId : int {
    MENU_VIEW = 129,
    MENU_FILE = 131,
    MENU_AUCTION = 132,
    MENU_TOOLS = 134,
    MENU_HELP = 135,
    MENU_EDIT = 147,
    MENU_FAVORITES = 148,
    MENU_SEARCH = 170,
    MENU_FILE_IMPORT = 1131,
    MENU_FILE_EXPORT = 1132,
    MENU_SELECT_ONLY = 1147,
    MENU_REFRESH_ONLY = 1148,
    STRIP_MENU = 1050,
    STRIP_ACTION = 1053,
    STRIP_PANE_TOP = 1057,
    STRIP_PANE_BOTTOM = 1058,
};

// The handlers; each takes up to two numbers from its command's row.
#define QV_MAIN_COMMAND_HANDLERS(X)                                                                                 \
    X(About) X(AddFromBox) X(RefreshAll) X(SynchronizeClock) X(ImportSheet) X(Options) X(CheckForUpdates) X(Save) \
    X(SaveAs) X(New) X(Open) X(GridCommand) X(GridMenuCommand) X(GridColumns) X(Find) X(ClearFind) X(FocusSearch) \
    X(SearchOnlyCurrentView) X(Statistics) X(LicenseAgreement) X(QuickStart) X(OpenMakerPage) X(EmailBugReport)    \
    X(RestoreBackup) X(ShowSecondPane) X(FileImport) X(Export) X(AddFavourite) X(Suspend) X(AddAuctionDialog)      \
    X(EbayUser) X(ShowGridImages) X(OpenFromTray) X(OpenPages) X(ViewMessages) X(BackupRestoreCenter)              \
    X(ImportFromPrevious) X(ImportExportSettings) X(LoginDialog) X(DisplayCurrency) X(MoveToFile) X(Backup)        \
    X(Favourite) X(SynchronizeWeb) X(Exit)

class CMainCommands;
using MainCommandHandler = void (CMainCommands::*)(int a, int b);

struct MainCommandRow {
    int id;
    const char* name;  // the QAction's object name
    const char* text;  // menu text
    const char* tip;   // tooltip (empty: the text)
    const char* keys;  // shortcut (empty: none)
    const char* icon;  // icon theme name (empty: none)
    MainCommandHandler handler;
    int a, b;
    bool checkable;
};

// Every command the main window handles, in one table.
const std::vector<MainCommandRow>& MainCommandTable();
const MainCommandRow* FindMainCommand(int id);

// The texts of the clock command.
std::string ClockResultText(bool ok, int differenceSeconds, bool eBayServer);
// The favourites address as it is opened ("&amp;" as "&", blanks as "%20");
// empty when it is not an http or https address.
std::string FavouriteAddress(const std::string& stored);

// What the commands of other windows do once those windows exist (unset: the
// command does nothing yet). Each takes the row's first number.
struct MainCommandHooks {
    std::function<void(int page)> importSheet;
    std::function<void()> checkForUpdates, statistics, licenseAgreement, quickStart, restoreBackup, viewMessages,
        loginDialog, importFromPrevious, addFavourite, synchronizeWeb;
    std::function<void(int type)> fileImport, exportGrid, importExportSettings;
    std::function<void(int id)> gridMenuCommand;
    std::function<void(const std::string& text, int kind)> addAuctionDialog;
};

// What the commands do to the computer; tests replace them.
struct MainCommandPorts {
    // Reads eBay's time now; the difference in seconds and the duration in ms.
    std::function<bool(int* difference, int* ms)> synchronizeClock;
    // True when the last synchronisation set the computer's clock itself.
    std::function<bool()> clockWasSet;
    // Sets the computer's clock from the last synchronisation (the system may
    // ask the user: it runs beside the window); false with a reason.
    std::function<bool(std::string* why)> setComputerClock;
    // Suspends the computer; false with the reason.
    std::function<bool(std::string* why)> suspend;
    // Opens an address in the program's browser or the desktop's.
    std::function<void(const std::string& address)> openUrl;
    // Ends the main window and starts a companion program (by name) after it.
    std::function<void(const std::string& companion)> exitTo;
    // Backs up the data file by hand.
    std::function<bool()> backup;
    // Moves the auctions to another data file the user chooses; false when nothing moved.
    std::function<bool(const std::vector<void*>& auctions)> moveToFile;
};

class CMainCommands {
public:
    explicit CMainCommands(CQuorvaneDlg& window);
    virtual ~CMainCommands();

    // Runs the command (a favourites entry for 49152-59152); false when the id is unknown.
    bool Execute(int id);

#define QV_DECLARE_HANDLER(name) virtual void name(int a, int b);
    QV_MAIN_COMMAND_HANDLERS(QV_DECLARE_HANDLER)
#undef QV_DECLARE_HANDLER

    MainCommandHooks hooks;
    MainCommandPorts ports;

    // The maker's addresses (settings: "Options\General" "WebSite" and "HelpPage").
    static std::string MakerAddress(int id);
    // A snipe is due within 600 s: suspend must wait.
    bool SuspendDenied();
    // For the display-currency check mark and the property panel.
    static bool CheckDisplayCurrencySet();
    // Waits up to ms for the clock setting the clock command started; true
    // when none is running (any more).
    bool WaitClockSetting(int ms);

protected:
    CQuorvaneDlg& window_;

private:
    void SendGrid(int code, qv::LPARAM arg);
    void LogClock(int result, double seconds, const std::string& text);

    // The clock command's setting of the computer's clock, while the system may be asking the user.
    std::future<void> clockSetting_;
};
