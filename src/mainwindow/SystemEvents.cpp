/*
 * Turns process signals and wall-clock changes into Qt signals on the event loop.
 * SessionEndSignals sends SIGTERM and SIGHUP through a pipe that the whole process shares; a
 * socket notifier drains it and emits endRequested. ClockStepWatch keeps a timerfd that never
 * expires by itself, so it becomes readable only when the clock is set; it then re-arms and emits
 * clockStepped. StartShutdownWatchdog runs its action on a detached thread after a delay.
 */
#include "mainwindow/SystemEvents.h"

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <limits>

namespace {

// The pipe belongs to the process and is created at most once. Every SessionEndSignals shares it,
// because the signal handler can reach only global state.
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work is done here: one byte holding the signal number is written, and
// errno is put back for the interrupted code. The pipe is non-blocking, so a full pipe drops the
// byte instead of stalling the handler.
void OnSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEndSignals::SessionEndSignals(QObject* parent) : QObject(parent) {}

SessionEndSignals::~SessionEndSignals() {
    // The handlers are reset to their defaults only when Install got as far as creating the
    // notifier.
    if (notifier_) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
}

bool SessionEndSignals::Install() {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that a signal interrupts carry on, instead of failing with
    // EINTR elsewhere in the program.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGHUP, &action, nullptr) != 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) emit endRequested(byte);
    });
    return true;
}

ClockStepWatch::ClockStepWatch(QObject* parent) : QObject(parent) {}

ClockStepWatch::~ClockStepWatch() {
    // The notifier is removed before the descriptor is closed, so it never watches a closed
    // descriptor.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

bool ClockStepWatch::Start() {
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0 || !Arm())
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    return true;
}

bool ClockStepWatch::Arm() {
    // An expiry that never comes: only a clock change wakes the descriptor.
    itimerspec spec{};
    // The absolute expiry lies so far ahead that it never fires. TFD_TIMER_CANCEL_ON_SET makes any
    // set of the real-time clock cancel the timer.
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void ClockStepWatch::OnReadable() {
    uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    // A read that fails with ECANCELED means the clock was set. The timer must be armed again to
    // catch the next change, and any other result is ignored.
    if (n < 0 && errno == ECANCELED) {
        Arm();
        emit clockStepped();
    }
}

// The action runs on the detached thread, not on the GUI thread, so it must not touch widgets.
void StartShutdownWatchdog(int ms, std::function<void()> action) {
    std::thread([ms, action = std::move(action)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        action();
    }).detach();
}
