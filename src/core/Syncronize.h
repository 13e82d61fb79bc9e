#pragma once
// Every mutex, semaphore and event through which the program's threads meet,
// created once at start, and the global functions that act on them.
#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "platform/Sync.h"

enum LockKind : int {
    LOCK_ITEMS = 1,
    LOCK_QUEUE = 2,
    LOCK_ALERTS = 3,
    LOCK_LOG = 4,
    LOCK_LISTS = 5,
    LOCK_DUMP = 6,
    LOCK_SIGNIN = 7,
};

constexpr int kLockKindCount = 8;  // index 0 is unused (kind 0 means LOCK_ITEMS)

// Results of WaitRequest and CSyncronize::WaitAlert.
constexpr int WAIT_RESULT_EXIT = -1;
constexpr int WAIT_RESULT_TAKEN = 0;
constexpr int WAIT_RESULT_ABANDONED = 128;
constexpr int WAIT_RESULT_TIMEOUT = 258;

class CSyncronize : public CObject {
public:
    CSyncronize();
    ~CSyncronize() override;

    virtual int Create() { return 0; }
    virtual int CloseAll();

    bool Lock(int kind);
    bool Unlock(int kind);
    void SignalRequest(bool bid);
    void SignalAlert();
    int WaitRequest(bool bidWorker);
    int WaitAlert();
    // True when the event is set within ms of the program's clock (0 only looks).
    bool WaitExitEvent(int64_t ms);
    bool WaitProcessExit(int64_t ms);
    void SetExitEvent();
    void ResetExitEvent();
    void SetProcessExit();
    void ResetProcessExit();

    qv::Event* GetExitEvent() { return exitEvent_.get(); }
    qv::Event* GetProcessExitEvent() { return processExitEvent_.get(); }
    std::shared_ptr<qv::TimedMutex>* GetCookieMutexRef() { return &cookieLock_; }
    qv::Semaphore* GetRequestSemaphore() { return requestSemaphore_.get(); }
    qv::Semaphore* GetBidRequestSemaphore() { return bidRequestSemaphore_.get(); }
    qv::Semaphore* GetAlertSemaphore() { return alertSemaphore_.get(); }

    // How long GlobalLock waits for a kind (5000 ms, 90000 ms for the sign-in
    // lock) and how long WaitRequest/WaitAlert wait (10000 ms); tests shorten them.
    static int64_t WaitLimitMs(int kind);
    void SetWaitLimitMs(int kind, int64_t ms);
    void SetHandOverWaitMs(int64_t ms) { handOverWaitMs_ = ms; }

    // True while the mutex of that kind exists (false after CloseAll).
    bool HasLock(int kind) { return MutexOf(kind) != nullptr; }

    static int NormalizeKind(int kind) { return (kind >= 2 && kind <= 7) ? kind : LOCK_ITEMS; }

private:
    qv::TimedMutex* MutexOf(int kind);
    int WaitHandOver(qv::Semaphore* semaphore);

    std::shared_ptr<qv::TimedMutex> locks_[kLockKindCount];
    std::shared_ptr<qv::TimedMutex> cookieLock_;
    std::shared_ptr<qv::Semaphore> requestSemaphore_;
    std::shared_ptr<qv::Semaphore> bidRequestSemaphore_;
    std::shared_ptr<qv::Semaphore> alertSemaphore_;
    std::shared_ptr<qv::Event> exitEvent_;
    std::shared_ptr<qv::Event> processExitEvent_;
    int64_t waitLimits_[kLockKindCount];
    int64_t handOverWaitMs_ = 10000;
};

// The one CSyncronize of the program.
CSyncronize& GetSyncronize();

bool GlobalLock(int kind);
bool GlobalUnlock(int kind);
bool LockQueue();
bool UnlockQueue();
bool LockAlerts();
bool UnlockAlerts();
void SignalRequest(bool bid);
int WaitRequest(bool bidWorker);
bool WaitExitEvent(int64_t ms);
bool WaitProcessExit(int64_t ms);
void SetExitEvent();
void ResetExitEvent();
void SetProcessExit();
void ResetProcessExit();
std::shared_ptr<qv::TimedMutex>* GetCookieMutexRef();

// Holds a numbered lock for a scope; check Locked() before touching the guarded data.
class ScopedGlobalLock {
public:
    explicit ScopedGlobalLock(int kind) : kind_(kind), locked_(GlobalLock(kind)) {}
    ~ScopedGlobalLock() {
        if (locked_)
            GlobalUnlock(kind_);
    }
    ScopedGlobalLock(const ScopedGlobalLock&) = delete;
    ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;
    bool Locked() const { return locked_; }
    explicit operator bool() const { return locked_; }

private:
    int kind_;
    bool locked_;
};
