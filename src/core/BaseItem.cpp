/*
 * Implements the locking, timing and life-cycle plumbing that records and managers share. Every
 * record's Lock and Unlock go to the single global LOCK_ITEMS lock, and ItemLockScope retries that
 * lock until it is obtained. CBaseReqItem stamps local time and a tick count at begin and end.
 * CBaseManager records the first application pointer in a process-wide atomic and passes numbered
 * locks to the global lock functions.
 */
#include "core/BaseItem.h"

#include <atomic>
#include <cstdio>

#include "core/Syncronize.h"

bool CBaseItem::Lock(int) {
    // The argument is ignored; every record shares LOCK_ITEMS.
    return GlobalLock(LOCK_ITEMS);
}

void CBaseItem::Unlock() {
    GlobalUnlock(LOCK_ITEMS);
}

ItemLockScope::ItemLockScope(const CBaseItem* item, int lock)
    : item_(const_cast<CBaseItem*>(item)), locked_(false) {
    if (!lock)
        return;
    // Each failed wait is logged and repeated. Leaving early keeps locked_ false, so the
    // destructor does not unlock.
    for (int attempt = 1; !(locked_ = item_->Lock(0)); ++attempt) {
        if (!GetSyncronize().HasLock(LOCK_ITEMS))
            return;
        std::fprintf(stderr,
                     "Quorvane: items lock not obtained within its wait limit (attempt %d), waiting on\n",
                     attempt);
    }
}

void CBaseReqItem::MarkBegin() {
    GetLocalTime(beginTime);
    // Elapsed time comes from the ticks; the local time only feeds AppendTimes.
    beginTick = GetTickCount();
}

void CBaseReqItem::MarkEnd() {
    GetLocalTime(endTime);
    endTick = GetTickCount();
}

uint32_t CBaseReqItem::GetElapsed() const {
    return TickDiff(beginTick, endTick);
}

void CBaseReqItem::AppendTimes(std::string& out) const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "BT=%04d.%02d.%02d\t%02d:%02d:%02d\tET=%04d.%02d.%02d\t%02d:%02d:%02d\r\n",
                  beginTime.year, beginTime.month, beginTime.day, beginTime.hour, beginTime.minute,
                  beginTime.second, endTime.year, endTime.month, endTime.day, endTime.hour, endTime.minute,
                  endTime.second);
    out += buf;
}

namespace {
std::atomic<CWinApp*> g_theApp{nullptr};
}

CWinApp* GetTheApp() {
    return g_theApp.load();
}

void ResetTheAppForTests() {
    g_theApp.store(nullptr);
}

CBaseManager::~CBaseManager() {
    DeleteAllObjects();
}

void CBaseManager::Init(CWinApp* app, qv::MessageTarget* notifyWnd) {
    CWinApp* expected = nullptr;
    // The pointer is stored only while it is still null, so later Init calls keep the first
    // application. ResetTheAppForTests clears it so another Init can set it.
    g_theApp.compare_exchange_strong(expected, app);
    notifyWnd_ = notifyWnd;
}

bool CBaseManager::Lock(int kind) {
    return GlobalLock(kind);
}

void CBaseManager::Unlock(int kind) {
    GlobalUnlock(kind);
}
