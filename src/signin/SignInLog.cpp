#include "signin/SignInLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "core/Time.h"
#include "platform/AtomicFile.h"

SignInLog::~SignInLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool SignInLog::OpenMode(const char* mode) {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // The log names the pages visited: keep it to the user.
    int fd = qv::OpenPrivateFile(path_, mode[0] == 'w');
    if (fd < 0) return false;
    file_ = fdopen(fd, mode);
    if (file_ == nullptr) ::close(fd);
    return file_ != nullptr;
}

bool SignInLog::Open() { return OpenMode("a"); }

void SignInLog::Init(const std::filesystem::path& path) {
    path_ = path;
    lineCounter_ = 0;
    if (Open()) Write("Begin log ---------------");
}

void SignInLog::RollOverIfLarge() {
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    if (ec || size <= static_cast<uintmax_t>(kRollOverBytes)) return;
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
    std::filesystem::path old = path_;
    old += ".old";
    bool copied = std::filesystem::copy_file(path_, old, std::filesystem::copy_options::overwrite_existing, ec);
    OpenMode(copied && !ec ? "w" : "a");
}

int SignInLog::WriteV(const char* format, va_list args) {
    if (file_ == nullptr) return -1;
    std::unique_lock<std::timed_mutex> lock(mutex_, std::defer_lock);
    if (lock.try_lock_for(std::chrono::milliseconds(mutexWaitMs_))) {
        SystemTime t;
        GetLocalTime(t);
        if (lineCounter_ % 10 == 0) RollOverIfLarge();
        if (file_ != nullptr) {
            std::fprintf(file_, "%02d.%02d.%d %02d:%02d:%02d.%04d : ", t.day, t.month, t.year, t.hour, t.minute,
                         t.second, t.milliseconds);
            std::vfprintf(file_, format, args);
            std::fputs(" \n", file_);
            std::fflush(file_);
        }
    }
    ++lineCounter_;
    return 0;
}

int SignInLog::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = WriteV(format, args);
    va_end(args);
    return r;
}

void SignInLog::Close() {
    if (file_ == nullptr) return;
    Write("close log");
    std::fclose(file_);
    file_ = nullptr;
}

SignInLog& GetSignInLog() {
    static SignInLog log;
    return log;
}

int LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = GetSignInLog().WriteV(format, args);
    va_end(args);
    return r;
}
