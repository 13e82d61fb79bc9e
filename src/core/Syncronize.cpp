/*
 * Owns the process's thread meeting points and hands them out through one lazily built instance.
 * Timed mutexes are kept in an array indexed by lock kind, and every kind outside 2..7 folds onto
 * the items lock. Three semaphores start at zero and pass work to waiting threads one release at a
 * time. Two events, exit and process exit, are what worker waits watch to stop. After CloseAll
 * every call finds null objects and reports failure or exit instead of blocking.
 */
#include "core/Syncronize.h"

#include "platform/Clock.h"

namespace {
// The largest 32-bit count, so repeated releases without waiters do not reach the cap in practice.
constexpr long kSemaphoreMax = 2147483647;
}

// Wait limits are filled before any object exists. Slot 0 of locks_ is never created, because
// every lookup first maps kind 0 to LOCK_ITEMS.
CSyncronize::CSyncronize() {
    for (int k = 0; k < kLockKindCount; ++k) waitLimits_[k] = WaitLimitMs(k);
    CloseAll();
    using qv::NamedObjects;
    // Creation order: items, lists, sign-in, cookie, queue, request semaphores,
    // alerts, alert semaphore, log, dump, exit event, process-exit event.
    locks_[LOCK_ITEMS] = std::make_shared<qv::TimedMutex>();
    locks_[LOCK_LISTS] = std::make_shared<qv::TimedMutex>();
    locks_[LOCK_SIGNIN] = NamedObjects::CreateMutex("Quorvane.SignIn.2");
    cookieLock_ = NamedObjects::CreateMutex("Quorvane.Cookie.2");
    locks_[LOCK_QUEUE] = std::make_shared<qv::TimedMutex>();
    requestSemaphore_ = NamedObjects::CreateSemaphore("QuorvaneRequestSemaphore.2", 0, kSemaphoreMax);
    bidRequestSemaphore_ = NamedObjects::CreateSemaphore("QuorvaneRequestBidSemaphore.2", 0, kSemaphoreMax);
    locks_[LOCK_ALERTS] = std::make_shared<qv::TimedMutex>();
    alertSemaphore_ = NamedObjects::CreateSemaphore("QuorvaneAlertSemaphore.2", 0, kSemaphoreMax);
    locks_[LOCK_LOG] = std::make_shared<qv::TimedMutex>();
    locks_[LOCK_DUMP] = std::make_shared<qv::TimedMutex>();
    exitEvent_ = NamedObjects::CreateEvent("Quorvane.Event.Exit.2", true, false);
    processExitEvent_ = NamedObjects::CreateEvent("Quorvane.Event.Proccess.Exit.2", true, false);
}

CSyncronize::~CSyncronize() {
    CloseAll();
}

// Only drops this object's references. A caller that saved a pointer from GetCookieMutexRef sees
// the shared pointer become null. Always returns 0.
int CSyncronize::CloseAll() {
    for (auto& l : locks_) l.reset();
    cookieLock_.reset();
    requestSemaphore_.reset();
    bidRequestSemaphore_.reset();
    alertSemaphore_.reset();
    exitEvent_.reset();
    processExitEvent_.reset();
    return 0;
}

// Example: kind 7 gives 90000. Kinds 0, 1 and 9 all normalize to LOCK_ITEMS and give 5000.
int64_t CSyncronize::WaitLimitMs(int kind) {
    return NormalizeKind(kind) == LOCK_SIGNIN ? 90000 : 5000;
}

// An out-of-range kind changes the LOCK_ITEMS limit, not a slot of its own.
void CSyncronize::SetWaitLimitMs(int kind, int64_t ms) {
    waitLimits_[NormalizeKind(kind)] = ms;
}

qv::TimedMutex* CSyncronize::MutexOf(int kind) {
    return locks_[NormalizeKind(kind)].get();
}

// False either when the mutex is gone (after CloseAll) or when the kind's wait limit passes
// without getting the lock.
bool CSyncronize::Lock(int kind) {
    qv::TimedMutex* m = MutexOf(kind);
    return m && m->Lock(waitLimits_[NormalizeKind(kind)]);
}

bool CSyncronize::Unlock(int kind) {
    qv::TimedMutex* m = MutexOf(kind);
    return m && m->Unlock();
}

