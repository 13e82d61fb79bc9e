#include "engine/QVMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/DialogServices.h"
#include "core/EbayTime.h"
#include "core/FixedText.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "ebay/CookieLock.h"
#include "engine/Exec.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/RequestTypes.h"
#include "platform/Clock.h"

namespace {

std::atomic<CQVMain*> g_main{nullptr};

CTime Now() {
    return CTime::GetCurrentTime();
}

// The engine's one-second wait; true when the exit event ended it.
bool SleepUntilExit(int64_t ms) {
    qv::Event* exitEvent = GetSyncronize().GetExitEvent();
    return exitEvent && qv::GetClock().WaitEvent(*exitEvent, ms);
}

// The wait between passes, which the wake event may also end early; true when
// the exit event ended it.
bool SleepUntilExitOrWake(qv::Event& wake, int64_t ms) {
    qv::Event* exitEvent = GetSyncronize().GetExitEvent();
    return exitEvent && qv::GetClock().WaitAnyEvent({exitEvent, &wake}, ms) == 0;
}

bool ExitSet() {
    qv::Event* exitEvent = GetSyncronize().GetExitEvent();
    return !exitEvent || exitEvent->IsSet();
}

// Housekeeping gates: whole minutes to the next bid moment must exceed these.
constexpr int64_t kImportGate = 5;
constexpr int64_t kSweepGate = 6;
constexpr int64_t kSaveListsGate = 8;
constexpr int64_t kTempFileGate = 10;
constexpr int64_t kUpdateBackupGate = 20;
// Free memory goes back to the system while no bid is within four minutes
// (the scan reports a bid moment nearer than that, or just past, as under
// 240 seconds whatever else it saw), at most every five minutes.
constexpr int64_t kMemoryReturnGateSeconds = 240;
constexpr int64_t kMemoryReturnSeconds = 300;

}  // namespace

CQVMain* GetQVMain() {
    return g_main.load();
}
void SetQVMain(CQVMain* main) {
    g_main.store(main);
}

CQVMain::CQVMain(CManagerQueue& queue, CManagerThread& threads)
    : queue_(queue), threads_(threads), retireTime_(AuctionNullTime()) {}

CQVMain::~CQVMain() {
    if (engineThread_.joinable()) {
        QVStop();
        // The engine thread uses this object to its end. The program's exit
        // waits for it with a bound first (WaitStopped) and keeps this object
        // when it does not end, so this wait is reached only once it ended.
        if (engineThread_.joinable())
            engineThread_.join();
    }
    if (GetQVMain() == this)
        SetQVMain(nullptr);
}

int CQVMain::QVInit(qv::MessageTarget* mainWnd, qv::MessageTarget* logPane, qv::MessageTarget* grid) {
    // The user's cookies, passwords and bids go into the data folder: never
    // into one that another user owns or can reach into.
    startProblem_.clear();
    if (!PrepareDataFolders(&startProblem_)) {
        std::fprintf(stderr, "%s\n", startProblem_.c_str());
        return kDataFolderRefused;
    }
    EngineEnvironment& env = GetEngineEnvironment();
    mainWnd_ = mainWnd;
    logPane_ = logPane;
    grid_ = grid;
    env.HttpGlobalInit();
    // Transfers that must not overwrite a fresh cookie file ask the queue whether sign-in or bid work waits.
    SetSignInActivitySource(&GetSigninActivityState);
    env.DeleteOldTempFile();
    GetSyncronize().Create();
    env.InitGlobals(mainWnd);
    env.InitLogs(logPane);
    env.InitAuctions(mainWnd, grid);
    env.LoadDataFile();
    env.InitAlerts(mainWnd);
    env.OnConvert();
    return 0;
}

int CQVMain::Start() {
    if (engineThread_.joinable()) {
        // The engine thread of an earlier stop is still running.
        if (!engineFinished_.Wait(0))
            return 211;
        engineThread_.join();
    }
    ResetExitEvent();
    engineFinished_.Reset();
    engineRunning_ = true;
    try {
        engineThread_ = std::thread([this] { LogicalFunction(); });
    } catch (const std::system_error&) {
        engineRunning_ = false;
        return 211;
    }
    int result = threads_.Start();
    GetEngineEnvironment().StartAlerts();
    return result;
}

void CQVMain::QVStop() {
    SetExitEvent();
    // Past its grace time the engine thread ends at its next look at the exit
    // event; WaitStopped joins it then.
    if (engineThread_.joinable() && engineFinished_.Wait(kEngineStopGraceMs))
        engineThread_.join();
    EngineEnvironment& env = GetEngineEnvironment();
    // Only the engine thread starts imports: while it still runs, WaitStopped cancels them.
    if (!engineThread_.joinable())
        env.StopImports(kImportStopGraceMs);
    threads_.Stop();
    env.StopAlerts();
}

