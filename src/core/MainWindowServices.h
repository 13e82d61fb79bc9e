#pragma once
// What the core relies on in the main window, the auction grid, the log pane
// and the application object: the message numbers and codes they handle, the
// program-wide values and window pointers they provide, and the few calls the
// core makes into them. The windows implement MainWindowServices; the core
// never includes a window header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"

// Engine notifications to the main window; the code travels in wParam.
constexpr uint32_t MSG_ENGINE_NOTIFY = 0xA000;

enum EngineNotifyCode : int {
    EN_REFRESH_VIEW = 44,            // posted: re-select the current group's auctions, refresh the panes
    EN_IS_VISIBLE = 709,             // sent: 1 while the main window is visible
    EN_NOTIFY_TRAY = 710,            // sent: the record's text as a tray balloon for 10 s
    EN_NOTIFY_BALLOON_OR_BOX = 712,  // sent: balloon when hidden, message box otherwise
    EN_REMEMBER_POPUP_POS = 713,     // sent: remember where the auction pop-up opens
    EN_CHECK_UPDATE = 714,           // posted: run the update check
    EN_WEB_SYNC = 716,               // posted: run web-snipe synchronisation
    EN_GET_LAST_INPUT_TICK = 717,    // sent: tick count of the last user input
};

// Commands to the auction grid; lParam is a list of auctions or one record,
// valid for the duration of the send.
constexpr uint32_t MSG_GRID_COMMAND = 0x8004;

enum GridCommand : int {
    GC_REDRAW_ITEMS = 3,  // redraw the rows of the listed auctions
    // Remove the rows of the listed auctions (lParam: const CQVArray* of
    // CAuctionItem*). The purges send it, and wait, before they free records:
    // the handler drops every row and every pointer it keeps to them and
    // returns non-zero; on 0, a failed send or a time-out the records are kept
    // and offered again at the next purge.
    GC_REMOVE_ITEMS = 9,
    GC_SELECT_ITEM = 18,    // select the auction's row
    GC_LOG_TO_PANE = 57,    // a log entry for the alert messages window
    GC_REDRAW_ITEM = 58,    // redraw one auction's row
    GC_REDRAW_QUEUED = 60,  // mark the listed auctions as queued
    GC_DELETE_SELECTED = 61,          // sent: delete the selection after asking; TRUE when the user said yes
    GC_REFRESH_SELECTED = 62,         // lParam: refresh mode
    GC_COUNTDOWN_TICK = 63,           // the per-second countdown
    GC_SET_PICTURE_VIEW = 64,         // lParam: 0 or 1
    GC_SET_VIEW = 65,                 // lParam: view mode 0-3
    GC_GET_SELECTED = 66,             // sent, lParam: CQVArray* to fill; answers the count
    GC_CANCEL_PENDING = 67,           // sent, lParam: list of auctions; answers the result
    GC_SEND_BUG_REPORT = 68,          // the refreshed auctions go to the bug report
    GC_RELOAD_VIEW = 69,              // select the current view again
    GC_DELETED_ACTION = 70,           // lParam non-zero: remove all deleted; 0: restore the selection
    GC_ENSURE_VISIBLE = 71,           // lParam: row, or -1 for the first selected
    GC_FLAGS_DIALOG = 73,             // the flag dialog for the selection
    GC_OPEN_BID_PAGE = 74,            // the item page at its title for the selection
    GC_CANCEL_PENDING_SELECTED = 75,  // cancel the selection's pending bids
    GC_NOTES_DIALOG = 76,             // the notes dialog for the selection
    GC_REFRESH_SHOWN = 79,            // lParam: refresh mode; every shown auction
};

// Notifications to the log pane (WM_APP + 22).
constexpr uint32_t MSG_PANE_NOTIFY = qv::WM_APP + 22;

enum PaneNotifyCode : int {
    PN_ITEM = 8,     // lParam: a new log entry to append (the event log keeps owning it)
    PN_STATUS = 55,  // lParam: a shown log entry whose row is to be redrawn
};

// The wake timer's message to the main window and its codes.
constexpr uint32_t MSG_WAKE_TIMER = 1357;
constexpr int WAKE_TIMER_SIGNALED = 4503;
constexpr int WAKE_TIMER_FAILED = 4504;
constexpr int WAKE_TIMER_SET = 4508;
constexpr int WAKE_TIMER_IDLE = 4509;

