#include "platform/PreviousProfile.h"

#include "platform/RegistryStore.h"

#include <algorithm>

namespace {
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

constexpr std::string_view kPreviousVersionKey = "HKEY_CURRENT_USER\\software\\Quorvane\\Quorvane";
}

std::string PreviousProfileKey(std::string_view section) {
    return std::string(kPreviousVersionKey) + "\\" + std::string(section);
}

int GetPreviousProfileInt(const qv::RegistryStore& store, std::string_view section, std::string_view entry,
                          int def) {
    const auto value = store.GetDword(PreviousProfileKey(section), entry);
    return value ? static_cast<int>(*value) : def;
}

std::string GetPreviousProfileString(const qv::RegistryStore& store, std::string_view section,
                                     std::string_view entry, std::string_view def) {
    auto value = store.GetString(PreviousProfileKey(section), entry);
    return value ? std::move(*value) : std::string(def);
}

std::vector<std::string> PreviousProfileNames(const qv::RegistryStore& store, std::string_view section) {
    return store.ValueNames(PreviousProfileKey(section));
}

PreviousSection::PreviousSection(const qv::RegistryStore& store, std::string_view section) {
    for (auto& v : store.Values(PreviousProfileKey(section))) {
        Value value;
        value.text = std::move(v.text);
        if (v.dword)
            value.number = static_cast<int>(*v.dword);
        names_.push_back(v.name);
        values_[Lower(v.name)] = std::move(value);
    }
}

int PreviousSection::GetInt(std::string_view entry, int def) const {
    const auto it = values_.find(Lower(entry));
    return it != values_.end() && it->second.number ? *it->second.number : def;
}

std::string PreviousSection::GetString(std::string_view entry, std::string_view def) const {
    const auto it = values_.find(Lower(entry));
    return it != values_.end() && it->second.text ? *it->second.text : std::string(def);
}