bool CQVMain::WaitStopped(int64_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto left = [&deadline] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return std::max<int64_t>(0, rest.count());
    };
    if (engineThread_.joinable()) {
        if (!engineFinished_.Wait(ms))
            return false;
        engineThread_.join();
    }
    EngineEnvironment& env = GetEngineEnvironment();
    const bool imports = env.StopImports(left());
    const bool workers = threads_.WaitStragglers(left());
    const bool alerts = env.WaitAlertsStopped(left());
    return imports && workers && alerts;
}

int CQVMain::QVExit() {
    passesComing_ = false;
    QVStop();
    GetEngineEnvironment().HttpGlobalCleanup();
    return 0;
}

bool CQVMain::WaitEngineIdle(int tries) {
    engineEnabled_ = 0;
    for (int sleeps = 0;; ++sleeps) {
        if (!cycleBusy_)
            return true;
        if (sleeps == tries + 1)
            break;
        // The window thread waits here: the pass it waits for may be sending to its windows.
        qv::WaitServingSends(500);
    }
    engineEnabled_ = 1;
    return false;
}

int CQVMain::SaveQVFile(qv::MessageTarget*, int makeBackup, bool saveSettings, int force, const char*) {
    EngineEnvironment& env = GetEngineEnvironment();
    if (saveSettings)
        env.SaveSettingsAll();
    int result = env.SaveDataFile(force, makeBackup);
    if (result != 0) {
        RequestLogEntry entry;
        entry.kind = 16;
        entry.icon = 36;
        char text[1024];
        std::snprintf(
            text, sizeof text,
            "Error Saving File \"%s\" (%d), Please try saving the file using the \"File > Save as\"",
            env.DataFilePath().c_str(), result);
        entry.text = text;
        env.AddLogItem(entry);
    }
    return result;
}

void CQVMain::SaveSoon(bool saveSettings, const char* caller) {
    const auto passesCome = [this] { return passesComing_.load() && engineEnabled_.load() && !ExitSet(); };
    if (!passesCome()) {
        SaveQVFile(nullptr, 0, saveSettings, 1, caller);
        return;
    }
    saveRequested_.fetch_or(saveSettings ? 3 : 1);
    // Stopped meanwhile: no pass may come to write it.
    if (!passesCome()) {
        if (const int asked = saveRequested_.exchange(0); asked != 0)
            SaveQVFile(nullptr, 0, (asked & 2) != 0, 1, caller);
    }
}

int CQVMain::AutoImport(void* job, int source) {
    GetEngineEnvironment().AutoImport(job, source);
    return 1;
}

void CQVMain::OnSystemTimeChange() {
    GetEngineEnvironment().ForgetClockSync();
    rescan_ = 1;
}

int CQVMain::ReplaceDataFile(const CQVArray& currentAuctions, const std::function<int()>& replace) {
    if (!WaitEngineIdle(30))
        return 0;
    retireTime_ = Now();
    queue_.RetireAuctions(currentAuctions, retired_);
    int result = replace ? replace() : 0;
    if (grid_) {
        STR_MESSAGE message(STRMSG_ORIGIN_FILE);
        int view[2] = {2, 0};
        SendStrMessage(&message, grid_, UIK_VIEW_CHANGED, view, 0);
    }
    engineEnabled_ = 1;
    return result;
}

namespace {

// New (createNew) or Open: the chosen file replaces the current one, which is saved first.
int ReplaceWithChosenFile(CQVMain& main, bool createNew) {
    std::string path;
    if (!GetMainWindowServices().BrowseDataFile(createNew, path) || path.empty())
        return 0;
    EngineEnvironment& env = GetEngineEnvironment();
    static const CQVArray kNoAuctions;
    const CQVArray* current = env.CurrentAuctions();
    return main.ReplaceDataFile(current ? *current : kNoAuctions, [&env, &path, createNew] {
        env.SaveDataFile(0, 0);
        return createNew ? env.NewDataFile(path) : env.OpenDataFile(path);
    });
}

}  // namespace

int CQVMain::OnFileNew(qv::MessageTarget*) {
    return ReplaceWithChosenFile(*this, true);
}

int CQVMain::OnFileOpen(qv::MessageTarget*) {
    return ReplaceWithChosenFile(*this, false);
}

