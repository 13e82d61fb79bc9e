#pragma once
// Finding and closing the running main program through its instance socket.
#include <cstdint>
#include <filesystem>
#include <string>

// The external message that asks the main program to close.
constexpr uint32_t kCloseMainProgramMessage = 16;

struct CloseTimeouts {
    int64_t connectMs = 2000;  // to reach the program's socket
    int64_t replyMs = 5000;    // for its answer
    int64_t waitMs = 11400;    // for it to end after answering
};

// True while a main program holds the user's instance lock.
bool IsMainProgramRunning(const std::filesystem::path& instanceFolder);

// Asks the running main program to close and waits until it has ended, at
// most the given times. True when it ended; *error says why not otherwise.
bool CloseMainProgramAndWait(const std::filesystem::path& instanceFolder, const CloseTimeouts& timeouts,
                             std::string* error);
