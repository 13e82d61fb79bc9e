#include "engine/ProgramGlobals.h"

#include <cstdio>
#include <mutex>

#include "core/Dump.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Logs.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "engine/ManagerAlerts.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/ProgramEnvironment.h"
#include "engine/QVMain.h"
#include "platform/RetiredThreads.h"

namespace {

std::mutex g_traceMutex;
std::function<void(const std::string&)> g_trace;

void Trace(const std::string& row) {
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_trace)
        g_trace(row);
}

template <typename T, typename... Args>
std::unique_ptr<T> Build(const char* row, Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    Trace(std::string("+") + row);
    return object;
}

template <typename T>
void Destroy(const char* row, std::unique_ptr<T>& object) {
    object.reset();
    Trace(std::string("-") + row);
}

}  // namespace

void ProgramGlobals::LeaveToProcessExit() {
    (void)environment.release();
    (void)main.release();
    (void)alerts.release();
    (void)threads.release();
    (void)ebayTime.release();
    (void)log.release();
    (void)userFile.release();
    (void)queue.release();
    (void)auctions.release();
    (void)dumpLog.release();
    (void)globals.release();
}

void ProgramGlobals::SetTrace(std::function<void(const std::string&)> trace) {
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace = std::move(trace);
}

ProgramGlobals::ProgramGlobals()
    : farTime(EbayFarTime()), nullTime(EbayNullTime()), removedTime(EbayRemovedTime()) {
    Trace("+times");
    sync = &GetSyncronize();
    sync->Create();
    ResetExitEvent();
    Trace("+sync");
    globals = Build<CGlobals>("globals");
    dumpLog = Build<CDumpLog>("dumpLog");
    auctions = Build<CManagerAuctions>("auctions");
    groups = &GetGroupManager();
    Trace("+groups");
    queue = Build<CManagerQueue>("queue");
    userFile = Build<CUserFile>("userFile", auctions.get(), groups);
    // The data file's lines (which file was opened, saves that failed) go to the event log.
    userFile->SetLogger(
        [](const std::string& line) { WriteLog(LOG_SYSTEM, 0, nullptr, -1, 0, 0, "%s", line.c_str()); });
    log = Build<CManagerLog>("log");
    ebayTime = Build<CEbayTime>("ebayTime");
    threads = Build<CManagerThread>("threads", *queue);
    alerts = Build<CManagerAlerts>("alerts");
    main = Build<CQVMain>("main", *queue, *threads);
    GetFileVersionText();
    currentYear = CTime::GetCurrentTime().GetYear();
    Trace("+values");
}

void ProgramGlobals::InstallEnvironment() {
    ProgramObjects objects;
    objects.globals = globals.get();
    objects.ebayTime = ebayTime.get();
    objects.auctions = auctions.get();
    objects.queue = queue.get();
    objects.userFile = userFile.get();
    objects.log = log.get();
    objects.alerts = alerts.get();
    objects.useSystemClock = useSystemClock;
    environment = std::make_unique<ProgramEnvironment>(objects);
    environment->Install();
    SetQVMain(main.get());
}

ProgramGlobals::~ProgramGlobals() {
    // Every thread is stopped while all the objects it uses still exist.
    // Workers a window left behind were stopped already; they end before the
    // transfer library is closed.
    const bool retiredEnded = qv::WaitRetiredThreads(kRetiredThreadsWaitMs);
    main->QVExit();
    if (userFile && !userFile->GetPath().empty())
        userFile->Save(false, false);
    if (GetSettingsChanged())
        globals->SaveSettingsAll(true, true);
    if (GetQVMain() == main.get())
        SetQVMain(nullptr);
    // A thread still running past its grace time uses the rows below: it is
    // waited for, and one that still runs then keeps them to the process exit.
    if (!main->WaitStopped(kThreadsEndWaitMs) || !(retiredEnded || qv::WaitRetiredThreads(0))) {
        std::fprintf(stderr,
                     "Quorvane: a program thread is still running; its objects are kept to the exit\n");
        LeaveToProcessExit();
        return;
    }
    environment.reset();
    Trace("-values");
    Destroy("main", main);
    Destroy("alerts", alerts);
    Destroy("threads", threads);
    Destroy("ebayTime", ebayTime);
    Destroy("log", log);
    Destroy("userFile", userFile);
    Destroy("queue", queue);
    groups->DeleteAllObjects();
    groups = nullptr;
    Trace("-groups");
    Destroy("auctions", auctions);
    Destroy("dumpLog", dumpLog);
    Destroy("globals", globals);
    sync = nullptr;
    Trace("-sync");
    Trace("-times");
}
