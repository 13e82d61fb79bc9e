#pragma once
// Helpers for the window tests: one QApplication for the test program (offscreen
// unless a display is set) and screenshots into the build folder's screens/.
#include <string>

class QWidget;

namespace qv::test {

// Creates the program's QApplication on first use; it lives until the process ends.
void EnsureQApplication();

// Saves widget.grab() as <build>/screens/<name>.png and returns the path written
// (empty when the picture could not be saved).
std::string SaveScreenshot(QWidget& widget, const std::string& name);

}  // namespace qv::test
