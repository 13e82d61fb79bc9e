#include "browserbutton/ButtonCommand.h"

#include <cstdio>
#include <optional>

#include "platform/EbayAddress.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

namespace button {

namespace {

constexpr const char kMachineProgramKey[] = "HKEY_LOCAL_MACHINE\\software\\Quorvane";
constexpr const char kUserProgramKey[] = "HKEY_CURRENT_USER\\software\\Quorvane";
constexpr const char kMachinePreviousKey[] = "HKEY_LOCAL_MACHINE\\software\\Quorvane\\Quorvane";
constexpr const char kUserPreviousKey[] = "HKEY_CURRENT_USER\\software\\Quorvane\\Quorvane";
constexpr const char kInstallPath[] = "InstallPath";
// The longest install path read from the store.
constexpr size_t kMaxInstallPath = 259;

std::function<void(const std::string&)>& LogFunction() {
    static std::function<void(const std::string&)> log;
    return log;
}

std::optional<std::string> ReadInstallPath(const qv::RegistryStore& store, const char* key) {
    auto value = store.GetString(key, kInstallPath);
    if (value && value->size() > kMaxInstallPath)
        value->resize(kMaxInstallPath);
    return value;
}

std::string ProgramIn(const std::string& installPath) {
    return installPath + "/" + kMainProgramName;
}

bool NeedsEncoding(std::string_view url, size_t i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '<' || c == '>' || c == '"')
        return true;
    if (c == '-')
        return (i > 0 && url[i - 1] == '-') || (i + 1 < url.size() && url[i + 1] == '-');
    return false;
}

}  // namespace

// The machine's "InstallPath" of "software\Quorvane", else the user's; then
// the same value of "software\Quorvane\Quorvane", where the machine's value
// wins outright. A user key that does not exist ends the search.
std::string FindMainProgramPath(const qv::RegistryStore& store) {
    std::string path;
    if (auto value = ReadInstallPath(store, kMachineProgramKey)) {
        path = ProgramIn(*value);
    } else {
        if (!store.KeyExists(kUserProgramKey))
            return path;
        if (auto user = ReadInstallPath(store, kUserProgramKey))
            path = ProgramIn(*user);
    }
    if (auto value = ReadInstallPath(store, kMachinePreviousKey))
        return ProgramIn(*value);
    if (!store.KeyExists(kUserPreviousKey))
        return path;
    if (auto user = ReadInstallPath(store, kUserPreviousKey))
        path = ProgramIn(*user);
    return path;
}

std::string EncodeButtonUrl(std::string_view url) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        if (!NeedsEncoding(url, i)) {
            out += url[i];
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(url[i]);
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
    return out;
}

bool BuildButtonArgument(std::string_view url, std::string* argument, std::string* error) {
    if (url.empty()) {
        *error = "The page has no address.";
        return false;
    }
    const std::string encoded = EncodeButtonUrl(url);
    if (encoded.size() > kMaxButtonUrlLength) {
        *error = "The page address is too long (" + std::to_string(encoded.size()) + " characters; at most " +
                 std::to_string(kMaxButtonUrlLength) + ").";
        return false;
    }
    *argument = "<ADD_QV_AAL_ITEM><COUNT>0</COUNT><URL>" + encoded + "</URL></ADD_QV_END>";
    return true;
}

bool IsButtonAddress(std::string_view url, std::string* reason) {
    const std::string address(url);
    std::string scheme = address.substr(0, 8);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (scheme != "https://") {
        *reason = "Only eBay pages can be added: the page is not an https address.";
        return false;
    }
    const std::string host = qv::AddressHost(address);
    if (host.empty() || !qv::IsHostInDomains(host, qv::DefaultEbayDomains())) {
        *reason = "Only eBay pages can be added: " + (host.empty() ? std::string("the address names no host")
                                                                   : host + " is not an eBay site") + ".";
        return false;
    }
    return true;
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    return qv::SpawnProcess(program, args, error) > 0;
}

bool StartMainProgram(const std::string& program, std::string_view url, std::string* error,
                      const ButtonSpawner& spawner) {
    std::string argument;
    if (!BuildButtonArgument(url, &argument, error) || !IsButtonAddress(url, error))
        return false;
    if (program.empty() || program.front() != '/') {
        *error = program.empty() ? "Quorvane is not installed (no install path is registered)."
                                 : "The registered install path is not absolute: " + program;
        return false;
    }
    std::string spawnError;
    if (!spawner(program, {program, argument}, &spawnError)) {
        *error = "Cannot start " + program + ": " + spawnError;
        return false;
    }
    return true;
}

bool RunButtonCommand(const qv::RegistryStore& store, std::string_view url, std::string* error,
                      const ButtonSpawner& spawner) {
    return StartMainProgram(FindMainProgramPath(store), url, error, spawner);
}

int ExecButtonCommand(const std::string& program, std::string_view url) {
    std::string error;
    if (!StartMainProgram(program, url, &error)) {
        ButtonLog(error);
        return 1;
    }
    return 0;
}

void SetButtonLog(std::function<void(const std::string&)> log) {
    LogFunction() = std::move(log);
}

void ButtonLog(const std::string& text) {
    if (LogFunction())
        LogFunction()(text);
    else
        std::fprintf(stderr, "Quorvane64: %s\n", text.c_str());
}

}  // namespace button
