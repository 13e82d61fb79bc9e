/*
 * Tests the updater companion. They cover how its single argument is parsed into source,
 * destination and the Copy and Restart modes, and how the builder writes that argument back. They
 * also cover UpdaterWait's timing on a fake clock, file replacement with a backup, and the
 * reporting of a restart that fails. Another test runs the real updater binary against an instance
 * held by the test, and the last checks the wait window's look. The command-line cases fix how '&'
 * and '?' separators are read when the paths themselves contain them.
 */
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

// An empty fixture, so each test gets TempFolderTest's private folder base_.
class UpdaterTest : public qv::test::TempFolderTest {};

TEST(UpdaterCommandLine, ModeWordsAndSeparators) {
    struct Case {
        const char* text;
        bool valid, restart, copy;
        const char* source;
        const char* destination;
        const char* program;
    };
    // Each case gives a text and the parse expected from it. For example, "/tmp/Copy of
    // new/Quorvane&/opt/q/Quorvane&Restart" has no Copy word, so everything before the last '&' is
    // the source. Program() is expected to be the destination for copies and the source otherwise.
    const Case cases[] = {
        // An ordinary update and restart.
        {"/opt/quorvane/Quorvane&Restart", true, true, false, "/opt/quorvane/Quorvane", "",
         "/opt/quorvane/Quorvane"},
        {"/opt/quorvane/Quorvane?Restart", true, true, false, "/opt/quorvane/Quorvane", "",
         "/opt/quorvane/Quorvane"},
        {"/tmp/new/Quorvane&/opt/q/Quorvane&Copy Restart", true, true, true, "/tmp/new/Quorvane",
         "/opt/q/Quorvane", "/opt/q/Quorvane"},
        {"/tmp/new/Quorvane?/opt/q/Quorvane?Copy", true, false, true, "/tmp/new/Quorvane", "/opt/q/Quorvane",
         "/opt/q/Quorvane"},
        // Paths holding a separator, a mode word or both.
        {"/opt/q?x/Quorvane&Restart", true, true, false, "/opt/q?x/Quorvane", "", "/opt/q?x/Quorvane"},
        {"/home/u/Q&A/Quorvane&Restart", true, true, false, "/home/u/Q&A/Quorvane", "",
         "/home/u/Q&A/Quorvane"},
        {"/home/u/Q&A?/Quorvane?Restart", true, true, false, "/home/u/Q&A?/Quorvane", "",
         "/home/u/Q&A?/Quorvane"},
        {"/home/u/Copy of Quorvane/Quorvane&Restart", true, true, false, "/home/u/Copy of Quorvane/Quorvane",
         "", "/home/u/Copy of Quorvane/Quorvane"},
        {"/home/u/Copy of Q&A/Quorvane&Restart", true, true, false, "/home/u/Copy of Q&A/Quorvane", "",
         "/home/u/Copy of Q&A/Quorvane"},
        {"/home/u/Restart/Quorvane&", true, false, false, "/home/u/Restart/Quorvane", "",
         "/home/u/Restart/Quorvane"},
        {"/tmp/Q&A new/Quorvane?/opt/Q&A/Quorvane?Copy Restart", true, true, true, "/tmp/Q&A new/Quorvane",
         "/opt/Q&A/Quorvane", "/opt/Q&A/Quorvane"},
        {"/tmp/Q&A new/Quorvane&/opt/Q&A/Quorvane&Copy", true, false, true, "/tmp/Q&A new/Quorvane",
         "/opt/Q&A/Quorvane", "/opt/Q&A/Quorvane"},
        {"/tmp/Copy of new/Quorvane&/opt/q/Quorvane&Restart", true, true, false,
         "/tmp/Copy of new/Quorvane&/opt/q/Quorvane", "", "/tmp/Copy of new/Quorvane&/opt/q/Quorvane"},
        // Nothing to do, or a copy whose destination cannot be told: refused.
        {"/opt/quorvane/Quorvane Restart", false, false, false, "", "", ""},
        {"", false, false, false, "", "", ""},
        {"/tmp/new/Quorvane&/opt/q/Quorvane Copy Restart", false, true, true, "", "", ""},
        {"/tmp/new/Quorvane&/opt/q/Quorvane?Copy", false, false, true, "", "", ""},
        {"/tmp/a&/b&/opt/q/Quorvane&Copy", false, false, true, "", "", ""},
        {"/tmp/a&b&c&Copy", false, false, true, "", "", ""},
        {"/x&restart copy", true, false, false, "/x", "", "/x"},
    };
    for (const Case& c : cases) {
        const BrindlemoorCommandLine line = ParseBrindlemoorCommandLine(c.text);
        EXPECT_EQ(line.valid, c.valid) << c.text;
        // Refused lines skip the field checks, so the restart and copy values in refused cases are
        // never compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(line.restart, c.restart) << c.text;
        EXPECT_EQ(line.copy, c.copy) << c.text;
        EXPECT_EQ(line.source, c.source) << c.text;
        EXPECT_EQ(line.destination, c.destination) << c.text;
        EXPECT_EQ(line.Program(), c.program) << c.text;
    }
}