// A bid request releases both semaphores, so it wakes one bid worker and one general worker. Other
// requests wake only a general worker.
void CSyncronize::SignalRequest(bool bid) {
    if (bid && bidRequestSemaphore_)
        bidRequestSemaphore_->Release(1);
    if (requestSemaphore_)
        requestSemaphore_->Release(1);
}

void CSyncronize::SignalAlert() {
    if (alertSemaphore_)
        alertSemaphore_->Release(1);
}

// WaitAny's index 0 is the exit event and index 1 the semaphore. Every result other than those and
// a timeout, including an abandoned wait, is reported as exit. A missing event or semaphore also
// reports exit, so a worker loop stops rather than spinning.
int CSyncronize::WaitHandOver(qv::Semaphore* semaphore) {
    if (!exitEvent_ || !semaphore)
        return WAIT_RESULT_EXIT;
    int r = qv::WaitAny({exitEvent_.get(), semaphore}, handOverWaitMs_);
    switch (r) {
        case 0:
            return WAIT_RESULT_EXIT;
        case 1:
            return WAIT_RESULT_TAKEN;
        case qv::kWaitTimeout:
            return WAIT_RESULT_TIMEOUT;
        default:
            return WAIT_RESULT_EXIT;
    }
}

int CSyncronize::WaitRequest(bool bidWorker) {
    return WaitHandOver(bidWorker ? bidRequestSemaphore_.get() : requestSemaphore_.get());
}

int CSyncronize::WaitAlert() {
    return WaitHandOver(alertSemaphore_.get());
}

namespace {
// Waits of a given length run on the program's clock, so the engine's pauses
// follow a test's fake clock; a zero wait only looks.
bool WaitOnClock(qv::Event* event, int64_t ms) {
    if (!event)
        return false;
    return ms <= 0 ? event->Wait(0) : qv::GetClock().WaitEvent(*event, ms);
}
}  // namespace

bool CSyncronize::WaitExitEvent(int64_t ms) {
    return WaitOnClock(exitEvent_.get(), ms);
}

bool CSyncronize::WaitProcessExit(int64_t ms) {
    return WaitOnClock(processExitEvent_.get(), ms);
}

void CSyncronize::SetExitEvent() {
    if (exitEvent_)
        exitEvent_->Set();
}
void CSyncronize::ResetExitEvent() {
    if (exitEvent_)
        exitEvent_->Reset();
}
void CSyncronize::SetProcessExit() {
    if (processExitEvent_)
        processExitEvent_->Set();
}
void CSyncronize::ResetProcessExit() {
    if (processExitEvent_)
        processExitEvent_->Reset();
}

// Built on the first call, and C++ makes that first construction happen once even with threads
// racing. Every free function below acts on this one instance.
CSyncronize& GetSyncronize() {
    static CSyncronize sync;
    return sync;
}

// Forward to the instance, so the same kind normalization and wait limits apply.
bool GlobalLock(int kind) {
    return GetSyncronize().Lock(kind);
}
bool GlobalUnlock(int kind) {
    return GetSyncronize().Unlock(kind);
}
bool LockQueue() {
    return GlobalLock(LOCK_QUEUE);
}
bool UnlockQueue() {
    return GlobalUnlock(LOCK_QUEUE);
}
bool LockAlerts() {
    return GlobalLock(LOCK_ALERTS);
}
bool UnlockAlerts() {
    return GlobalUnlock(LOCK_ALERTS);
}
void SignalRequest(bool bid) {
    GetSyncronize().SignalRequest(bid);
}
int WaitRequest(bool bidWorker) {
    return GetSyncronize().WaitRequest(bidWorker);
}
bool WaitExitEvent(int64_t ms) {
    return GetSyncronize().WaitExitEvent(ms);
}
bool WaitProcessExit(int64_t ms) {
    return GetSyncronize().WaitProcessExit(ms);
}
void SetExitEvent() {
    GetSyncronize().SetExitEvent();
}
void ResetExitEvent() {
    GetSyncronize().ResetExitEvent();
}
void SetProcessExit() {
    GetSyncronize().SetProcessExit();
}
void ResetProcessExit() {
    GetSyncronize().ResetProcessExit();
}
std::shared_ptr<qv::TimedMutex>* GetCookieMutexRef() {
    return GetSyncronize().GetCookieMutexRef();
}
