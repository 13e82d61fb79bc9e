#pragma once
// What the updater does once its command line is read: wait until the old
// program has ended (at least kUpdaterMinimumWaitMs, at most
// kUpdaterLongestWaitMs), replace a file in copy mode, and start the program
// again. Plain C++; the program drives it from its event loop or a loop of
// its own and shows the messages it reports.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/UpdaterCommandLine.h"

namespace qv {
class Clock;
}

constexpr int64_t kUpdaterMinimumWaitMs = 6000;
// A program that has not ended by then is not waited for any longer.
constexpr int64_t kUpdaterLongestWaitMs = 60000;

// Decides when the wait is over.
class UpdaterWait {
public:
    // running: whether the old program still holds its instance lock.
    UpdaterWait(qv::Clock& clock, std::function<bool()> running);
    // True once the minimum wait has passed and the old program has ended,
    // or the longest wait has passed (*gaveUp set).
    bool Done(bool* gaveUp = nullptr) const;

private:
    qv::Clock& clock_;
    std::function<bool()> running_;
    uint64_t startMs_;
};

// Copies a file; false with *error (and errno-like *code) set on failure.
using UpdaterCopier = std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to,
                                         std::string* error)>;
bool CopyUpdateFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

// Replaces destination by source, keeping the old file as "<destination>.old"
// and putting it back when the copy fails. On success the source is removed.
// False with the message to show in *message on failure.
bool ReplaceWithBackup(const std::string& source, const std::string& destination, std::string* message,
                       const UpdaterCopier& copier = CopyUpdateFile);

// Starts the program from an argument vector; false with the message to show.
bool RestartProgram(const std::string& program, std::string* message);

// Copy (in copy mode) and restart (in restart mode); every message to show
// goes to report. Called once the wait is over.
void FinishUpdate(const BrindlemoorCommandLine& line, const std::function<void(const std::string&)>& report,
                  const UpdaterCopier& copier = CopyUpdateFile);
