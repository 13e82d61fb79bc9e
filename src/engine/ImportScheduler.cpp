// The scheduled imports' own thread.
#include "engine/ImportScheduler.h"

#include <chrono>

#include "core/Syncronize.h"

// The default run calls RunImport and ignores its result; SetRun replaces it before a Start.
ImportScheduler::ImportScheduler() : run_([](CImportItems& job) { RunImport(job); }) {}

ImportScheduler::~ImportScheduler() {
    // A run still going now is left to the process exit: its own state is
    // shared with it, and the program waited for it before the objects it
    // reaches could go.
    if (!Stop(5000))
        thread_.detach();
}

bool ImportScheduler::Start(CImportItems& schedule, int source, qv::MessageTarget* mainWnd) {
    std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->busy)
            return false;
    }
    // The previous run has already cleared busy, but its thread may still be joinable, and
    // assigning a new std::thread over a joinable one would call std::terminate.
    if (thread_.joinable())
        thread_.join();
    auto job = std::make_shared<CImportItems>();
    {
        // The entry is stamped and copied under the lists lock, so the copy matches what the list
        // holds at this moment and the run reads only the copy.
        ScopedGlobalLock lists(LOCK_LISTS);
        schedule.lastRun = CTime::GetCurrentTime();
        job->CopyFrom(schedule);
    }
    job->message = 0;
    job->parentWindow = mainWnd;
    job->source = source;
    job->sheduled = 1;
    auto status = std::make_shared<ImportStatusText>();
    job->progress = status.get();
    {
        std::lock_guard lock(state->mutex);
        state->busy = true;
        state->status = status;
    }
    // The thread keeps its own copies of the state, job, status, run and done, so it can outlive
    // the scheduler, and later SetRun or SetDone calls do not reach this run.
    thread_ = std::thread([state, job, status, run = run_, done = done_] {
        run(*job);
        if (done)
            done(*job);
        // Busy clears only after done has run, so WaitIdle returns after the alert has been
        // raised.
        std::lock_guard lock(state->mutex);
        state->busy = false;
        state->idle.notify_all();
    });
    return true;
}

bool ImportScheduler::Busy() const {
    std::lock_guard lock(state_->mutex);
    return state_->busy;
}

std::string ImportScheduler::StatusText() const {
    std::lock_guard lock(state_->mutex);
    return state_->status ? state_->status->Text() : std::string();
}

bool ImportScheduler::WaitIdle(int64_t ms) {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !state_->busy; });
}

bool ImportScheduler::Stop(int64_t graceMs) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->busy && state_->status)
            state_->status->Cancel();
    }
    if (!WaitIdle(graceMs))
        return false;
    if (thread_.joinable())
        thread_.join();
    return true;
}
