/*
 * Describes the running system from uname and os-release. Classify turns the kernel release into
 * three numbers and takes a printable product name from os-release. VersionName formats these into
 * one line. Both constructors end in Classify, so tests can feed their own strings. The free
 * functions either build a fresh SystemInfo on each call or use the one cached by TheSystemInfo.
 */
#include "core/SystemInfo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The first of the two files that opens is used even if it is empty. At most 64 KiB of it is kept.
std::string ReadOsRelease() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in)
            continue;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str().substr(0, 64 * 1024);
    }
    return {};
}

// The leading number of text from pos on; pos moves past it and one separator.
int NextNumber(std::string_view text, size_t& pos) {
    // Digits stop being taken once the value reaches 100000000, so the largest result is
    // 999999999, which keeps an int from overflowing. Example: "6.5.0-14" read three times gives
    // 6, 5 and 0. A string starting with a non-digit gives 0 and leaves pos in place, so every
    // later call also gives 0.
    int value = 0;
    bool any = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && value < 100000000) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        any = true;
    }
    if (any && pos < text.size() && (text[pos] == '.' || text[pos] == '-'))
        ++pos;
    return any ? value : 0;
}

// Only a value wrapped in matching quotes is changed. Inside double quotes a backslash keeps the
// next character literally, while single quotes keep backslashes. Example: "a\"b" in double quotes
// gives a"b, and a trailing backslash stays.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (quote == '"' && value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return std::string(value);
}

}  // namespace

std::string OsReleaseValue(std::string_view text, std::string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The key must start the line and be followed at once by '=', so looking up NAME does not
        // match a PRETTY_NAME line. "NAME=" matches and gives an empty value. The first matching
        // line wins.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return Unquote(line.substr(key.size() + 1));
        pos = end + 1;
    }
    return {};
}

SystemInfo::SystemInfo() {
    struct utsname u {};
    // A failed uname still classifies, with empty system strings, so the product name can come
    // from os-release alone.
    if (uname(&u) == 0)
        Classify(u.sysname, u.release, u.machine, ReadOsRelease());
    else
        Classify("", "", "", ReadOsRelease());
}

SystemInfo::SystemInfo(std::string_view sysname, std::string_view release, std::string_view machine,
                       std::string_view osRelease) {
    Classify(sysname, release, machine, osRelease);
}

SystemInfo::~SystemInfo() = default;

void SystemInfo::Classify(std::string_view sysname, std::string_view release, std::string_view machine,
                          std::string_view osRelease) {
    // Set to the constant whatever the input, so the version code does not depend on the strings
    // passed in.
    versionCode_ = kCurrentSystemCode;
    sysname_ = sysname;
    machine_ = machine;
    size_t pos = 0;
    major_ = NextNumber(release, pos);
    minor_ = NextNumber(release, pos);
    build_ = NextNumber(release, pos);
    std::string name = OsReleaseValue(osRelease, "PRETTY_NAME");
    // PRETTY_NAME wins. NAME is used only when PRETTY_NAME is missing or empty.
    if (name.empty())
        name = OsReleaseValue(osRelease, "NAME");
    // Printable characters only, at most 127 bytes.
    productName_.clear();
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            productName_ += c;
    if (productName_.size() > 127)
        productName_.resize(127);
}

bool SystemInfo::Is64Bit() const {
    // "x86_64" and "aarch64" count as 64-bit through the "64" substring. "s390x" has no such
    // substring and so is listed by name.
    return machine_.find("64") != std::string::npos || machine_ == "s390x";
}

std::string SystemInfo::VersionName() const {
    std::string name =
        productName_.empty() ? (sysname_.empty() ? std::string("Linux") : sysname_) : productName_;
    name += Is64Bit() ? " (64-bit)" : " (32-bit)";
    char tail[80];
    // Example: empty product name, sysname "Linux", machine "x86_64", release "6.5.0-14" gives
    // "Linux (64-bit) Build:0 6.5 [1]".
    std::snprintf(tail, sizeof tail, " Build:%d %d.%d [%d]", build_, major_, minor_, 1);
    return name + tail;
}

// Builds a fresh SystemInfo, so the files are reread on every call. The text is cut to outLen - 1
// bytes. The return value comes from BuildNumber even when out is null.
int GetWindowsVersionName(char* out, int outLen) {
    SystemInfo info;
    if (out && outLen > 0)
        std::snprintf(out, static_cast<size_t>(outLen), "%s", info.VersionName().c_str());
    return info.BuildNumber();
}

// Read once on first use. Later changes to the system files are not seen through this instance.
const SystemInfo& TheSystemInfo() {
    static const SystemInfo info;
    return info;
}

bool IsWindows10OrLater() {
    // Compares versionCode_, which Classify always sets to kCurrentSystemCode, so the answer is
    // the same on any system.
    return TheSystemInfo().GetVersionCode() > 23;
}

bool IsWindowsVistaOrLater(bool* is64Bit) {
    SystemInfo info;
    if (is64Bit)
        *is64Bit = info.Is64Bit();
    return info.GetVersionCode() > 15;
}
