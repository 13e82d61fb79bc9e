#pragma once
// The main program's own profile: per-section values (window placements,
// column widths, first-run marks) kept in the registry store under
// "Software\Quorvane\Quorvane 3". Not the settings files of the data folder.
#include <string>
#include <string_view>

namespace qv {

class AppProfile {
public:
    // "HKEY_CURRENT_USER\Software\Quorvane\Quorvane 3\<section>".
    static std::string SectionKey(std::string_view section);

    // A missing value, or one of the other type, gives the default.
    static int GetInt(std::string_view section, std::string_view entry, int def);
    static std::string GetString(std::string_view section, std::string_view entry, std::string_view def = {});
    static bool WriteInt(std::string_view section, std::string_view entry, int value);
    static bool WriteString(std::string_view section, std::string_view entry, std::string_view value);
};

}  // namespace qv
