#include "channel/BrowserProtocol.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

#include "channel/SharedTextChannel.h"
#include "platform/Clock.h"

int BrowserReplyCode(std::string_view text) {
    if (text.size() == kReplyFail.size() && strncasecmp(text.data(), kReplyFail.data(), text.size()) == 0)
        return kResultBrowserFail;
    if (text == kReplyCancel) return kResultBrowserCancel;
    if (text == kReplyError) return kResultBrowserError;
    return 0;
}

namespace {

// channel.Receive, looking at stopped every kStopCheckMs; false on time-out or stop.
bool ReceiveUnlessStopped(SharedTextChannel& channel, std::string& out, int64_t ms,
                          const std::function<bool()>& stopped) {
    if (!stopped) return channel.Receive(out, ms) != 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stopped()) {
            out.clear();
            return false;
        }
        const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now())
                                 .count();
        if (channel.Receive(out, std::clamp<int64_t>(left, 0, kStopCheckMs)) != 0) return true;
        if (left <= kStopCheckMs) return false;
    }
}

}  // namespace

int ReadBrowserReply(SharedTextChannel& channel, std::string& out, int64_t ms, int rounds,
                     const std::function<bool()>& stopped) {
    out.clear();
    for (int i = 0;; ++i) {
        size_t previous = out.size();
        if (!ReceiveUnlessStopped(channel, out, ms, stopped)) return kResultNoReply;
        if (out.size() == previous || previous > kSettledLengthLimit || i >= rounds) return 0;
        qv::GetClock().SleepMs(kSettleGapMs);
        channel.Send(kCommandWait);
    }
}

std::vector<std::string> SplitString(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (end + 1 == text.size()) break;  // a trailing separator adds nothing
    }
    return fields;
}

std::string MakeUrlCommand(std::string_view address) { return "URL\t" + std::string(address); }

std::string MakeFullInputCommand(std::string_view elementId, std::string_view text) {
    std::string command = "FULLINPUT\t";
    command.append(elementId);
    command += '\t';
    command.append(text);
    return command;
}
