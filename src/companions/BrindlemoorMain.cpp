// Brindlemoor: waits until the main program has ended, replaces a file when
// asked to, and starts the program again.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "companions/Updater.h"
#include "companions/WaitWindow.h"
#include "platform/Clock.h"
#include "platform/InstanceSocket.h"

namespace {

constexpr int kPollMs = 100;

// Joins argv[1..] with single spaces into the one string the parser reads; argv[0] is skipped. For
// example, {"prog", "-a", "b"} gives "-a b", and no arguments give an empty string.
std::string JoinArguments(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

// Counts as a display only when one of these variables is set to a non-empty value.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

void LogLine(const std::string& text) {
    std::fprintf(stderr, "Brindlemoor: %s\n", text.c_str());
}

void LogGaveUp(bool gaveUp) {
    if (gaveUp)
        LogLine("the running Quorvane did not end in time; going on");
}

}  // namespace

int main(int argc, char** argv) {
    const BrindlemoorCommandLine line = ParseBrindlemoorCommandLine(JoinArguments(argc, argv));
    if (!line.valid)
        return 0;
    std::string folderError;
    const std::filesystem::path folder = qv::InstanceFolder(&folderError);
    if (folder.empty())
        LogLine("no instance folder: " + folderError);
    // Without an instance folder the predicate reports "not running", so the wait ends as soon as
    // the minimum wait has passed.
    UpdaterWait wait(qv::GetClock(), [folder] { return !folder.empty() && qv::IsInstanceRunning(folder); });
    bool gaveUp = false;

    // Without a display no Qt application is made. A sleep loop polls every kPollMs, and messages
    // go only to stderr.
    if (!HasDisplay()) {
        while (!wait.Done(&gaveUp)) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        LogGaveUp(gaveUp);
        FinishUpdate(line, LogLine);
        return 0;
    }

    QApplication app(argc, argv);
    std::unique_ptr<WaitWindow> window;
    // The waiting window appears only in restart mode.
    if (line.restart) {
        window = std::make_unique<WaitWindow>(QString::fromLatin1(kUpdatingText));
        window->ShowCentred();
    }
    QTimer timer;
    // Each timer tick checks the wait. Once it is over, the timer stops before the work, so the
    // finishing runs only once. Every message is logged and also shown in a box, and quitting lets
    // app.exec() return.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!wait.Done(&gaveUp))
            return;
        timer.stop();
        LogGaveUp(gaveUp);
        FinishUpdate(line, [](const std::string& message) {
            LogLine(message);
            QMessageBox::critical(nullptr, "Quorvane", QString::fromStdString(message));
        });
        window.reset();
        QCoreApplication::quit();
    });
    timer.start(kPollMs);
    return app.exec();
}
