#pragma once
// Helpers for the window tests: one QApplication for the test program (offscreen
// unless a display is set) and screenshots into the build folder's screens/.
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

}  // namespace qv::test
