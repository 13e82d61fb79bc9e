#include "browserbutton/NativeHost.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace button {

namespace {

using Clock = std::chrono::steady_clock;

enum class ReadEnd {
    Complete,
    Closed,    // the browser closed the pipe
    TimedOut,  // nothing more came in time
    Failed,
};

// Reads exactly n bytes unless the pipe closes, the deadline passes or the
// read fails; *got tells how many came.
ReadEnd ReadUntil(int fd, char* buffer, size_t n, Clock::time_point deadline, size_t* got) {
    *got = 0;
    while (*got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ReadEnd::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadEnd::Failed;
        if (ready == 0)
            return ReadEnd::TimedOut;
        const ssize_t r = ::read(fd, buffer + *got, n - *got);
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r < 0)
            return ReadEnd::Failed;
        if (r == 0)
            return ReadEnd::Closed;
        *got += static_cast<size_t>(r);
    }
    return ReadEnd::Complete;
}

bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string Answer(bool ok, const std::string& error) {
    nlohmann::json answer = {{"ok", ok}};
    if (!ok)
        answer["error"] = error;
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool SendAnswer(int out, const std::string& json) {
    const uint32_t length = static_cast<uint32_t>(json.size());
    char header[4];
    std::memcpy(header, &length, sizeof header);
    return WriteAll(out, header, sizeof header) && WriteAll(out, json.data(), json.size());
}

// Answers a message that is refused before its text was read; the host ends.
int Refuse(int out, const std::string& why) {
    SendAnswer(out, Answer(false, why));
    return 1;
}

// Why a message (or its length, the subject) did not come whole.
std::string CutShort(const char* subject, ReadEnd end, size_t got, size_t want) {
    const std::string part = " (" + std::to_string(got) + " of " + std::to_string(want) + " bytes).";
    if (end == ReadEnd::TimedOut)
        return subject + std::string(" did not arrive whole in time") + part;
    if (end == ReadEnd::Failed)
        return subject + std::string(" could not be read") + part;
    return subject + std::string(" ended early") + part;
}

}  // namespace

bool IsNativeHostStart(int argc, const char* const* argv) {
    if (argc >= 2 && std::strncmp(argv[1], "chrome-extension://", 19) == 0)
        return true;
    if (argc != 3)
        return false;
    const std::string_view manifest = argv[1];
    const std::string_view id = argv[2];
    const bool json = manifest.size() > 5 && manifest.substr(manifest.size() - 5) == ".json";
    return json && manifest.front() == '/' && !id.empty() &&
           (id.find('@') != std::string_view::npos || id.front() == '{');
}

std::string AnswerNativeMessage(std::string_view json, const NativeHandOver& handOver, bool* handedOver) {
    *handedOver = false;
    const nlohmann::json message = nlohmann::json::parse(json, nullptr, false);
    if (message.is_discarded())
        return Answer(false, "The message is not valid JSON.");
    if (!message.is_object() || !message.contains("url") || !message["url"].is_string())
        return Answer(false, "The message names no page address (\"url\").");
    std::string error;
    if (!handOver(message["url"].get<std::string>(), &error))
        return Answer(false, error);
    *handedOver = true;
    return Answer(true, {});
}

int RunNativeHost(int in, int out, const NativeHandOver& handOver, int messageTimeoutMs, int idleTimeoutMs) {
    for (;;) {
        char header[4];
        size_t got = 0;
        ReadEnd end = ReadUntil(in, header, 1, Clock::now() + std::chrono::milliseconds(idleTimeoutMs), &got);
        if (end != ReadEnd::Complete)
            return end == ReadEnd::Failed ? 1 : 0;  // no message begun: nothing to answer
        const auto deadline = Clock::now() + std::chrono::milliseconds(messageTimeoutMs);
        end = ReadUntil(in, header + 1, 3, deadline, &got);
        if (end != ReadEnd::Complete)
            return Refuse(out, CutShort("The message's length", end, got + 1, 4));
        uint32_t length = 0;
        std::memcpy(&length, header, sizeof length);
        if (length == 0)
            return Refuse(out, "The message is empty.");
        if (length > kMaxNativeMessage)
            return Refuse(out, "The message is too long (" + std::to_string(length) + " bytes; at most " +
                                   std::to_string(kMaxNativeMessage) + ").");
        std::vector<char> body(length);
        end = ReadUntil(in, body.data(), length, deadline, &got);
        if (end != ReadEnd::Complete)
            return Refuse(out, CutShort("The message", end, got, length));
        bool handedOver = false;
        const std::string answer = AnswerNativeMessage(std::string_view(body.data(), body.size()), handOver,
                                                       &handedOver);
        if (!SendAnswer(out, answer) || !handedOver)
            return 1;
    }
}

}  // namespace button
