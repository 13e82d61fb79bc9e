#pragma once
// The shape every record and every long-lived manager of the program shares.
#include <concepts>
#include <cstdint>
#include <string>

#include "core/Object.h"
#include "core/QVArray.h"
#include "core/Time.h"
#include "platform/MessageTarget.h"

class CDump;
class CDumpItem;

// The application object as the core sees it: opaque, passed to Init.
class CWinApp;

// A lockable record. Every record of every class shares the one items lock.
class CBaseItem : public CObject {
public:
    virtual bool Lock(int ignored = 0);
    virtual void Unlock();
    virtual void OnChange() {}
    virtual void Reset() {}
    // Adds this record to a request dump; the base adds nothing and returns null.
    virtual CDumpItem* Dump(CDump* dump) { return nullptr; }

    // No fields here either (see CObject).
    template <typename T>
        requires std::same_as<T, CBaseItem>
    bool operator==(const T&) const {
        return true;
    }
};

// Accessor helper for the lock-flag pattern: locks the record's items lock
// for the scope when lock is non-zero. The accessors have no failure result
// and their callers expect the access to happen, so a wait that times out is
// reported and repeated rather than touching the record unguarded; only when
// the lock no longer exists (the program is past its end) does it go on.
class ItemLockScope {
public:
    ItemLockScope(const CBaseItem* item, int lock);
    ~ItemLockScope() {
        if (locked_)
            item_->Unlock();
    }
    ItemLockScope(const ItemLockScope&) = delete;
    ItemLockScope& operator=(const ItemLockScope&) = delete;

private:
    CBaseItem* item_;
    bool locked_;
};

// A record that also measures how long a request took.
class CBaseReqItem : public CBaseItem {
public:
    CBaseReqItem() = default;
    void MarkBegin();
    void MarkEnd();
    uint32_t GetElapsed() const;  // ms between the two marks (tick wrap handled)
    // Appends "BT=yyyy.mm.dd\thh:mm:ss\tET=yyyy.mm.dd\thh:mm:ss\r\n".
    void AppendTimes(std::string& out) const;

    uint32_t beginTick = 0;
    uint32_t endTick = 0;
    SystemTime beginTime{};
    SystemTime endTime{};
};

// Base of every global manager: an array of records deleted with it, with the
// life-cycle operations and the numbered-lock operations.
class CBaseManager : public CQVArray {
public:
    CBaseManager() = default;
    // Deletes every record, whatever the owns flag.
    ~CBaseManager() override;

    virtual void Init(CWinApp* app, qv::MessageTarget* notifyWnd);
    virtual qv::MessageTarget* GetNotifyWnd() { return nullptr; }
    // The per-cycle work; the context is the engine cycle's state.
    virtual int OnCycle(void* context) { return 0; }
    virtual int LoadSettings() { return 0; }
    virtual int Check() { return 0; }
    virtual int SaveSettings() { return 0; }
    virtual void Clear() { DeleteAllObjects(); }
    virtual bool Lock(int kind);
    virtual void Unlock(int kind);
    virtual void Reserved() {}

    qv::MessageTarget* NotifyWindow() const { return notifyWnd_; }

protected:
    qv::MessageTarget* notifyWnd_ = nullptr;
    bool reservedFlag_ = false;
};

// The program-wide application pointer, set by the first manager initialised.
CWinApp* GetTheApp();
void ResetTheAppForTests();

// Second base of the managers that own threads.
class CBaseInterface {
public:
    virtual ~CBaseInterface() = default;
    virtual int Start(int a = 0, int b = 0) { return 0; }
    virtual int Stop(int a = 0, int b = 0) { return 0; }
    virtual int Idle(int a = 0, int b = 0) { return 0; }
};

// Milliseconds from one 32-bit tick count to another, across a wrap.
inline uint32_t TickDiff(uint32_t begin, uint32_t end) {
    return end - begin;
}
