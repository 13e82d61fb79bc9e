#pragma once
// The sign-in browser's side of the command language: which command a text
// is, how a text is typed key by key, and the script that focuses a field.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class SignInCommand {
    Url,        // "URL" TAB address
    Js,         // "JS" TAB script
    FullInput,  // "FULLINPUT" TAB element id TAB text
    Wait,
    Show,
    Reload,
    Exit,
    Unknown,  // a word not in the table: nothing is done
    Fail,     // a malformed command: answered "###FAIL"
};

struct ParsedCommand {
    SignInCommand command = SignInCommand::Fail;
    std::vector<std::string> fields;
};

// Splits at TAB and checks the field count: 0 or more than 3 fields, or a
// count that does not fit URL, JS or FULLINPUT, is Fail.
ParsedCommand ParseSignInCommand(std::string_view text);

// One character to type: with Shift held for the characters that need it on
// a US keyboard (!"#$%&()*+:<>?@A-Z^_{|}~).
struct KeyStroke {
    char32_t ch;
    bool shift;
};
bool NeedsShift(char32_t ch);
std::vector<KeyStroke> PlanKeystrokes(std::string_view utf8Text);

// "var el = document.getElementById(<id>);if(el) el.focus();" with the id as a
// JavaScript string literal, so an id can never break out into code.
std::string BuildFocusScript(std::string_view elementId);
std::string JsStringLiteral(std::string_view text);

// Ends the given process's own child processes (the browser engine's helpers):
// up to 3 rounds of TERM, 500 ms grace, then KILL. Never touches others.
void KillOwnHelperProcesses(pid_t parent);

// The exit watchdog of a closing sign-in browser, on a thread of its own: end
// runs graceMs after the start, but never while the browser engine is still
// ending, which still writes the profile's files; then it
// waits up to hangMs more for the engine and runs end all the same. The
// returned function says that the engine has ended.
std::function<void()> StartExitWatchdog(int64_t graceMs, int64_t hangMs, std::function<void()> end);

// The two words of the command line (cache word, channel word), or false when
// the arguments do not make exactly two non-empty words that are safe as a
// folder name.
bool ParseSignInCommandLine(const std::vector<std::string>& args, std::string& cacheWord, std::string& channelWord);
