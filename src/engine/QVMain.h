#pragma once
// The engine controller: starts and stops the engine thread, the workers and
// the alert thread, and runs the engine thread's one-second cycle (eBay clock,
// sign-in checks, the auction scan, housekeeping gated by the minutes to the
// next bid moment). The engine thread never does network work itself: it
// queues requests and posts notifications.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/QVArray.h"
#include "core/Time.h"
#include "engine/EngineEnvironment.h"
#include "platform/MessageTarget.h"
#include "platform/Sync.h"

class CManagerQueue;
class CManagerThread;

// Grace times of QVStop: the engine thread gets 500 ms plus up to 500 ms more.
constexpr int64_t kEngineStopGraceMs = 1000;
// How long QVStop waits for a scheduled import it cancelled (WaitStopped waits
// for it again, with the other threads).
constexpr int64_t kImportStopGraceMs = 500;
// Seconds until the next bid moment when there is no snipe.
constexpr int64_t kNoSnipeSeconds = 21600000;

// QVInit's answer when the data folder is not the user's alone (see StartProblem).
constexpr int kDataFolderRefused = 7902;

class CQVMain {
public:
    CQVMain(CManagerQueue& queue, CManagerThread& threads);
    ~CQVMain();
    CQVMain(const CQVMain&) = delete;
    CQVMain& operator=(const CQVMain&) = delete;

    // 0, or kDataFolderRefused (nothing is started; StartProblem says why).
    int QVInit(qv::MessageTarget* mainWnd, qv::MessageTarget* logPane, qv::MessageTarget* grid);
    const std::string& StartProblem() const { return startProblem_; }
    // Starts the engine thread, the workers and the alert thread; 211 when a thread cannot be made.
    int Start();
    // Sets the exit event, cancels a scheduled import, and waits for every
    // engine thread within its grace time.
    void QVStop();
    // After QVStop: waits up to ms in all for the engine thread, the workers,
    // the scheduled import and the alert thread that were still running when
    // their grace time ended. True when none runs any more; until then the
    // queue, the auctions, the alerts, the logs and the environment they use
    // must stay.
    bool WaitStopped(int64_t ms);
    int QVExit();
    // Pauses the engine and waits (tries + 1 times 500 ms) for the cycle to go idle;
    // a window thread answers the sends to its windows meanwhile (WaitServingSends).
    // True: paused and idle; the caller sets the engine going again with ResumeEngine.
    bool WaitEngineIdle(int tries);
    void ResumeEngine() { engineEnabled_ = 1; }
    int SaveQVFile(qv::MessageTarget* window, int makeBackup, bool saveSettings, int force,
                   const char* caller);
    // Saves the data file (and the settings) on the engine's thread at its next
    // pass, within a second, so that a window never waits for the disk; saved
    // at once when the engine is not running.
    void SaveSoon(bool saveSettings, const char* caller);
    int AutoImport(void* job, int source);
    // Adding auctions from the windows and the imports (AddAuctions.cpp).
    int AddAuctions(int source, qv::MessageTarget* window, const CQVArray& list, const char* accountName,
                    bool reportDuplicate, bool selectDuplicate);
    int AddAuctionFromText(const std::string& text, int site, int group, qv::MessageTarget* window,
                           bool reportDuplicate, bool selectDuplicate);
    int AddImportedAuctions(int source, qv::MessageTarget* window, CQVArray& list, const std::string& text,
                            int flags, CQVArray* out);
    // The computer's clock was changed: forget eBay's clock until it is read again.
    void OnSystemTimeChange();
    // The status bar's clock: eBay's time now in the user's zone and date
    // format, or "Unable to synchronize clock " while eBay's time is not
    // known; copied into out (at most outLen - 1 bytes). Returns out.
    static char* GetClockStatusText(char* out, int outLen);
    // File New / File Open after the user chose the path: retires the current
    // auctions (deleted 300 s later) and replaces the data file.
    int ReplaceDataFile(const CQVArray& currentAuctions, const std::function<int()>& replace);
    // The File menu's New, Open and Save As: the user chooses the path (0 when
    // cancelled or when the engine would not pause); the data file's result.
    int OnFileNew(qv::MessageTarget* window);
    int OnFileOpen(qv::MessageTarget* window);
    int OnFileSaveAs(qv::MessageTarget* window);
    // Restore from a backup: the current auctions are retired and the
    // backup's loaded in their place; the data file keeps its path. -1 (and
    // nothing changes) when the backup is not a data file, 0 when the engine
    // would not pause, else the data file's result + 1.
    int RestoreBackUp(const std::string& backupPath);

