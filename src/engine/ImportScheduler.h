#pragma once
// Runs the scheduled imports the engine cycle finds due, one at a time, on a
// thread of its own so the engine keeps scanning the auctions while the pages
// load. A run works on a copy of the schedule entry, so the user may edit or
// delete the entry meanwhile.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ImportRecords.h"
#include "engine/ImportRun.h"

class CGlobals;

class ImportScheduler {
public:
    // The run itself (RunImport unless a test sets another) and what follows
    // it (the scheduled-import alert).
    using Run = std::function<void(CImportItems& job)>;
    using Done = std::function<void(CImportItems& job)>;

    ImportScheduler();
    ~ImportScheduler();
    ImportScheduler(const ImportScheduler&) = delete;
    ImportScheduler& operator=(const ImportScheduler&) = delete;

    void SetRun(Run run) { run_ = std::move(run); }
    void SetDone(Done done) { done_ = std::move(done); }

    // Starts a run of the schedule entry (a job of the schedule list) unless
    // one is running: the entry's last-run time becomes now, the copy runs
    // without messages and with the source. False when busy.
    bool Start(CImportItems& schedule, int source, qv::MessageTarget* mainWnd);
    bool Busy() const;
    // Waits until no run is going on, at most ms; true when idle.
    bool WaitIdle(int64_t ms);
    // Cancels a running import and waits for it within graceMs; true when none
    // runs. A run that has not noticed the cancel by then is left running, and
    // a later Stop waits for it again: what it reaches (the auctions, the
    // alerts, the logs) must stay until then.
    bool Stop(int64_t graceMs);
    // The last status text of the current or last run.
    std::string StatusText() const;

private:
    // Shared with the run's thread, which may outlive the scheduler at exit.
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        bool busy = false;
        std::shared_ptr<ImportStatusText> status;
    };
    Run run_;
    Done done_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};
