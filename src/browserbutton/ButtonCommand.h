#pragma once
// The browser button's command: it hands the address of the page the user is
// looking at to the main program, tagged as an "add auction or list page"
// request. The address is outside input: characters that could end the tags
// or split the argument are percent-encoded, and an address too long for the
// main program's record is refused.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
class RegistryStore;
}

namespace button {

// Longest address the main program takes from the button: it reads at most
// 2047 characters between "<ADD_QV_AAL_ITEM>" and "</ADD_QV_END>", and the
// count and address tags take 27 of them. A longer address would start the
// main program with a request it ignores.
constexpr size_t kMaxButtonUrlLength = 2047 - 27;
// The main program's file in its install folder.
constexpr const char kMainProgramName[] = "Quorvane";

// The main program's path from the install path the registry store holds for
// this machine and this user (see the lookup order in the source); empty
// when none is found.
std::string FindMainProgramPath(const qv::RegistryStore& store);

// The address with '<', '>', '"', blanks, control characters and runs of '-'
// (which could be read as program options) percent-encoded. Equivalent as an
// address; harmless as command-line text.
std::string EncodeButtonUrl(std::string_view url);

// The tagged argument for the main program, or false with *error set when the
// address is empty or longer than kMaxButtonUrlLength once encoded.
bool BuildButtonArgument(std::string_view url, std::string* argument, std::string* error);

// True for an https address on an eBay site: the only pages the button
// hands over (an item page, or a list page to import from). *reason says
// why another is refused.
bool IsButtonAddress(std::string_view url, std::string* reason);

// Starts a program from an argument vector (args[0] is the program's own
// name); false with *error set when it could not be started.
using ButtonSpawner =
    std::function<bool(const std::string& program, const std::vector<std::string>& args, std::string* error)>;
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args, std::string* error);

// Starts the main program at program with the tagged address. False with
// *error set when the address is refused (empty, too long, not an eBay
// page), the path is not absolute, or nothing was started.
bool StartMainProgram(const std::string& program, std::string_view url, std::string* error,
                      const ButtonSpawner& spawner = SpawnDetached);
// StartMainProgram with the failure logged; 0 when the program was started, else 1.
int ExecButtonCommand(const std::string& program, std::string_view url);
// The whole command: find the main program, build the argument and start it.
// False with *error set when nothing was started.
bool RunButtonCommand(const qv::RegistryStore& store, std::string_view url, std::string* error,
                      const ButtonSpawner& spawner = SpawnDetached);

// Where the button's refusals and failures are logged (stderr by default).
void SetButtonLog(std::function<void(const std::string&)> log);
void ButtonLog(const std::string& text);

}  // namespace button