    bool IsEngineThreadRunning() const { return engineRunning_.load(); }
    bool IsCycleBusy() const { return cycleBusy_.load() != 0; }
    int CycleCount() const { return cycleCount_.load(); }
    int RetiredCount();

    // The engine thread's steps, also driven directly by benchmarks: the state
    // at thread start, then one pass of the cycle (false when the exit event
    // is set). The thread runs its first pass at once and every later one
    // after a one-second sleep.
    void BeginCycles();
    bool RunPass();
    // A worker finished reading eBay's time: while the cycle waits for that
    // time, the engine thread leaves its sleep and runs its pass now.
    void OnClockRead();

private:
    std::string startProblem_;
    void LogicalFunction();
    bool Cycle();
    void QueueEngineRequest(int type, void* object, int priority, qv::MessageTarget* window = nullptr,
                            int message = 5);
    void SignInChecks(CTime now);
    // Queues a probe of eBay's clock when a bid is near and the clock is not yet sharp.
    void QueueClockProbe(int64_t secondsToNextBid);
    void Housekeeping(const EngineCycleState& state);
    void ScheduledImports(int64_t minutes, CTime localNow);

    CManagerQueue& queue_;
    CManagerThread& threads_;
    qv::MessageTarget* mainWnd_ = nullptr;
    qv::MessageTarget* logPane_ = nullptr;
    qv::MessageTarget* grid_ = nullptr;
    CQVArray retired_{true};
    CTime retireTime_;
    std::atomic<int> engineEnabled_{1};
    std::atomic<int> cycleBusy_{0};
    std::atomic<int> rescan_{0};
    std::atomic<bool> engineRunning_{false};
    std::atomic<int> cycleCount_{0};
    // Set while passes are skipped for want of eBay's time; the wake event then
    // cuts the engine thread's sleep short once a clock read brings it.
    std::atomic<bool> awaitingClock_{false};
    // Saves asked for by SaveSoon: 1 the data file, 2 the settings as well.
    std::atomic<int> saveRequested_{0};
    // True from the first pass's set-up until the engine stops: passes come.
    std::atomic<bool> passesComing_{false};
    qv::Event wake_{false, false};
    std::thread engineThread_;
    qv::Event engineFinished_{true, false};

    // The engine thread's own state.
    struct CycleMemory {
        bool firstCycleDone = false;
        bool startActionsDone = false;
        bool firstImportPassDone = false;
        bool shutDownNoticePosted = false;
        int rememberedShutDown = 0;
        CTime lastClockTry, lastSignInCheck, lastWakeCheck, lastSaveCheck, lastWebSyncCheck, lastTempSweep,
            lastBackup, lastMemoryReturn, engineStart;
        int lastUpdateHour = 0;
        EngineCycleState state;
    } m_;
};

// The clock command: reads eBay's time at once on a temporary executor (and
// sets the computer's clock when that is wanted); outMs receives the
// request's duration and outSeconds the clock difference measured. True when
// eBay's time is known afterwards.
bool SynchronizeClockNow(qv::MessageTarget* window, int arg, int* outSeconds, int* outMs);

// The program's controller (set by whoever builds the global objects).
CQVMain* GetQVMain();
void SetQVMain(CQVMain* main);
