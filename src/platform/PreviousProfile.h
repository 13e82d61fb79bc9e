#pragma once
// The previous major version's settings, kept read-only in the registry
// store under "software\Quorvane\Quorvane\<section>".
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
class RegistryStore;
}

// The registry key of a section of the previous version's settings.
std::string PreviousProfileKey(std::string_view section);

// A value of the previous version's settings; def when missing or of the other type.
int GetPreviousProfileInt(const qv::RegistryStore& store, std::string_view section, std::string_view entry,
                          int def);
std::string GetPreviousProfileString(const qv::RegistryStore& store, std::string_view section,
                                     std::string_view entry, std::string_view def);
// The value names a section holds.
std::vector<std::string> PreviousProfileNames(const qv::RegistryStore& store, std::string_view section);

// One section of the previous version's settings, read once. Names are
// compared without regard to ASCII case.
class PreviousSection {
public:
    PreviousSection(const qv::RegistryStore& store, std::string_view section);
    int GetInt(std::string_view entry, int def) const;
    std::string GetString(std::string_view entry, std::string_view def = {}) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    struct Value {
        std::optional<std::string> text;
        std::optional<int> number;
    };
    std::map<std::string, Value> values_;  // by lower-case name
    std::vector<std::string> names_;
};
