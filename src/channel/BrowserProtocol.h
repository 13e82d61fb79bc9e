#pragma once
// The command language between the main program and the sign-in browser, and
// the main program's way of reading a page until it has settled.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SharedTextChannel;

// Replies that are not a page source.
inline constexpr std::string_view kReplyFail = "###FAIL";
inline constexpr std::string_view kReplyCancel = "###CANCEL";
inline constexpr std::string_view kReplyError = "###ERROR";

// Result codes of a conversation.
constexpr int kResultNoReply = 209;
constexpr int kResultBrowserFail = 273;
constexpr int kResultBrowserCancel = 294;
constexpr int kResultBrowserError = 295;

// Reading times of the main program.
constexpr int64_t kReplyWaitMs = 60000;        // the window is hidden
constexpr int64_t kShownReplyWaitMs = 300000;  // the user works in the shown window
constexpr int kHiddenReadRounds = 10;
constexpr int64_t kSettleGapMs = 350;
constexpr size_t kSettledLengthLimit = 200000;
// How often a wait for the browser looks whether it was stopped (a cancel).
constexpr int64_t kStopCheckMs = 100;

// 273 for "###FAIL" (any case), 294 for "###CANCEL", 295 for "###ERROR", else 0.
int BrowserReplyCode(std::string_view text);

// Reads the browser's reply and, while the page still changes, asks for it
// again ("WAIT") kSettleGapMs apart until two readings have the same length, a
// reading is longer than kSettledLengthLimit, or `rounds` more readings were
// made. Returns 0 with the reply in out, or kResultNoReply (out empty) when a
// reading brought nothing within ms. (The length is out.size(): a reply that
// happens to be 209 characters long is still a reply.) With stopped, each
// wait also ends within kStopCheckMs once stopped() is true: kResultNoReply.
int ReadBrowserReply(SharedTextChannel& channel, std::string& out, int64_t ms, int rounds,
                     const std::function<bool()>& stopped = {});

// Cuts text at every separator. An empty text gives no field; two adjacent
// separators give an empty field, a leading one an empty first field, a
// trailing one adds nothing. Fields are not shortened.
std::vector<std::string> SplitString(std::string_view text, char separator);

// Command texts.
std::string MakeUrlCommand(std::string_view address);
std::string MakeFullInputCommand(std::string_view elementId, std::string_view text);
inline constexpr std::string_view kCommandShow = "SHOW";
inline constexpr std::string_view kCommandReload = "RELOAD";
inline constexpr std::string_view kCommandWait = "WAIT";
inline constexpr std::string_view kCommandExit = "EXIT";
