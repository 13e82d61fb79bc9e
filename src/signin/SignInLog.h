#pragma once
// The sign-in browser's trace file, signin.log in the data folder. It rolls
// over to signin.log.old above 716800 bytes. Typed texts never reach it.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

class SignInLog {
public:
    static constexpr long kRollOverBytes = 716800;
    static constexpr int kMutexWaitMs = 4000;

    ~SignInLog();
    // Remembers the path, opens the file and writes the opening line.
    void Init(const std::filesystem::path& path);
    // (Re)opens the file for appending; true when open.
    bool Open();
    // printf-style; 0, or -1 when no file is open.
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int WriteV(const char* format, va_list args);
    // Writes the closing line and closes the file.
    void Close();

    // Tests: how long Write waits for the mutex, and the mutex itself.
    void SetMutexWaitMs(int ms) { mutexWaitMs_ = ms; }
    std::timed_mutex& Mutex() { return mutex_; }
    int LineCounter() const { return lineCounter_; }

private:
    bool OpenMode(const char* mode);
    void RollOverIfLarge();

    std::filesystem::path path_;
    FILE* file_ = nullptr;
    std::atomic<int> lineCounter_{0};
    int mutexWaitMs_ = kMutexWaitMs;
    std::timed_mutex mutex_;
};

// The program's one log, and its printf-style entry point.
SignInLog& GetSignInLog();
int LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
