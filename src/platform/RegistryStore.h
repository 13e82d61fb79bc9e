#pragma once
// The program's registry: a small hierarchical store of named values under
// key paths such as "HKEY_CURRENT_USER\Software\...\Run", kept in one text
// file in the configuration folder. Key paths and value names are compared
// without regard to ASCII case, as the programs that share them expect. Every
// change rewrites the file atomically under a lock shared with the other
// programs of the user.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class RegistryStore {
public:
    // The store of the user: "$XDG_CONFIG_HOME/Quorvane/registry".
    static std::filesystem::path DefaultPath();
    RegistryStore() : RegistryStore(DefaultPath()) {}
    explicit RegistryStore(std::filesystem::path file);

    // Values. The empty name is the key's default value.
    bool SetString(std::string_view key, std::string_view name, std::string_view value,
                   std::string* error = nullptr);
    bool SetDword(std::string_view key, std::string_view name, uint32_t value, std::string* error = nullptr);
    // Empty when the value is missing or of the other type.
    std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
    std::optional<uint32_t> GetDword(std::string_view key, std::string_view name) const;
    // Every value of a key, read at once: a dword's text is empty.
    struct Value {
        std::string name;
        std::optional<std::string> text;
        std::optional<uint32_t> dword;
    };
    std::vector<Value> Values(std::string_view key) const;
    // False when there was no such value.
    bool DeleteValue(std::string_view key, std::string_view name, std::string* error = nullptr);

    // Keys. A key exists once created or once it holds a value or a sub-key.
    bool CreateKey(std::string_view key, std::string* error = nullptr);
    bool KeyExists(std::string_view key) const;
    // Removes the key, its values and every key below it; false when absent.
    bool DeleteKey(std::string_view key, std::string* error = nullptr);
    std::vector<std::string> SubKeys(std::string_view key) const;
    std::vector<std::string> ValueNames(std::string_view key) const;

    const std::filesystem::path& File() const { return file_; }

private:
    struct Entry {
        std::string key;
        std::string name;
        std::string type;  // "sz", "dword" or "key" (a key without values)
        std::string data;
    };
    std::vector<Entry> Load() const;
    template <typename Change>
    bool Modify(Change&& change, std::string* error);
    bool SetTyped(std::string_view key, std::string_view name, const char* type, std::string data,
                  std::string* error);
    std::optional<Entry> Find(std::string_view key, std::string_view name, std::string_view type) const;

    std::filesystem::path file_;
};

}  // namespace qv