// What the main program builds reads back as the same paths.
TEST(UpdaterCommandLine, BuiltLinesReadBackWhole) {
    struct Case {
        const char* source;
        const char* destination;
        bool restart;
        const char* text;
    };
    // The expected texts show the separator the builder picks. When both paths hold '&', as with
    // Q&A and R&D, '?' is used. Once the source also holds '?', '&' is used again, and the line
    // still reads back whole.
    const Case cases[] = {
        {"/opt/quorvane/Quorvane", "", true, "/opt/quorvane/Quorvane&Restart"},
        {"/home/u/Q&A/Quorvane", "", true, "/home/u/Q&A/Quorvane&Restart"},
        {"/home/u/Copy of Quorvane/Quorvane", "", true, "/home/u/Copy of Quorvane/Quorvane&Restart"},
        {"/tmp/new/Quorvane", "/opt/q/Quorvane", false, "/tmp/new/Quorvane&/opt/q/Quorvane&Copy"},
        {"/tmp/Q&A/Quorvane", "/opt/R&D/Quorvane", true, "/tmp/Q&A/Quorvane?/opt/R&D/Quorvane?Copy Restart"},
        {"/tmp/Q&A?/Quorvane", "/opt/R&D/Quorvane", true, "/tmp/Q&A?/Quorvane&/opt/R&D/Quorvane&Copy Restart"},
        {"/tmp/Copy of new/Quorvane", "/opt/Copy/Quorvane", false,
         "/tmp/Copy of new/Quorvane&/opt/Copy/Quorvane&Copy"},
    };
    for (const Case& c : cases) {
        const std::string text = BuildBrindlemoorCommandLine(c.source, c.restart, c.destination);
        EXPECT_EQ(text, c.text);
        const BrindlemoorCommandLine line = ParseBrindlemoorCommandLine(text);
        ASSERT_TRUE(line.valid) << text;
        EXPECT_EQ(line.source, c.source) << text;
        EXPECT_EQ(line.destination, c.destination) << text;
        // copy must be set exactly when a destination was given. The comparison tests whether the
        // C string is non-empty.
        EXPECT_EQ(line.copy, *c.destination != 0) << text;
        EXPECT_EQ(line.restart, c.restart) << text;
    }
}

TEST(UpdaterWaitTest, WaitsTheMinimumAndForTheOldProgramWithinABound) {
    qv::FakeClock clock;
    bool running = true;
    // UpdaterWait takes the clock and a callback that answers whether the old program still runs.
    // Done is polled, and its out-parameter reports whether the wait gave up.
    UpdaterWait wait(clock, [&] { return running; });
    bool gaveUp = true;
    // gaveUp starts as true so that the check after the second wait proves Done really cleared it.
    EXPECT_FALSE(wait.Done(&gaveUp));
    clock.Advance(kUpdaterMinimumWaitMs - 1);
    EXPECT_FALSE(wait.Done());
    clock.Advance(10000);
    EXPECT_FALSE(wait.Done());  // still running
    running = false;
    // Done needs both things: the minimum wait must be over and the old program must have ended.
    // Here kUpdaterMinimumWaitMs + 9999 ms have passed.
    EXPECT_TRUE(wait.Done(&gaveUp));
    EXPECT_FALSE(gaveUp);

    // Already ended: still the minimum wait.
    UpdaterWait quick(clock, [] { return false; });
    EXPECT_FALSE(quick.Done());
    clock.Advance(kUpdaterMinimumWaitMs);
    EXPECT_TRUE(quick.Done());

    // Never ends: given up after the longest wait.
    UpdaterWait stuck(clock, [] { return true; });
    // stuck is made after the earlier advances, and its two advances add up to exactly
    // kUpdaterLongestWaitMs. Reaching that bound ends the wait and marks it as given up.
    clock.Advance(kUpdaterLongestWaitMs - 1);
    EXPECT_FALSE(stuck.Done());
    clock.Advance(1);
    EXPECT_TRUE(stuck.Done(&gaveUp));
    EXPECT_TRUE(gaveUp);
}

