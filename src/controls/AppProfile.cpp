/*
 * Reads and writes integer and string values under one fixed registry key plus an optional
 * section, through a fresh RegistryStore for each call.
 */
#include "controls/AppProfile.h"

#include "platform/RegistryStore.h"

namespace qv {

namespace {

constexpr const char* kProfileRoot = "HKEY_CURRENT_USER\\Software\\Quorvane\\Quorvane 3";

}  // namespace

std::string AppProfile::SectionKey(std::string_view section) {
    std::string key = kProfileRoot;
    // An empty section addresses the root key itself.
    if (!section.empty()) {
        key += '\\';
        key += section;
    }
    return key;
}

int AppProfile::GetInt(std::string_view section, std::string_view entry, int def) {
    auto value = RegistryStore().GetDword(SectionKey(section), entry);
    // The dword goes back through int, so a value written by WriteInt as -1, stored as 4294967295,
    // reads back as -1.
    return value ? static_cast<int>(*value) : def;
}

std::string AppProfile::GetString(std::string_view section, std::string_view entry, std::string_view def) {
    auto value = RegistryStore().GetString(SectionKey(section), entry);
    return value ? *value : std::string(def);
}

bool AppProfile::WriteInt(std::string_view section, std::string_view entry, int value) {
    return RegistryStore().SetDword(SectionKey(section), entry, static_cast<uint32_t>(value));
}

bool AppProfile::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
    return RegistryStore().SetString(SectionKey(section), entry, value);
}

}  // namespace qv