int CQVMain::OnFileSaveAs(qv::MessageTarget*) {
    std::string path;
    if (!GetMainWindowServices().BrowseDataFile(true, path) || path.empty())
        return 0;
    return GetEngineEnvironment().SaveDataFileAs(path);
}

int CQVMain::RestoreBackUp(const std::string& backupPath) {
    if (!CUserFile::LooksLikeDataFile(backupPath))
        return -1;
    EngineEnvironment& env = GetEngineEnvironment();
    static const CQVArray kNoAuctions;
    const CQVArray* current = env.CurrentAuctions();
    int result = 0;
    const int replaced = ReplaceDataFile(current ? *current : kNoAuctions, [&env, &backupPath, &result] {
        result = env.RestoreBackUp(backupPath) + 1;
        return result;
    });
    return replaced == 0 ? 0 : result;
}

int CQVMain::RetiredCount() {
    return retired_.GetSize();
}

void CQVMain::QueueEngineRequest(int type, void* object, int priority, qv::MessageTarget* window,
                                 int message) {
    queue_.AddRequest(SOURCE_ENGINE, type, object, window, priority, -1, nullptr, message, 0, 0, true, 0, 0);
}

void CQVMain::BeginCycles() {
    EngineEnvironment& env = GetEngineEnvironment();
    CTime now = Now();
    m_ = CycleMemory();
    m_.lastClockTry = AuctionNullTime();
    m_.lastSignInCheck = m_.lastWakeCheck = m_.lastSaveCheck = m_.lastWebSyncCheck = m_.lastTempSweep =
        m_.lastBackup = now;
    m_.engineStart = now;
    m_.rememberedShutDown = GetShutDownWhenBidsEnd();
    m_.state.mainWnd = mainWnd_;
    m_.state.grid = grid_;
    env.RecordEngineStart(now);
    QueueEngineRequest(GET_CURRENCY_RATES, nullptr, PRIORITY_SAVE);
    passesComing_ = true;
}

void CQVMain::LogicalFunction() {
    BeginCycles();
    // The first pass runs at once, so the first eBay clock read is queued
    // without waiting out a sleep.
    if (!ExitSet() && RunPass()) {
        while (Cycle()) {
        }
    }
    cycleBusy_ = 0;
    passesComing_ = false;
    engineRunning_ = false;
    engineFinished_.Set();
}

bool CQVMain::Cycle() {
    cycleBusy_ = 0;
    if (SleepUntilExitOrWake(wake_, 1000))
        return false;
    return RunPass();
}

void CQVMain::OnClockRead() {
    if (awaitingClock_ && GetEngineEnvironment().HasSyncTime())
        wake_.Set();
}

bool CQVMain::RunPass() {
    EngineEnvironment& env = GetEngineEnvironment();
    if (!engineEnabled_)
        return !ExitSet();
    // What the user or an import changed is saved within two seconds, eBay's
    // clock read or not: a crash loses no added auction and no bid.
    if (const int asked = saveRequested_.exchange(0); asked != 0) {
        SaveQVFile(nullptr, 0, (asked & 2) != 0, 1, nullptr);
        env.TakeDueChangesSave();  // written with this save
    } else if (env.TakeDueChangesSave()) {
        SaveQVFile(nullptr, 0, false, 1, nullptr);
    }
    if (rescan_)
        m_.lastClockTry = AuctionNullTime();

    CTime now = Now();
    // A clock started from an answer's Date header is asked for as one never
    // read, while the passes run every second.
    const bool provisional = env.IsClockProvisional();
    if (!env.IsClockSynchronised() || provisional) {
        if (!provisional && now - m_.lastClockTry < 45)
            return !ExitSet();
        m_.lastClockTry = now;
        if (now - env.LastClockRequest() > 300) {
            bool stamped = false;
            {
                ScopedGlobalLock items(LOCK_ITEMS);
                if (items)
                    env.StampClockRequest(now), stamped = true;
            }
            if (stamped)
                QueueEngineRequest(GET_DATETIME, env.EbayTimeObject(), PRIORITY_CLOCK);
        }
    }
    if (ExitSet())
        return false;
    if (!env.HasSyncTime()) {
        awaitingClock_ = true;
        // Looked at again: a read that ended just before the flag was set woke nobody.
        if (!env.HasSyncTime())
            return !ExitSet();
    }
    if (awaitingClock_.exchange(false))
        wake_.Reset();

    int shutDown = GetShutDownWhenBidsEnd();
    if (shutDown != m_.rememberedShutDown) {
        m_.rememberedShutDown = shutDown;
        m_.shutDownNoticePosted = false;
    }
    m_.state.cycleCount = ++cycleCount_;
    cycleBusy_ = 1;

    SignInChecks(now);
    if (!m_.firstCycleDone) {
        m_.firstCycleDone = true;
        // The checks just queued count as well: a check no worker has taken yet
        // is not in progress, but the parked requests must wait for it too.
        while (queue_.CountInProgressOrSignInWaiting() > 0) {
            if (SleepUntilExit(1000))
                return false;
        }
        queue_.OnUserLogins();
        ScopedGlobalLock lists(LOCK_LISTS);
        if (lists)
            env.SaveCurrencyRates();
    }
    if (!m_.startActionsDone) {
        m_.startActionsDone = true;
        if (env.RefreshItemsOnStart())
            env.RefreshAllOnStart(SOURCE_REFRESH_ON_START);
        if (env.RandomizeRefreshTime())
            env.RescheduleAllRefreshes();
    }

    EngineCycleState& state = m_.state;
    state.ebayNow = env.EbayNow();
    state.localNow = Now();
    state.rescan = rescan_;
    state.secondsToNextBid = kNoSnipeSeconds;
    state.activeSnipes = 0;
    env.RunScan(state);
    if (env.IsClockSynchronised())
        rescan_ = 0;
    if (env.NeedResync(state.secondsToNextBid))
        QueueEngineRequest(GET_DATETIME, env.EbayTimeObject(), PRIORITY_CLOCK);
    QueueClockProbe(state.secondsToNextBid);

    Housekeeping(state);
    cycleBusy_ = 0;
    return !ExitSet();
}

