#include "platform/RegistryStore.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace qv {

namespace {

constexpr int64_t kLockWaitMs = 5000;

// Key paths without leading, trailing or doubled backslashes.
std::string NormalizeKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// True when key is parent itself or lies below it.
bool IsAtOrBelow(std::string_view key, std::string_view parent) {
    if (key.size() < parent.size() || !SameText(key.substr(0, parent.size()), parent))
        return false;
    return key.size() == parent.size() || key[parent.size()] == '\\';
}

std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char n = text[++i];
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

}  // namespace

std::filesystem::path RegistryStore::DefaultPath() {
    return ConfigFolder() / "registry";
}

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}

std::vector<RegistryStore::Entry> RegistryStore::Load() const {
    std::vector<Entry> entries;
    std::string text;
    if (!ReadWholeFile(file_, text))
        return entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::string_view fields[4];
        size_t count = 0, start = 0;
        for (size_t i = 0; i <= line.size() && count < 4; ++i) {
            if (i == line.size() || (line[i] == '\t' && count < 3)) {
                fields[count++] = line.substr(start, i - start);
                start = i + 1;
            }
        }
        if (count != 4)
            continue;  // a damaged line is passed over
        Entry e{NormalizeKey(Unescape(fields[0])), Unescape(fields[1]), std::string(fields[2]),
                Unescape(fields[3])};
        if (e.key.empty() || (e.type != "sz" && e.type != "dword" && e.type != "key"))
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

template <typename Change>
bool RegistryStore::Modify(Change&& change, std::string* error) {
    if (!MakeFolders(file_.parent_path(), 0700, error))
        return false;
    FileLock lock(file_.string() + ".lock");
    ScopedFileLock held(lock, kLockWaitMs, error);
    if (!held.Locked())
        return false;
    std::vector<Entry> entries = Load();
    if (!change(entries)) {
        if (error)
            *error = "no such key or value";
        return false;
    }
    std::string text = "# Quorvane registry: key path, value name, type, data (TAB-separated)\n";
    for (const auto& e : entries)
        text += Escape(e.key) + '\t' + Escape(e.name) + '\t' + e.type + '\t' + Escape(e.data) + '\n';
    return WriteFileAtomic(file_, text, 0600, error);
}

std::optional<RegistryStore::Entry> RegistryStore::Find(std::string_view key, std::string_view name,
                                                        std::string_view type) const {
    const std::string k = NormalizeKey(key);
    for (const auto& e : Load())
        if (e.type == type && SameText(e.key, k) && SameText(e.name, name))
            return e;
    return std::nullopt;
}

namespace {
template <typename Entries>
void SetValue(Entries& entries, const std::string& key, std::string_view name, const char* type,
              std::string data) {
    // One value per name, whatever its type; an empty-key marker is no longer needed.
    std::erase_if(entries, [&](const auto& e) {
        return SameText(e.key, key) && (e.type == "key" || SameText(e.name, name));
    });
    entries.push_back({key, std::string(name), type, std::move(data)});
}
}  // namespace

bool RegistryStore::SetTyped(std::string_view key, std::string_view name, const char* type, std::string data,
                             std::string* error) {
    const std::string k = NormalizeKey(key);
    if (k.empty())
        return false;
    return Modify(
        [&](std::vector<Entry>& entries) {
            SetValue(entries, k, name, type, std::move(data));
            return true;
        },
        error);
}

bool RegistryStore::SetString(std::string_view key, std::string_view name, std::string_view value,
                              std::string* error) {
    return SetTyped(key, name, "sz", std::string(value), error);
}

bool RegistryStore::SetDword(std::string_view key, std::string_view name, uint32_t value,
                             std::string* error) {
    return SetTyped(key, name, "dword", std::to_string(value), error);
}

std::optional<std::string> RegistryStore::GetString(std::string_view key, std::string_view name) const {
    auto e = Find(key, name, "sz");
    if (!e)
        return std::nullopt;
    return e->data;
}

namespace {
std::optional<uint32_t> ParseDword(const std::string& data) {
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(data.data(), data.data() + data.size(), v);
    if (ec != std::errc() || p != data.data() + data.size())
        return std::nullopt;
    return v;
}
}  // namespace

std::optional<uint32_t> RegistryStore::GetDword(std::string_view key, std::string_view name) const {
    auto e = Find(key, name, "dword");
    if (!e)
        return std::nullopt;
    return ParseDword(e->data);
}

std::vector<RegistryStore::Value> RegistryStore::Values(std::string_view key) const {
    const std::string k = NormalizeKey(key);
    std::vector<Value> values;
    for (auto& e : Load()) {
        if (e.type == "key" || !SameText(e.key, k))
            continue;
        Value v{e.name, std::nullopt, std::nullopt};
        if (e.type == "sz")
            v.text = std::move(e.data);
        else if (e.type == "dword")
            v.dword = ParseDword(e.data);
        values.push_back(std::move(v));
    }
    return values;
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name, std::string* error) {
    const std::string k = NormalizeKey(key);
    return Modify(
        [&](std::vector<Entry>& entries) {
            auto n = std::erase_if(entries, [&](const Entry& e) {
                return e.type != "key" && SameText(e.key, k) && SameText(e.name, name);
            });
            if (n == 0)
                return false;
            // The key itself stays.
            bool keyLeft = std::any_of(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return IsAtOrBelow(e.key, k); });
            if (!keyLeft)
                entries.push_back({k, "", "key", ""});
            return true;
        },
        error);
}

bool RegistryStore::CreateKey(std::string_view key, std::string* error) {
    const std::string k = NormalizeKey(key);
    if (k.empty())
        return false;
    if (KeyExists(k))
        return true;
    return Modify(
        [&](std::vector<Entry>& entries) {
            entries.push_back({k, "", "key", ""});
            return true;
        },
        error);
}

bool RegistryStore::KeyExists(std::string_view key) const {
    const std::string k = NormalizeKey(key);
    if (k.empty())
        return false;
    for (const auto& e : Load())
        if (IsAtOrBelow(e.key, k))
            return true;
    return false;
}

bool RegistryStore::DeleteKey(std::string_view key, std::string* error) {
    const std::string k = NormalizeKey(key);
    if (k.empty())
        return false;
    return Modify(
        [&](std::vector<Entry>& entries) {
            return std::erase_if(entries, [&](const Entry& e) { return IsAtOrBelow(e.key, k); }) > 0;
        },
        error);
}

std::vector<std::string> RegistryStore::SubKeys(std::string_view key) const {
    const std::string k = NormalizeKey(key);
    std::vector<std::string> names;
    for (const auto& e : Load()) {
        if (e.key.size() <= k.size() || !IsAtOrBelow(e.key, k))
            continue;
        std::string rest = e.key.substr(k.size() + 1);
        rest = rest.substr(0, rest.find('\\'));
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, rest); }))
            names.push_back(rest);
    }
    return names;
}

std::vector<std::string> RegistryStore::ValueNames(std::string_view key) const {
    const std::string k = NormalizeKey(key);
    std::vector<std::string> names;
    for (const auto& e : Load())
        if (e.type != "key" && SameText(e.key, k))
            names.push_back(e.name);
    return names;
}

}  // namespace qv
