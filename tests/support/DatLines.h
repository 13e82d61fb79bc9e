#pragma once
// ".dat" import lines for tests: a line of blanks with fields put at their
// columns, and times in the file's form (local time).
#include <algorithm>
#include <ctime>
#include <string>

#include "core/Time.h"

struct DatLine {
    std::string line = std::string(1200, ' ');
    DatLine& Put(size_t offset, size_t width, const std::string& text) {
        line.replace(offset, std::min(width, text.size()), text.substr(0, width));
        return *this;
    }
};

inline std::string DatTimeText(CTime t) {
    const time_t seconds = t.GetTime();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