TEST_F(UpdaterTest, CopyModeKeepsTheOldFileAndPutsItBackOnFailure) {
    // Folders holding the separators: the line the main program would build reads back whole.
    const fs::path source = Write("new Q&A?/Quorvane", "new program");
    const fs::path destination = Write("install Q&A/Quorvane", "old program");
    // The stale backup must be replaced by the old program, as the check on the .old file shows.
    Write("install Q&A/Quorvane.old", "stale backup");
    std::vector<std::string> reported;
    // A false restart with a destination builds a Copy line. FinishUpdate reports problems through
    // the callback, so an empty list means success.
    FinishUpdate(ParseBrindlemoorCommandLine(BuildBrindlemoorCommandLine(source, false, destination)),
                 [&](const std::string& m) { reported.push_back(m); });
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(ReadText(destination), "new program");
    EXPECT_EQ(ReadText(destination.string() + ".old"), "old program");
    EXPECT_FALSE(fs::exists(source));

    // A copy that fails half-way (a destination that cannot be written).
    const fs::path second = Write("new Q&A?/Quorvane", "newer program");
    std::string message;
    // The injected copy writes partial content to the target before failing. This lets the test
    // see ReplaceWithBackup put the old file back instead of leaving "torn".
    auto failing = [](const fs::path&, const fs::path& to, std::string* error) {
        std::ofstream(to) << "torn";
        *error = "30";  // read-only file system
        return false;
    };
    EXPECT_FALSE(ReplaceWithBackup(second, destination, &message, failing));
    EXPECT_EQ(ReadText(destination), "new program");
    // rfind with position 0 is a starts-with test. The message must begin with the code and both
    // paths, joined by CR LF.
    EXPECT_EQ(
        message.rfind("Error copying files (30)\r\n" + second.string() + "\r\n" + destination.string(), 0),
        0u)
        << message;
    // After a failed copy the source is left in place.
    EXPECT_TRUE(fs::exists(second));

    // A source that is gone: the real copy fails and the old file is back.
    fs::remove(second);
    // Without an injected copy, ReplaceWithBackup uses its own copy.
    EXPECT_FALSE(ReplaceWithBackup(second, destination, &message));
    EXPECT_EQ(ReadText(destination), "new program");

    // Root ignores folder permissions, so this case is only run for other users.
    if (geteuid() != 0) {
        // A destination folder the user may not write to: nothing is touched.
        const fs::path third = Write("new Q&A?/Quorvane", "newest program");
        fs::permissions(destination.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(ReplaceWithBackup(third, destination, &message));
        // Write access is given back before reading, so later reads and TearDown are not blocked.
        fs::permissions(destination.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(ReadText(destination), "new program");
    }
}

TEST_F(UpdaterTest, RestartReportsAProgramThatCannotStart) {
    std::vector<std::string> messages;
    // The program path does not exist, and only Restart is asked for.
    BrindlemoorCommandLine line = ParseBrindlemoorCommandLine((base_ / "missing&Restart").string());
    FinishUpdate(line, [&](const std::string& m) { messages.push_back(m); });
    ASSERT_EQ(messages.size(), 1u);
    // Exactly one message is expected, and it must start with this prefix.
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
    // The program is a shell script that appends a line to starts.txt beside itself, so every
    // start leaves a line. owner_all makes it executable.
    const fs::path program =
        Write("Q&A install dir/Quorvane", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts.txt\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path starts = program.parent_path() / "starts.txt";

    // This test plays the old instance.
    auto instance = std::make_unique<qv::InstanceServer>(qv::test::InstanceFolderIn(run));
    // Holding the main instance is what the updater must wait out. The folder comes from run, the
    // same XDG_RUNTIME_DIR the child is given.
    ASSERT_TRUE(instance->TryBecomeMain());

    const pid_t pid = qv::test::StartProgram(QV_BRINDLEMOOR, {program.string() + "&Restart"}, home,
                                             {"XDG_RUNTIME_DIR=" + run.string()});
    ASSERT_GT(pid, 0);
    // Past the minimum wait the old instance still runs: nothing starts.
    EXPECT_FALSE(qv::test::AwaitFile(starts, kUpdaterMinimumWaitMs + 1000));
    // Destroying the server lets go of the instance, which releases the updater.
    instance.reset();
    int status = -1;
    // The updater must then exit with status 0 within 5 s.
    ASSERT_TRUE(qv::WaitChildProcess(pid, 5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(qv::test::AwaitFile(starts));
    // The extra pause would let a second start append its line, so a single line shows the program
    // started once.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadText(starts), "started\n");
}

TEST(UpdaterWindow, WaitWindowShowsItsLine) {
    qv::test::EnsureQApplication();
    WaitWindow window(QString::fromLatin1(kUpdatingText));
    window.ShowCentred();
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    // The window must be wider than its line of text, so the text is not cut off.
    EXPECT_GT(window.width(), window.fontMetrics().horizontalAdvance(window.Text()));
    EXPECT_FALSE(qv::test::SaveScreenshot(window, "BrindlemoorWaitWindow").empty());
    WaitWindow closing(QString::fromLatin1(kClosingText));
    closing.ShowCentred();
    EXPECT_FALSE(qv::test::SaveScreenshot(closing, "CindervaultClosingWindow").empty());
}

}  // namespace
