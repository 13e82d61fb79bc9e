#pragma once
// Helpers for the window tests: one QApplication for the test program (offscreen
// unless a display is set) and screenshots into the build folder's screens/.
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <string>

class QWidget;

// Waits, handling events, until the condition holds, at most ms; otherwise
// fails the running gtest case. (Qt's QTRY_* macros only return from the
// function on a time-out, which gtest counts as a pass.) Needs <QTest> and
// <gtest/gtest.h>.
#define QV_WAIT_UNTIL(condition, ms)                                  \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) \
        << "waited " << (ms) << " ms for: " #condition

namespace qv::test {

// Creates the program's QApplication on first use; it lives until the process ends.
void EnsureQApplication();

// Saves widget.grab() as <build>/screens/<name>.png and returns the path written
// (empty when the picture could not be saved).
std::string SaveScreenshot(QWidget& widget, const std::string& name);

// A timer on the window thread, every periodMs while this object lives: how
// much later than due it fired at worst tells how long the thread was kept
// from its events.
class WindowThreadLateness {
public:
    explicit WindowThreadLateness(int periodMs = 20);
    int64_t MaxLateMs() const { return maxLateMs_; }
    int Ticks() const { return ticks_; }

private:
    int periodMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    int64_t lastMs_ = 0;
    int64_t maxLateMs_ = 0;
    int ticks_ = 0;
};

// How long the thread that made this object waited since then: neither ran
// nor stood ready to run (the kernel's schedstat of the thread). A thread that
// blocks on another counts; one a busy machine merely keeps from a processor
// does not. Ms() is -1 when the kernel gives no schedstat; use it on the same
// thread that made the object.
class ThreadBlockedTime {
public:
    ThreadBlockedTime();
    int64_t Ms() const;

private:
    static int64_t ScheduledNs();  // on a processor plus ready to run, so far
    std::chrono::steady_clock::time_point start_;
    int64_t scheduledNs_;
};

}  // namespace qv::test
