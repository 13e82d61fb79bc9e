#pragma once
// The browser button in Chromium and Firefox: the browser extension sends
// the address of the page being viewed to the native-messaging host
// "com.quorvane.application", which is quorvane-button started by the
// browser. A message is a 32-bit length in the computer's byte order and
// that many bytes of JSON, {"url": "<address>"}; each gets one answer in the
// same form, {"ok": true} or {"ok": false, "error": "<why>"}. The messages
// come from whatever page the user visits: a message that is too long, cut
// short or not understood is answered with an error and nothing more is read.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace button {

constexpr const char kNativeHostName[] = "com.quorvane.application";
// Longest message taken from the browser.
constexpr uint32_t kMaxNativeMessage = 1024 * 1024;
// How long the rest of a message may take once its first byte came.
constexpr int kNativeMessageTimeoutMs = 10000;
// How long the host waits for a next message before it ends.
constexpr int kNativeIdleTimeoutMs = 60000;

// True when the arguments are those a browser starts its host with:
// Chromium's "chrome-extension://<id>/" (the caller's origin), or Firefox's
// manifest path and extension id.
bool IsNativeHostStart(int argc, const char* const* argv);

// Hands an address over as the button's command does; false with *error set
// when nothing was handed over.
using NativeHandOver = std::function<bool(const std::string& url, std::string* error)>;

// The answer to one message's JSON text; *handedOver tells whether the
// address went to the main program.
std::string AnswerNativeMessage(std::string_view json, const NativeHandOver& handOver, bool* handedOver);

// Serves messages from the descriptor in and answers on out until the
// browser closes the pipe (0) or a message is refused (1).
int RunNativeHost(int in, int out, const NativeHandOver& handOver, int messageTimeoutMs = kNativeMessageTimeoutMs,
                  int idleTimeoutMs = kNativeIdleTimeoutMs);

}  // namespace button