// The record a second instance or the browser button hands to the running
// program. Its layout is shared with the other programs byte for byte.
struct ExternalCommandRecord {
    char url[2048];        // NUL-terminated address text
    int32_t count;         // import limit
    int32_t kind;          // 3: clock hand-over from a second instance
    int32_t reserved0[2];  // bytes 2056-2063
    int32_t bidGroup;      // byte 2064: the bid group chosen in the browser's dialog
    int32_t reserved1;     // bytes 2068-2071
    int32_t ebayTime;      // eBay time of the clock hand-over
    int32_t localTime;     // local time of the clock hand-over
    int32_t number;
    int32_t fromOtherInstance;
};

static_assert(sizeof(ExternalCommandRecord) == 2088);
static_assert(offsetof(ExternalCommandRecord, count) == 2048);
static_assert(offsetof(ExternalCommandRecord, kind) == 2052);
static_assert(offsetof(ExternalCommandRecord, reserved0) == 2056);
static_assert(offsetof(ExternalCommandRecord, bidGroup) == 2064);
static_assert(offsetof(ExternalCommandRecord, ebayTime) == 2072);
static_assert(offsetof(ExternalCommandRecord, localTime) == 2076);
static_assert(offsetof(ExternalCommandRecord, number) == 2080);
static_assert(offsetof(ExternalCommandRecord, fromOtherInstance) == 2084);

constexpr int EXTERNAL_KIND_CLOCK = 3;

// -1 when *a < *b, 0 when equal, 1 when *a > *b (signed 64-bit compare).
int CompareInt64Values(const int64_t* a, const int64_t* b);

// The calls the core makes into the main window and the grid. The main
// program installs its implementation at start; until then (and in headless
// runs) a do-nothing implementation answers.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    // Sets the main window's title ("<application title> - <data file path>").
    virtual void SetMainWindowTitle(const std::string& title) {}
    // Selects an auction in the grid (or opens the item pop-up at x, y);
    // -1 when the auction is not in the current view.
    virtual int SelectItemInGrid(int x, int y, const std::string& itemNumber, int source, bool popup) {
        return -1;
    }
    // Asks the user for a data file (a save chooser for New and Save As, an
    // open chooser for Open); false when cancelled.
    virtual bool BrowseDataFile(bool save, std::string& path) { return false; }
    // The default value of a registry-store key; 0 and the value on success,
    // otherwise an error code with value untouched.
    virtual int ReadRegistryDefaultValue(const std::string& root, const std::string& subKey,
                                         std::string& value) {
        return 2;
    }
};

// The services of the running program; never null.
MainWindowServices& GetMainWindowServices();
// Installs the program's services (null puts back the do-nothing one). The
// caller keeps ownership and uninstalls before destroying them.
void SetMainWindowServices(MainWindowServices* services);

// Program-wide values and window pointers the main program sets at start.
// Pointers are null while the window does not exist.
class ProgramValues {
public:
    static std::string InstallFolder();
    static void SetInstallFolder(const std::string& folder);
    static std::string ProgramPath();
    static void SetProgramPath(const std::string& path);

    static qv::MessageTarget* MainWnd();
    static void SetMainWnd(qv::MessageTarget* wnd);
    static qv::MessageTarget* GridWnd();
    static void SetGridWnd(qv::MessageTarget* wnd);
    static qv::MessageTarget* LogPaneWnd();
    static void SetLogPaneWnd(qv::MessageTarget* wnd);
    static qv::MessageTarget* BrowserWnd();
    static void SetBrowserWnd(qv::MessageTarget* wnd);

    // Clears every value (tests).
    static void Reset();
};

// A MainWindowServices that records each call, for tests.
class RecordingMainWindowServices : public MainWindowServices {
public:
    struct SelectCall {
        int x, y;
        std::string itemNumber;
        int source;
        bool popup;
    };
    void SetMainWindowTitle(const std::string& title) override;
    int SelectItemInGrid(int x, int y, const std::string& itemNumber, int source, bool popup) override;
    int ReadRegistryDefaultValue(const std::string& root, const std::string& subKey,
                                 std::string& value) override;

    std::vector<std::string> Titles();
    std::vector<SelectCall> Selects();
    // Answers given to the calls.
    void SetSelectResult(int result);
    void SetRegistryValue(const std::string& subKey, const std::string& value);

private:
    std::mutex mutex_;
    std::vector<std::string> titles_;
    std::vector<SelectCall> selects_;
    int selectResult_ = -1;
    std::vector<std::pair<std::string, std::string>> registry_;
};
