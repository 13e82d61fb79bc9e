#pragma once
// The standard output of a shell command line (tests that check files with
// the system's tools, such as the zip tools).
#include <cstdio>
#include <string>

inline std::string ShellText(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}
