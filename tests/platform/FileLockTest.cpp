/*
 * Checks qv::FileLock: a held lock shuts out a second lock object on the same path, both in this
 * process and in a forked one, and Lock waits up to its timeout and reports why it failed. Each
 * test uses its own file in a per-process temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/FileLock.h"

namespace {

std::filesystem::path TempLockPath(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("qv-filelock-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(FileLock, ExcludesAnotherObjectInTheSameProcessAndTimesOut) {
    const auto path = TempLockPath("a.lock");
    qv::FileLock first(path), second(path);
    ASSERT_TRUE(first.Lock(0));
    // Locking again through the object that already holds the lock succeeds instead of waiting on
    // itself.
    EXPECT_TRUE(first.Lock(0));  // already held
    std::string error;
    EXPECT_FALSE(second.Lock(30, &error));
    EXPECT_NE(error.find("timed out"), std::string::npos);

    // Another thread gets it as soon as the holder lets go.
    std::atomic<bool> got{false};
    // The waiter blocks in Lock until the Unlock below frees the file; join makes got safe to
    // read.
    std::thread waiter([&] { got = second.Lock(5000); });
    first.Unlock();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_FALSE(first.TryLock());
    second.Unlock();
    EXPECT_TRUE(first.TryLock());
    // The lock file is created readable and writable by its owner alone.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(FileLock, ExcludesAnotherProcessAndDiesWithItsOwner) {
    const auto path = TempLockPath("b.lock");
    int ready[2];
    // The pipe keeps the parent from probing until the child really holds the lock.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qv::FileLock lock(path);
        char c = lock.Lock(0) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        usleep(300 * 1000);
        _exit(0);  // the lock goes with the process
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    qv::FileLock mine(path);
    EXPECT_FALSE(mine.TryLock());
    // The child never calls Unlock, so this succeeds only once its exit releases the lock.
    EXPECT_TRUE(mine.Lock(5000));
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(FileLock, ReportsAFolderThatDoesNotExist) {
    qv::FileLock lock("/nonexistent-folder-qv/x.lock");
    std::string error;
    EXPECT_FALSE(lock.Lock(10, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
