#include "platform/WakeAlarm.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

class TimerFdWakeAlarm final : public WakeAlarm {
public:
    TimerFdWakeAlarm() : interrupt_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TimerFdWakeAlarm() override {
        Close();
        if (interrupt_ >= 0)
            ::close(interrupt_);
    }

    bool Open() override {
        if (timer_ >= 0)
            return true;
        timer_ = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
        return timer_ >= 0;
    }

    bool Set(int64_t utcSeconds) override {
        if (timer_ < 0)
            return false;
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(utcSeconds);
        // A zero value would disarm: a due time at the epoch fires at once instead.
        if (spec.it_value.tv_sec <= 0)
            spec.it_value.tv_nsec = 1;
        return timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
    }

    bool Cancel() override {
        if (timer_ < 0)
            return false;
        itimerspec spec{};
        return timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
    }

    WakeWait Wait() override {
        if (timer_ < 0 || interrupt_ < 0)
            return WakeWait::Failed;
        pollfd fds[2] = {{timer_, POLLIN, 0}, {interrupt_, POLLIN, 0}};
        for (;;) {
            // Wakes every minute to stay responsive whatever happens to the descriptors.
            int n = poll(fds, 2, 60 * 1000);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return WakeWait::Failed;
            if (fds[1].revents & POLLIN)
                return WakeWait::Interrupted;
            if (fds[0].revents & POLLIN) {
                uint64_t expirations = 0;
                if (read(timer_, &expirations, sizeof expirations) == sizeof expirations)
                    return WakeWait::Fired;
                if (errno == EAGAIN)
                    continue;  // a set time moved before it was read
                return WakeWait::Failed;
            }
            if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLHUP | POLLNVAL))
                return WakeWait::Failed;
        }
    }

    void Interrupt() override {
        if (interrupt_ < 0)
            return;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(interrupt_, &one, sizeof one);
    }

    void ClearInterrupt() override {
        if (interrupt_ < 0)
            return;
        uint64_t value = 0;
        [[maybe_unused]] ssize_t got = read(interrupt_, &value, sizeof value);
    }

    void Close() override {
        if (timer_ >= 0)
            ::close(timer_);
        timer_ = -1;
    }

private:
    int timer_ = -1;
    int interrupt_ = -1;
};

}  // namespace

std::unique_ptr<WakeAlarm> MakeSystemWakeAlarm() {
    return std::make_unique<TimerFdWakeAlarm>();
}

}  // namespace qv
