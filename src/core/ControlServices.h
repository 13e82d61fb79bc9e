#pragma once
// What the core uses of the program's own window classes: the cross-thread
// message record through which the engine, worker and alert threads notify
// windows, the notification of the main window, and the popup-menu model.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"

// Message to a window carrying a STR_MESSAGE: wParam = kind, lParam = the record.
constexpr uint32_t MSG_UI_MESSAGE = qv::WM_APP + 1;

// Kinds of MSG_UI_MESSAGE the core sends or posts.
enum UiMessageKind : int {
    UIK_NONE = 0,
    UIK_VIEW_CHANGED = 1,
    UIK_LOG_LINE = 3,
    UIK_ITEM_RESULT = 5,
    UIK_ITEM_UPDATED = 6,
    UIK_ITEMS_ADDED = 8,
    UIK_DOWNLOAD_BLOCK = 10,
    UIK_AUTO_SHUTDOWN = 11,
    UIK_ITEM_CHECKED = 19,
    UIK_ITEM_LOADED = 21,
    UIK_OPEN_URL = 32,
    UIK_ITEM_CHECKED_PREBID = 41,
    UIK_REFRESH_ALL_VIEWS = 43,
    UIK_ITEM_CHANGED = 54,
    UIK_FIND_ITEM = 56,
    UIK_LOG_ENTRY = 57,
    UIK_CHECK_WAKE = 59,
    UIK_ITEM_RELOADED = 77,
    UIK_RESORT = 78,
    UIK_SIGNIN_CHECKED = 80,
    UIK_DOWNLOAD_DONE = 81,
};

// Flag of the records the worker threads send.
constexpr int STRMSG_FROM_WORKER = static_cast<int>(0x80000000u);
// Origin flag of the file commands.
constexpr int STRMSG_ORIGIN_FILE = 128;
// How long a synchronous send to a window may take before the sender gives up.
constexpr int64_t kUiSendTimeoutMs = 10000;

// The record carried by MSG_UI_MESSAGE. It owns nothing it points to.
struct STR_MESSAGE {
    STR_MESSAGE() = default;
    explicit STR_MESSAGE(int originFlag) : origin(originFlag) {}

    // ORs the flag into flags and keeps it in the first free word of flagList
    // (flags alone once all four are taken); 0 adds nothing.
    void AddFlag(int flag);

    void* data = nullptr;
    int command = 0;  // the message kind (also in wParam)
    int origin = 0;
    int flags = 0;  // every flag added, ORed together
    int flags2 = 0;
    int posted = 0;  // 1 while a posted record travels; the receiver clears it
    int inUse = 0;
    int flagList[4] = {};  // the flags in the order they were added
    int pooled = 0;        // the record belongs to the pool of posted records
};

// What the worker threads send with a request's notifications.
struct ItemResultRecord {
    void* object = nullptr;
    int result = 0;
};

// Fills the caller's record and sends MSG_UI_MESSAGE to the target; returns
// the handler's result (0 when there is no target or the send timed out).
int SendStrMessage(STR_MESSAGE* record, qv::MessageTarget* target, int kind, void* data, int flag,
                   int64_t timeoutMs = kUiSendTimeoutMs);
// Takes a record from the pool of posted records and posts it; false when the
// target is null or refused the message (the record is then back in the pool).
bool PostStrMessage(qv::MessageTarget* target, int kind, void* data, int flag);
// The same with the origin flag and the flag added to the record given apart
// (a window posts with its own default flag).
bool PostStrMessage(qv::MessageTarget* target, int kind, void* data, int originFlag, int addedFlag);
// The receiver gives a record back with this: a pooled record is cleared and
// free again, a caller's own record is merely cleared.
void ReleaseStrMessage(STR_MESSAGE* record);
// A posted UI message that is dropped undelivered (its window went first):
// its record goes back to the pool. A message of the same number that carries
// no record (a plain number) is left alone.
void ReleaseUndeliveredStrMessage(qv::LPARAM lParam);
// Records taken from the pool and not given back yet.
int PostedStrMessagesInUse();

// The record MSG_ENGINE_NOTIFY carries for NotifyMainDialog.
struct EngineNotifyRecord {
    std::string text;
    int value = 0;
    void* object = nullptr;
};

// Formats the text and sends MSG_ENGINE_NOTIFY (wParam = code, lParam = the
// record) to the main window; returns its result, 0 without a main window.
int NotifyMainDialog(int code, int value, void* object, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Menu item flags the core uses.
constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MF_SEPARATOR = 0x0800;

// A popup menu as the core builds it; the windows turn it into a real menu.
// A popup attached to this object is owned by it until it is appended to a
// parent menu with MF_POPUP, which then owns it.
class CQVMenu {
public:
    struct Item {
        unsigned flags = 0;
        uintptr_t id = 0;  // command id, or the popup (a CQVMenu*) with MF_POPUP
        std::string text;
        std::unique_ptr<CQVMenu> popup;
    };

    CQVMenu() = default;
    ~CQVMenu() = default;
    CQVMenu(const CQVMenu&) = delete;
    CQVMenu& operator=(const CQVMenu&) = delete;

    // Starts a new, empty popup owned by this object.
    bool CreatePopupMenu();
    // Appends an item to the attached popup; with MF_POPUP, id is a CQVMenu
    // whose popup is taken over (and detached from it).
    bool AppendMenu(unsigned flags, uintptr_t id, const char* text);
    // Gives up the attached popup (the caller or a parent now owns it).
    std::unique_ptr<CQVMenu> Detach();
    bool HasMenu() const { return attached_; }
    const std::vector<Item>& Items() const { return items_; }

private:
    bool attached_ = false;
    std::vector<Item> items_;
};