void CQVMain::QueueClockProbe(int64_t secondsToNextBid) {
    // One probe at a time: the next one is placed by what this one read.
    if (queue_.CountOfType(EBAY_TIME_PROBE) > 0)
        return;
    EngineEnvironment& env = GetEngineEnvironment();
    uint64_t tick = 0;
    if (env.TakeClockProbeTick(secondsToNextBid, tick))
        queue_.AddRequest(SOURCE_ENGINE, EBAY_TIME_PROBE, env.EbayTimeObject(), nullptr, PRIORITY_CLOCK, -1,
                          nullptr, 0, 0, 0, true, 0, REQOPT_QUEUE_DIRECT, tick);
}

void CQVMain::SignInChecks(CTime now) {
    EngineEnvironment& env = GetEngineEnvironment();
    bool first = !m_.firstCycleDone;
    if (!first) {
        if ((now - m_.lastSignInCheck) / 60 <= 1440 || !mainWnd_)
            return;
        qv::LRESULT lastInput = 0;
        if (!mainWnd_->SendMessage(MSG_ENGINE_NOTIFY, EN_GET_LAST_INPUT_TICK, 0, kUiSendTimeoutMs,
                                   &lastInput))
            return;
        if (TickDiff(static_cast<uint32_t>(lastInput), GetTickCount()) >= 300000)
            return;
    }
    m_.lastSignInCheck = now;
    for (void* record : env.SignInCheckObjects(first)) {
        // The queue lock is held until the request is looked at: a worker may
        // otherwise finish and free it first.
        bool taken = false;
        {
            ScopedGlobalLock queueLock(LOCK_QUEUE);
            if (queueLock) {
                CRequest* made =
                    queue_.AddRequest(SOURCE_ENGINE, EBAY_SIGN_IN_TEST, record, grid_, PRIORITY_SIGNIN_CHECK,
                                      -1, nullptr, UIK_SIGNIN_CHECKED, 0, 0, true, 0, 0);
                taken = made && made->object == record;
            }
        }
        // A record no request took would otherwise be lost.
        if (!taken)
            env.DeleteSignInRecord(record);
    }
}

void CQVMain::ScheduledImports(int64_t minutes, CTime localNow) {
    if (minutes <= kImportGate && m_.firstImportPassDone)
        return;
    EngineEnvironment& env = GetEngineEnvironment();
    for (const ScheduledImportView& schedule : env.ScheduledImports()) {
        if (schedule.timeHour == 0 && schedule.timeMinute == 0)
            continue;
        int64_t period = int64_t{schedule.timeHour} * 3600 + int64_t{schedule.timeMinute} * 60;
        bool due = localNow - schedule.lastRun >= period;
        if (due || (!m_.firstImportPassDone && schedule.importOnStart)) {
            AutoImport(schedule.job, SOURCE_ENGINE);
            if (m_.firstImportPassDone)
                break;
        }
    }
    m_.firstImportPassDone = true;
}

