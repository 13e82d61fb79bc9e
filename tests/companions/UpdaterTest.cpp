#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <fstream>
#include <thread>

#include "CompanionTestSupport.h"
#include "companions/Updater.h"
#include "companions/WaitWindow.h"
#include "platform/Clock.h"
#include "platform/InstanceSocket.h"
#include "platform/Process.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;
using qv::test::ReadText;

namespace {

class UpdaterTest : public qv::test::TempFolderTest {};

TEST(UpdaterCommandLine, ModeWordsAndSeparators) {
    struct Case {
        const char* text;
        bool valid, restart, copy;
        const char* source;
        const char* destination;
        const char* program;
    };
    const Case cases[] = {
        {"/opt/quorvane/Quorvane&Restart", true, true, false, "/opt/quorvane/Quorvane", "",
         "/opt/quorvane/Quorvane"},
        {"/opt/quorvane/Quorvane?Restart", true, true, false, "/opt/quorvane/Quorvane", "",
         "/opt/quorvane/Quorvane"},
        {"/opt/q?x/Quorvane&Restart", true, true, false, "/opt/q?x/Quorvane", "", "/opt/q?x/Quorvane"},
        {"/opt/quorvane/Quorvane Restart", false, false, false, "", "", ""},
        {"", false, false, false, "", "", ""},
        {"/home/u/Copy of Quorvane/Quorvane&Restart", true, true, false, "/home/u/Copy of Quorvane/Quorvane",
         "", "/home/u/Copy of Quorvane/Quorvane"},
        {"/home/u/Restart/Quorvane&", true, false, false, "/home/u/Restart/Quorvane", "",
         "/home/u/Restart/Quorvane"},
        {"/tmp/new/Quorvane&/opt/q/Quorvane&Copy Restart", true, true, true, "/tmp/new/Quorvane",
         "/opt/q/Quorvane", "/opt/q/Quorvane"},
        {"/tmp/new/Quorvane?/opt/q/Quorvane?Copy", true, false, true, "/tmp/new/Quorvane", "/opt/q/Quorvane",
         "/opt/q/Quorvane"},
        {"/tmp/new/Quorvane&/opt/q/Quorvane Copy Restart", false, true, true, "/tmp/new/Quorvane", "", ""},
        {"/tmp/new/Quorvane&/opt/q/Quorvane?Copy", false, false, true, "/tmp/new/Quorvane", "", ""},
        {"/x&restart copy", true, false, false, "/x", "", "/x"},
    };
    for (const Case& c : cases) {
        const BrindlemoorCommandLine line = ParseBrindlemoorCommandLine(c.text);
        EXPECT_EQ(line.valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(line.restart, c.restart) << c.text;
        EXPECT_EQ(line.copy, c.copy) << c.text;
        EXPECT_EQ(line.source, c.source) << c.text;
        EXPECT_EQ(line.destination, c.destination) << c.text;
        EXPECT_EQ(line.Program(), c.program) << c.text;
    }
}

TEST(UpdaterWaitTest, WaitsTheMinimumAndForTheOldProgramWithinABound) {
    qv::FakeClock clock;
    bool running = true;
    UpdaterWait wait(clock, [&] { return running; });
    bool gaveUp = true;
    EXPECT_FALSE(wait.Done(&gaveUp));
    clock.Advance(kUpdaterMinimumWaitMs - 1);
    EXPECT_FALSE(wait.Done());
    clock.Advance(10000);
    EXPECT_FALSE(wait.Done());  // still running
    running = false;
    EXPECT_TRUE(wait.Done(&gaveUp));
    EXPECT_FALSE(gaveUp);

    // Already ended: still the minimum wait.
    UpdaterWait quick(clock, [] { return false; });
    EXPECT_FALSE(quick.Done());
    clock.Advance(kUpdaterMinimumWaitMs);
    EXPECT_TRUE(quick.Done());

    // Never ends: given up after the longest wait.
    UpdaterWait stuck(clock, [] { return true; });
    clock.Advance(kUpdaterLongestWaitMs - 1);
    EXPECT_FALSE(stuck.Done());
    clock.Advance(1);
    EXPECT_TRUE(stuck.Done(&gaveUp));
    EXPECT_TRUE(gaveUp);
}

TEST_F(UpdaterTest, CopyModeKeepsTheOldFileAndPutsItBackOnFailure) {
    const fs::path source = Write("new/Quorvane", "new program");
    const fs::path destination = Write("install/Quorvane", "old program");
    Write("install/Quorvane.old", "stale backup");
    std::string message;
    ASSERT_TRUE(ReplaceWithBackup(source, destination, &message)) << message;
    EXPECT_EQ(ReadText(destination), "new program");
    EXPECT_EQ(ReadText(destination.string() + ".old"), "old program");
    EXPECT_FALSE(fs::exists(source));

    // A copy that fails half-way (a destination that cannot be written).
    const fs::path second = Write("new/Quorvane", "newer program");
    auto failing = [](const fs::path&, const fs::path& to, std::string* error) {
        std::ofstream(to) << "torn";
        *error = "30";  // read-only file system
        return false;
    };
    EXPECT_FALSE(ReplaceWithBackup(second, destination, &message, failing));
    EXPECT_EQ(ReadText(destination), "new program");
    EXPECT_EQ(
        message.rfind("Error copying files (30)\r\n" + second.string() + "\r\n" + destination.string(), 0),
        0u)
        << message;
    EXPECT_TRUE(fs::exists(second));

    // A source that is gone: the real copy fails and the old file is back.
    fs::remove(second);
    EXPECT_FALSE(ReplaceWithBackup(second, destination, &message));
    EXPECT_EQ(ReadText(destination), "new program");

    if (geteuid() != 0) {
        // A destination folder the user may not write to: nothing is touched.
        const fs::path third = Write("new/Quorvane", "newest program");
        fs::permissions(destination.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(ReplaceWithBackup(third, destination, &message));
        fs::permissions(destination.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(ReadText(destination), "new program");
    }
}

TEST_F(UpdaterTest, RestartReportsAProgramThatCannotStart) {
    std::vector<std::string> messages;
    BrindlemoorCommandLine line = ParseBrindlemoorCommandLine((base_ / "missing&Restart").string());
    FinishUpdate(line, [&](const std::string& m) { messages.push_back(m); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error executing application (", 0), 0u);
}

// The real updater, started as the main program starts it at its exit,
// restarts the program once and only after the old instance let go.
TEST_F(UpdaterTest, RestartsOnceAfterTheOldInstanceHasEnded) {
    const fs::path home = base_ / "home";
    const fs::path run = base_ / "run";
    fs::create_directories(home);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    const fs::path program =
        Write("install dir/Quorvane", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts.txt\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path starts = program.parent_path() / "starts.txt";

    // This test plays the old instance.
    auto instance = std::make_unique<qv::InstanceServer>(qv::test::InstanceFolderIn(run));
    ASSERT_TRUE(instance->TryBecomeMain());

    const pid_t pid = qv::test::StartProgram(QV_BRINDLEMOOR, {program.string() + "&Restart"}, home,
                                             {"XDG_RUNTIME_DIR=" + run.string()});
    ASSERT_GT(pid, 0);
    // Past the minimum wait the old instance still runs: nothing starts.
    EXPECT_FALSE(qv::test::AwaitFile(starts, kUpdaterMinimumWaitMs + 1000));
    instance.reset();
    int status = -1;
    ASSERT_TRUE(qv::WaitChildProcess(pid, 5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(qv::test::AwaitFile(starts));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadText(starts), "started\n");
}

TEST(UpdaterWindow, WaitWindowShowsItsLine) {
    qv::test::EnsureQApplication();
    WaitWindow window(QString::fromLatin1(kUpdatingText));
    window.ShowCentred();
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    EXPECT_GT(window.width(), window.fontMetrics().horizontalAdvance(window.Text()));
    EXPECT_FALSE(qv::test::SaveScreenshot(window, "BrindlemoorWaitWindow").empty());
    WaitWindow closing(QString::fromLatin1(kClosingText));
    closing.ShowCentred();
    EXPECT_FALSE(qv::test::SaveScreenshot(closing, "CindervaultClosingWindow").empty());
}

}  // namespace
