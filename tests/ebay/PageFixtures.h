#pragma once
// The stored eBay pages the page readers are tested on (tests/ebay/pages).
#include <initializer_list>
#include <string>

#include "platform/AtomicFile.h"

inline std::string PageFixturePath(const std::string& name) {
    return std::string(QV_SOURCE_DIR) + "/tests/ebay/pages/" + name;
}

// The page's bytes; empty when the fixture is missing.
inline std::string ReadPageFixture(const std::string& name) {
    std::string text;
    if (!qv::ReadWholeFile(PageFixturePath(name), text)) return {};
    return text;
}

// The good auction page with every line that holds one of the markers removed.
inline std::string PageWithoutLines(const std::string& name, std::initializer_list<const char*> markers) {
    const std::string page = ReadPageFixture(name);
    std::string out;
    size_t from = 0;
    while (from < page.size()) {
        size_t eol = page.find('\n', from);
        if (eol == std::string::npos) eol = page.size() - 1;
        const std::string line = page.substr(from, eol + 1 - from);
        bool drop = false;
        for (const char* m : markers) drop = drop || line.find(m) != std::string::npos;
        if (!drop) out += line;
        from = eol + 1;
    }
    return out;
}
