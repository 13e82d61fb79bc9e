#pragma once
// The text form of a settings file, read and written the way the program's
// settings have always been kept: "[Section]" headers, "Key=Value" lines,
// names matched without regard to case, values trimmed and a surrounding
// pair of quotes dropped on reading. Lines we do not understand are kept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IniDocument {
public:
    IniDocument() = default;
    // Parses file contents. Text that is not valid UTF-8 is taken as
    // Windows-1252 (files written by older versions of the program).
    explicit IniDocument(std::string_view text);

    // The value of key in section, or nothing when either is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets the value, adding the section and the key when needed.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool HasSection(std::string_view section) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    // Removes every section of that name, header and lines.
    void RemoveSection(std::string_view section);
    // Appends a copy of every section of that name in other, as it stands there.
    void AppendSectionFrom(const IniDocument& other, std::string_view section);

    // The file text, lines ending in CR LF. Unreadable lines of a damaged file
    // are dropped.
    std::string Serialize() const;

    // True when the text held binary garbage or lines that are neither a
    // section, a key, a comment nor blank.
    bool Damaged() const { return damaged_; }
    const std::string& DamageReason() const { return damageReason_; }

    static bool IsValidUtf8(std::string_view text);
    static std::string Cp1252ToUtf8(std::string_view text);

private:
    enum class Kind { Other, Section, Key, Bad };
    struct Line {
        Kind kind = Kind::Other;
        std::string text;   // the line as read (Other/Bad) or written
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed
    };
    // Index of the section's header line, or -1.
    int FindSection(std::string_view section) const;
    // Index of the key's line inside the section starting at header, or -1.
    int FindKey(int header, std::string_view key) const;
    // One past the last line of the section starting at header.
    size_t SectionEnd(int header) const;
    void MarkDamaged(const std::string& why);

    std::vector<Line> lines_;
    bool damaged_ = false;
    std::string damageReason_;
};

// ASCII case-insensitive equality, as section and key names are compared.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qv