void CQVMain::Housekeeping(const EngineCycleState& state) {
    EngineEnvironment& env = GetEngineEnvironment();
    const int64_t minutes = state.secondsToNextBid / 60;
    const CTime now = Now();
    const CTime localNow = state.localNow;

    if (retireTime_ != AuctionNullTime() && retired_.GetSize() > 0 && now - retireTime_ >= 300) {
        retired_.Clear();
        retireTime_ = AuctionNullTime();
    }
    if (env.SecondsSinceLastSave() > 600)
        SaveQVFile(nullptr, 0, false, 1, nullptr);
    ScheduledImports(minutes, localNow);

    if (!m_.shutDownNoticePosted && state.activeSnipes == 0 && m_.rememberedShutDown) {
        m_.shutDownNoticePosted = true;
        PostStrMessage(mainWnd_, UIK_AUTO_SHUTDOWN, nullptr, 1);
    }

    if (cycleCount_ > 100000) {
        cycleCount_ = 0;
    } else if (cycleCount_ >= 100 && env.ListStable()) {
        bool sweep = minutes > kSweepGate;
        bool old = env.AutoDelete() && minutes > kSaveListsGate;
        if (sweep || old)
            env.DeletionSweeps(sweep, old);
    }

    if (state.secondsToNextBid > kMemoryReturnGateSeconds && now - m_.lastMemoryReturn >= kMemoryReturnSeconds) {
        m_.lastMemoryReturn = now;
        env.ReturnFreeMemory();
    }

    if (now - m_.lastWakeCheck > 600) {
        m_.lastWakeCheck = now;
        PostStrMessage(mainWnd_, UIK_CHECK_WAKE, nullptr, 1);
    }
    if (minutes > kSaveListsGate && now - m_.lastSaveCheck > 120) {
        m_.lastSaveCheck = now;
        if (GetListsChanged())
            QueueEngineRequest(SAVE_FAVORITES, nullptr, PRIORITY_SAVE);
        if (GetSettingsChanged())
            QueueEngineRequest(SAVE_SETTINGS, nullptr, PRIORITY_SAVE);
    }

    int updateDays = env.AutoUpdateDays();
    if (updateDays != 0 && queue_.CountWaiting() == 0) {
        SystemTime local;
        localNow.GetLocal(local);
        if ((localNow - m_.engineStart) / 86400 >= updateDays && local.hour != m_.lastUpdateHour &&
            minutes > kUpdateBackupGate) {
            m_.lastUpdateHour = local.hour;
            if (mainWnd_)
                mainWnd_->PostMessage(MSG_ENGINE_NOTIFY, EN_CHECK_UPDATE, 0);
        }
    }
    if (env.AutoWebSync() && now - m_.lastWebSyncCheck > 300) {
        m_.lastWebSyncCheck = now;
        if (GetDialogServices().CountPendingBidAuctions() != 0 && mainWnd_)
            mainWnd_->PostMessage(MSG_ENGINE_NOTIFY, EN_WEB_SYNC, 0);
    }
    if (minutes > kTempFileGate && queue_.CountWaiting() == 0 && (now - m_.lastTempSweep) / 60 >= 1440) {
        m_.lastTempSweep = now;
        RequestLogEntry entry;
        entry.kind = 16;
        entry.icon = 65;
        entry.flags = 32;
        entry.text = "Delete old template files";
        env.AddLogItem(entry);
        env.DeleteOldTempFile();
    }
    if ((localNow - m_.lastBackup) / 3600 >= 24 && queue_.CountWaiting() == 0 &&
        minutes > kUpdateBackupGate) {
        env.MakeBackUp();
        m_.lastBackup = localNow;
    }
}

char* CQVMain::GetClockStatusText(char* out, int outLen) {
    if (!out || outLen <= 0)
        return out;
    std::string text;
    const CEbayTime* clock = GetEbayTimePtr();
    if (clock && EbayIsTimeSet(clock->Get().ebay)) {
        CTime now;
        clock->GetUserZoneNow(now);
        char formatted[64];
        FormatDateTimeText(&now, true, formatted, sizeof formatted, nullptr);
        text = formatted;
    }
    if (text.empty())
        text = "Unable to synchronize clock ";
    const size_t n = FittedTextLength(text, static_cast<size_t>(outLen - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

bool SynchronizeClockNow(qv::MessageTarget*, int, int* outSeconds, int* outMs) {
    CEbayTime& clock = TheEbayTime();
    int duration = 0;
    RunExecCommand(0, GET_DATETIME, &clock, 0, 0, &duration);
    if (outMs)
        *outMs = duration;
    const CEbayTime::Fields f = clock.Get();
    if (outSeconds)
        *outSeconds = f.lastDiff;
    return EbayIsTimeSet(f.ebay);
}
