#pragma once
// Runs an independent command-line tool (openssl, md5sum, base64, xxd) as an
// oracle for the coding functions. Input bytes travel as hexadecimal through
// "xxd -r -p", so the shell never sees them.
#include <cstdio>
#include <string>
#include <string_view>

namespace oracle {

inline std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Output of "printf %s <hex of input> | xxd -r -p | <pipeline>", trailing newline removed.
inline std::string Run(std::string_view input, const std::string& pipeline) {
    const std::string command =
        "printf '%s' '" + ToHex(input) + "' | xxd -r -p | " + pipeline + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "<popen failed>";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0)
        return "<tool failed>";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace oracle
