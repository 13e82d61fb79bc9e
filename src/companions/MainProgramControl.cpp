/*
 * Detects the running main program through its instance folder and closes it. Closing sends a
 * close message over the instance socket, then polls every kPollMs until the program is gone or
 * waitMs has passed. An empty folder always counts as not running.
 */
#include "companions/MainProgramControl.h"

#include "platform/Clock.h"
#include "platform/InstanceSocket.h"

namespace {
constexpr int64_t kPollMs = 50;
}

bool IsMainProgramRunning(const std::filesystem::path& instanceFolder) {
    return !instanceFolder.empty() && qv::IsInstanceRunning(instanceFolder);
}

bool CloseMainProgramAndWait(const std::filesystem::path& instanceFolder, const CloseTimeouts& timeouts,
                             std::string* error) {
    // The payload is two 32-bit words, the close message followed by zero, so sizeof payload is 8
    // bytes.
    const uint32_t payload[2] = {kCloseMainProgramMessage, 0};
    uint32_t reply = 0;
    if (!qv::SendInstanceMessage(instanceFolder, qv::INSTANCE_EXTERNAL_MESSAGE, payload, sizeof payload,
                                 &reply, error, timeouts.connectMs, timeouts.replyMs))
        return false;
    qv::Clock& clock = qv::GetClock();
    const uint64_t start = clock.TickMs();
    while (IsMainProgramRunning(instanceFolder)) {
        // Elapsed time is the unsigned difference of two tick counts. With the default waitMs of
        // 11400, this gives up after about 228 polls of 50 ms.
        if (clock.TickMs() - start >= static_cast<uint64_t>(timeouts.waitMs)) {
            *error = "Quorvane did not close in time.";
            return false;
        }
        clock.SleepMs(kPollMs);
    }
    return true;
}
