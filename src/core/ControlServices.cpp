/*
 * Carries UI requests to window targets as STR_MESSAGE records, either sent with the caller's
 * record or posted with one taken from a pool. A posted record stays with the receiver until
 * ReleaseStrMessage returns it. The pool grows on demand and keeps every record for the life of
 * the program. A failed post returns its record at once, and ReleaseUndeliveredStrMessage accepts
 * only records the pool can show it made. NotifyMainDialog formats text into a record on its own
 * stack and sends it to the main window. CQVMenu builds nested popups by moving item lists into
 * detached menus.
 */
#include "core/ControlServices.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/MainWindowServices.h"

int SendStrMessage(STR_MESSAGE* record, qv::MessageTarget* target, int kind, void* data, int flag,
                   int64_t timeoutMs) {
    if (!record || !target)
        return 0;
    record->data = data;
    record->command = kind;
    // Flags accumulate on the record. inUse is set only for the length of the send.
    record->AddFlag(flag);
    record->inUse = 1;
    qv::LRESULT result = 0;
    bool sent = target->SendMessage(MSG_UI_MESSAGE, static_cast<qv::WPARAM>(kind),
                                    reinterpret_cast<qv::LPARAM>(record), timeoutMs, &result);
    record->inUse = 0;
    // A failed or timed-out send also gives 0, the same as a handler that returns 0.
    return sent ? static_cast<int>(result) : 0;
}

namespace {

// Posted records live until the receiver hands them back; the pool reuses them.
class StrMessagePool {
public:
    STR_MESSAGE* Take() {
        std::lock_guard lock(mutex_);
        STR_MESSAGE* record;
        if (free_.empty()) {
            all_.push_back(std::make_unique<STR_MESSAGE>());
            record = all_.back().get();
        } else {
            record = free_.back();
            free_.pop_back();
        }
        *record = STR_MESSAGE();
        record->posted = 1;
        record->inUse = 1;
        record->pooled = 1;
        ++inUse_;
        return record;
    }
    void Release(STR_MESSAGE* record) {
        std::lock_guard lock(mutex_);
        // Only a pooled record whose inUse flag is still set goes back to the free list and is
        // uncounted. Any other record is reset but neither returned nor counted.
        const bool backToPool = record->pooled && record->inUse;
        const bool pooled = record->pooled;
        *record = STR_MESSAGE();
        record->pooled = pooled;
        if (!backToPool)
            return;
        free_.push_back(record);
        --inUse_;
    }
    int InUse() {
        std::lock_guard lock(mutex_);
        return inUse_;
    }
    bool Owns(const STR_MESSAGE* record) {
        std::lock_guard lock(mutex_);
        // This scans every record ever created, so pointers that did not come from the pool are
        // left alone.
        for (const auto& owned : all_)
            if (owned.get() == record)
                return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<STR_MESSAGE>> all_;
    std::vector<STR_MESSAGE*> free_;
    int inUse_ = 0;
};

StrMessagePool& Pool() {
    static StrMessagePool pool;
    return pool;
}

}  // namespace

void STR_MESSAGE::AddFlag(int flag) {
    if (flag == 0)
        return;
    flags |= flag;
    // A zero flag is ignored because zero marks a free slot in flagList. When every slot is full,
    // the flag is kept only in flags.
    for (int& word : flagList) {
        if (word == 0) {
            word = flag;
            return;
        }
    }
}

bool PostStrMessage(qv::MessageTarget* target, int kind, void* data, int flag) {
    // The same value serves as both the origin and the added flag.
    return PostStrMessage(target, kind, data, flag, flag);
}

bool PostStrMessage(qv::MessageTarget* target, int kind, void* data, int originFlag, int addedFlag) {
    if (!target)
        return false;
    STR_MESSAGE* record = Pool().Take();
    record->data = data;
    record->command = kind;
    record->origin = originFlag;
    record->AddFlag(addedFlag);
    // Once posted, the record belongs to the receiver until it is released. A failed post hands
    // the record straight back to the pool.
    if (target->PostMessage(MSG_UI_MESSAGE, static_cast<qv::WPARAM>(kind),
                            reinterpret_cast<qv::LPARAM>(record)))
        return true;
    Pool().Release(record);
    return false;
}

void ReleaseStrMessage(STR_MESSAGE* record) {
    if (record)
        Pool().Release(record);
}

void ReleaseUndeliveredStrMessage(qv::LPARAM lParam) {
    auto* record = reinterpret_cast<STR_MESSAGE*>(lParam);
    if (record && Pool().Owns(record))
        Pool().Release(record);
}

int PostedStrMessagesInUse() {
    return Pool().InUse();
}

int NotifyMainDialog(int code, int value, void* object, const char* format, ...) {
    qv::MessageTarget* main = ProgramValues::MainWnd();
    if (!main)
        return 0;
    EngineNotifyRecord record;
    char buf[4096];
    va_list args;
    va_start(args, format);
    // A null format gives the empty text, and anything longer than 4095 characters is cut. The
    // record and buffer live on this stack frame and are passed by a send, not a post.
    std::vsnprintf(buf, sizeof buf, format ? format : "", args);
    va_end(args);
    record.text = buf;
    record.value = value;
    record.object = object;
    qv::LRESULT result = 0;
    if (!main->SendMessage(MSG_ENGINE_NOTIFY, static_cast<qv::WPARAM>(code),
                           reinterpret_cast<qv::LPARAM>(&record), kUiSendTimeoutMs, &result))
        return 0;
    return static_cast<int>(result);
}

bool CQVMenu::CreatePopupMenu() {
    // An attached menu refuses a second create. Creating clears any items.
    if (attached_)
        return false;
    attached_ = true;
    items_.clear();
    return true;
}

bool CQVMenu::AppendMenu(unsigned flags, uintptr_t id, const char* text) {
    if (!attached_)
        return false;
    Item item;
    item.flags = flags;
    item.text = text ? text : "";
    // For MF_POPUP the id carries a CQVMenu pointer, and that child's items move into a new menu
    // owned by this item. The child is left detached, so appending it a second time fails.
    if (flags & MF_POPUP) {
        auto* child = reinterpret_cast<CQVMenu*>(id);
        if (!child || !child->attached_)
            return false;
        item.popup = child->Detach();
    } else {
        item.id = id;
    }
    items_.push_back(std::move(item));
    return true;
}

// The items move into a new attached menu. This menu ends empty and detached, so CreatePopupMenu
// can run on it again.
std::unique_ptr<CQVMenu> CQVMenu::Detach() {
    if (!attached_)
        return nullptr;
    auto popup = std::make_unique<CQVMenu>();
    popup->attached_ = true;
    popup->items_ = std::move(items_);
    items_.clear();
    attached_ = false;
    return popup;
}
