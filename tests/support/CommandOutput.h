#pragma once
// What a shell command writes to its standard output, for tests that check
// files with the system's own tools (unzip, pdfinfo, python3).
#include <cstdio>
#include <string>

namespace qv::test {

inline std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace qv::test
