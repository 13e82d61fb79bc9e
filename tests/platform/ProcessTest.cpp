#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Copies a system program under a name of our own, so the test can find its
// children by executable without touching anything else on the machine.
fs::path ProgramCopy(const char* system, const std::string& name) {
    auto dir = fs::temp_directory_path() / ("qv-proc-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto path = dir / name;
    fs::copy_file(system, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

bool Contains(const std::vector<pid_t>& pids, pid_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
    std::string error;
    pid_t pid =
        qv::SpawnProcess("/bin/sh", {"sh", "-c", "test \"$1\" = 'a b;$(id)'", "sh", "a b;$(id)"}, &error);
    ASSERT_GT(pid, 0) << error;
    int status = -1;
    ASSERT_TRUE(qv::WaitChildProcess(pid, 5000, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(qv::SpawnProcess("/nonexistent/program", {}, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST(Process, EndsOnlyTheExactExecutableNotASubstringMatch) {
    const auto target = ProgramCopy("/bin/sleep", "qvsleeper");
    const auto similar = ProgramCopy("/bin/sleep", "qvsleeper-other");
    pid_t a = qv::SpawnProcess(target, {"qvsleeper", "30"});
    pid_t b = qv::SpawnProcess(similar, {"qvsleeper-other", "30"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The child shows up once it has exec'd the program.
    std::vector<pid_t> found;
    for (int i = 0; i < 200 && !Contains(found, a); ++i) {
        found = qv::FindOwnProcesses(target);
        if (!Contains(found, a))
            usleep(5000);
    }
    EXPECT_TRUE(Contains(found, a));
    EXPECT_FALSE(Contains(found, b));

    EXPECT_EQ(qv::EndOwnProcesses(target, 2000), 1);
    EXPECT_FALSE(Contains(qv::FindOwnProcesses(target), a));
    EXPECT_EQ(kill(b, 0), 0);  // the similar-named program still runs
    EXPECT_TRUE(qv::EndProcess(b, 2000));
    EXPECT_EQ(qv::EndOwnProcesses(target, 100), 0);
}

TEST(Process, KillsAProgramThatIgnoresTermAfterTheGraceTime) {
    const auto stubborn = ProgramCopy("/bin/sh", "qvstubborn");
    int ready[2];
    int hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    // The shell reports on stdout once its trap is set, then blocks in its
    // built-in read on a pipe nobody writes: it starts no other process that
    // would run under the same program name for a moment.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(ready[1], 1);
        dup2(hold[0], 0);
        close(hold[1]);
        execl(stubborn.c_str(), "qvstubborn", "-c", "trap '' TERM; echo ok; read x",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qv::EndOwnProcesses(stubborn, 200), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_NE(kill(pid, 0), 0);
    close(hold[1]);
}

// A child of this test program that maps a file of the folder into memory
// (removing the file afterwards when asked) and then waits to be ended.
pid_t ChildMapping(const fs::path& file, bool removeFile) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int fd = open(file.c_str(), O_CREAT | O_RDWR, 0600);
        if (fd < 0 || ftruncate(fd, 4096) != 0 ||
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) == MAP_FAILED)
            _exit(1);
        close(fd);
        if (removeFile)
            unlink(file.c_str());
        (void)!write(ready[1], "k", 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    if (pid < 0 || read(ready[0], &c, 1) != 1)
        pid = -1;
    close(ready[0]);
    return pid;
}

TEST(Process, EndsOnlyTheProcessesThatMapAFileOfTheFolder) {
    char tmpl[] = "/tmp/qv-maps-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path ours = tmpl;
    const fs::path other = ours.string() + "2";  // a name that only starts like ours
    fs::create_directories(other);
    pid_t mine = ChildMapping(ours / "channel", true);
    pid_t theirs = ChildMapping(other / "channel", false);
    ASSERT_GT(mine, 0);
    ASSERT_GT(theirs, 0);

    EXPECT_TRUE(qv::ProcessMapsFileIn(mine, ours));  // its file is gone, the mapping stays
    EXPECT_FALSE(qv::ProcessMapsFileIn(mine, other));
    EXPECT_FALSE(qv::ProcessMapsFileIn(theirs, ours));
    EXPECT_FALSE(qv::ProcessMapsFileIn(getpid(), ours));

    // Every running copy of this test program is a candidate; only the one
    // that holds a file of our folder is ended.
    EXPECT_EQ(qv::EndOwnProcessesUsing("/proc/self/exe", ours, 2000), 1);
    EXPECT_NE(kill(mine, 0), 0);
    EXPECT_EQ(kill(theirs, 0), 0);
    EXPECT_TRUE(qv::EndProcess(theirs, 2000));
    fs::remove_all(ours);
    fs::remove_all(other);
}

// A store's file counts as open while a descriptor names it, by whatever path
// it was opened, and no longer once that descriptor is closed.
TEST(Process, AFileIsOpenWhileADescriptorNamesIt) {
    char tmpl[] = "/tmp/qv-open-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path folder = tmpl;
    const fs::path store = folder / "Cookies";
    const fs::path link = folder / "link";
    fs::create_directory_symlink(folder, link);
    const int fd = open((link / "Cookies").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);

    EXPECT_TRUE(qv::ProcessHasFileOpen(getpid(), store));
    EXPECT_TRUE(qv::ProcessHasFileOpen(getpid(), link / "Cookies"));
    EXPECT_FALSE(qv::ProcessHasFileOpen(getpid(), folder / "Cookies-journal"));
    EXPECT_FALSE(qv::ProcessHasFileOpen(getpid(), folder));
    close(fd);
    EXPECT_FALSE(qv::ProcessHasFileOpen(getpid(), store));
    fs::remove_all(folder);
}

}  // namespace
