/*
 * Follows systemd-logind over the system bus on a thread of its own. Start creates an eventfd and
 * launches Run, which subscribes to PrepareForSleep, asks for a delay lock, and then alternates
 * sd_bus_process with a poll on the bus and the eventfd. Replies and signals arrive as static
 * callbacks on that thread. They update delay_, requesting_ and sleeping_ under mutex_, which
 * ReadyForSleep, HoldingDelay and Stop also take from other threads. Stop writes to the eventfd to
 * break the poll, joins the thread and closes any lock still held.
 */
#include "platform/SleepWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/LogindInhibit.h"

namespace qv {

namespace {

constexpr const char kLogind[] = "org.freedesktop.login1";
constexpr const char kLogindPath[] = "/org/freedesktop/login1";
constexpr const char kManager[] = "org.freedesktop.login1.Manager";
constexpr const char kDelayWhy[] = "Arms the wake timer for the next bid";

uint64_t MonotonicUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// poll's time-out for sd-bus's next deadline (an absolute monotonic time, or
// UINT64_MAX for none).
int PollTimeoutMs(uint64_t deadlineUsec) {
    if (deadlineUsec == UINT64_MAX)
        return -1;
    const uint64_t now = MonotonicUsec();
    if (deadlineUsec <= now)
        return 0;
    // Rounds up so that poll never wakes before the deadline: a deadline 1500 µs away gives (1500
    // + 999) / 1000 = 2 ms. The wait is capped at 60 s.
    const uint64_t ms = (deadlineUsec - now + 999) / 1000;
    return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

std::string ErrorText(const sd_bus_error* error, int r) {
    if (error && sd_bus_error_is_set(error))
        return std::string(error->name) + ": " + (error->message ? error->message : "");
    return std::strerror(r < 0 ? -r : r);
}

class LogindSleepWatch final : public SleepWatch {
public:
    explicit LogindSleepWatch(uint64_t callTimeoutUsec) : callTimeoutUsec_(callTimeoutUsec) {}
    ~LogindSleepWatch() override { Stop(); }

    bool Start(SleepWatchHandlers handlers) override {
        // A second Start while running keeps the first handlers and reports success.
        if (thread_.joinable())
            return true;
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            return false;
        handlers_ = std::move(handlers);
        stop_ = false;
        thread_ = std::thread(&LogindSleepWatch::Run, this);
        return true;
    }

    void ReadyForSleep() override {
        std::lock_guard lock(mutex_);
        // Outside a sleep the lock is kept, so an early call cannot give it up before logind
        // announces the sleep.
        if (sleeping_)
            CloseDelayLocked();
    }

    bool HoldingDelay() const override {
        std::lock_guard lock(mutex_);
        return delay_ >= 0;
    }

    void Stop() override {
        if (thread_.joinable()) {
            // Set before the eventfd write, so the loop sees it as soon as poll returns.
            stop_ = true;
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (wake_ >= 0)
            ::close(wake_);
        wake_ = -1;
        std::lock_guard lock(mutex_);
        // Taken after the join, so no callback can store a new descriptor after this close.
        CloseDelayLocked();
    }

private:
    void Run() {
        sd_bus* bus = nullptr;
        int r = sd_bus_open_system(&bus);
        if (r < 0) {
            Problem(std::string("no system bus: ") + std::strerror(-r));
            return;
        }
        sd_bus_set_method_call_timeout(bus, callTimeoutUsec_);
        r = sd_bus_match_signal_async(bus, nullptr, kLogind, kLogindPath, kManager, "PrepareForSleep",
                                      &LogindSleepWatch::OnPrepareForSleep, &LogindSleepWatch::OnMatchAdded,
                                      this);
        // When the match cannot be added, r stays negative and the loop below never runs, so the
        // thread ends after reporting.
        if (r < 0)
            Problem(std::string("the login manager's sleep notice cannot be followed: ") + std::strerror(-r));
        else
            RequestDelay(bus);
        while (!stop_ && r >= 0) {
            // Drains every queued message before sleeping; sd_bus_process returns 0 once nothing
            // is left to do.
            while ((r = sd_bus_process(bus, nullptr)) > 0 && !stop_) {
            }
            if (r < 0) {
                Problem(std::string("the connection to the login manager ended: ") + std::strerror(-r));
                break;
            }
            uint64_t deadline = UINT64_MAX;
            sd_bus_get_timeout(bus, &deadline);
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                             {wake_, POLLIN, 0}};
            // EINTR only restarts the loop; any other poll failure ends the thread.
            if (::poll(fds, 2, PollTimeoutMs(deadline)) < 0 && errno != EINTR) {
                Problem(std::string("waiting for the login manager failed: ") + std::strerror(errno));
                break;
            }
        }
        // Closed without flushing: nothing still queued is worth waiting for.
        sd_bus_close_unref(bus);
    }

    // Asks for the delay lock unless it is held or asked for already.
    void RequestDelay(sd_bus* bus) {
        {
            std::lock_guard lock(mutex_);
            // requesting_ keeps a second request from going out while one is still unanswered, for
            // example when a resume comes before the first reply.
            if (delay_ >= 0 || requesting_)
                return;
            requesting_ = true;
        }
        sd_bus_message* call = nullptr;
        int r = NewLogindInhibitCall(bus, &call, "sleep", kDelayWhy, "delay");
        if (r >= 0)
            r = sd_bus_call_async(bus, nullptr, call, &LogindSleepWatch::OnDelayReply, this, callTimeoutUsec_);
        sd_bus_message_unref(call);
        if (r >= 0)
            return;
        {
            std::lock_guard lock(mutex_);
            requesting_ = false;
        }
        // Reported after mutex_ is released, because the problem handler may call HoldingDelay or
        // ReadyForSleep, which lock the same mutex.
        Problem(std::string("the delay lock cannot be asked for: ") + std::strerror(-r));
    }

    static int OnMatchAdded(sd_bus_message* m, void* self, sd_bus_error*) {
        const sd_bus_error* error = sd_bus_message_get_error(m);
        if (error)
            static_cast<LogindSleepWatch*>(self)->Problem("the login manager's sleep notice cannot be followed: " +
                                                          ErrorText(error, 0));
        return 0;
    }

    static int OnDelayReply(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<LogindSleepWatch*>(data);
        int fd = -1;
        const sd_bus_error* error = sd_bus_message_get_error(m);
        // An error reply is mapped to -EIO so that ErrorText prints the bus error rather than a
        // plain errno text.
        const int r = error ? -EIO : sd_bus_message_read(m, "h", &fd);
        std::string problem;
        {
            std::lock_guard lock(self->mutex_);
            self->requesting_ = false;
            if (r < 0) {
                // Built under the lock but reported after it, for the same reason as in
                // RequestDelay.
                problem = "the login manager refused the delay lock: " + ErrorText(error, r);
            } else if (!self->sleeping_) {
                // The descriptor belongs to the reply: keep a copy of our own.
                self->delay_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
                if (self->delay_ < 0)
                    problem = std::string("the delay lock could not be kept: ") + std::strerror(errno);
            }
        }
        if (!problem.empty())
            self->Problem(problem);
        return 0;
    }

    static int OnPrepareForSleep(sd_bus_message* m, void* data, sd_bus_error*) {
        auto* self = static_cast<LogindSleepWatch*>(data);
        int suspending = 0;
        if (sd_bus_message_read(m, "b", &suspending) < 0)
            return 0;
        {
            std::lock_guard lock(self->mutex_);
            // Set before the handler runs, so a ReadyForSleep called from the handler finds
            // sleeping_ true and gives the lock back.
            self->sleeping_ = suspending != 0;
        }
        // After a resume the lock is asked for again, and the handler hears of the wake only after
        // that request has been sent.
        if (!suspending)
            self->RequestDelay(sd_bus_message_get_bus(m));
        if (self->handlers_.prepareForSleep)
            self->handlers_.prepareForSleep(suspending != 0);
        return 0;
    }

    void Problem(const std::string& why) {
        if (handlers_.problem)
            handlers_.problem(why);
    }

    // The caller holds mutex_; delay_ is always -1 afterwards.
    void CloseDelayLocked() {
        if (delay_ >= 0)
            ::close(delay_);
        delay_ = -1;
    }

    const uint64_t callTimeoutUsec_;
    SleepWatchHandlers handlers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int wake_ = -1;
    mutable std::mutex mutex_;
    int delay_ = -1;
    bool requesting_ = false;
    bool sleeping_ = false;
};

}  // namespace

std::unique_ptr<SleepWatch> MakeLogindSleepWatch(uint64_t callTimeoutUsec) {
    return std::make_unique<LogindSleepWatch>(callTimeoutUsec);
}

}  // namespace qv
