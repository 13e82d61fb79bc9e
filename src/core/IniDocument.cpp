/*
 * Parses settings text into a list of classified lines and edits that list in place, so comments,
 * blank lines and unknown lines survive a read, change and write. The constructor picks the
 * encoding, splits on LF and tags each line as a section header, a key, other (blank or comment)
 * or bad. Lookups scan the list linearly: a section runs from its header to the next header.
 * Serialize writes the lines back in order and leaves out the bad ones.
 */
#include "core/IniDocument.h"

#include "core/TextCoding.h"

#include <cstdint>

namespace qv {

namespace {

// Strips only spaces and tabs; any other whitespace stays part of the text.
std::string_view Trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    size_t e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Private-profile reading drops one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v) {
    // Both ends must hold the same quote character: 'abc' gives abc, but 'abc" or a lone quote
    // character is returned unchanged.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Tab is the only control byte a line may hold. Any other byte below 0x20, including a CR that is
// not at the line's end, or DEL makes the line bad.
bool HasControlBytes(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return true;
    return false;
}

}  // namespace

// Folds only ASCII A-Z, so bytes of non-ASCII characters must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Reads each lead byte's count of continuation bytes (1 to 3) and requires that many 10xxxxxx
// bytes. It then rejects overlong forms, values above 0x10FFFF and surrogates. Example: C3 A9
// gives cp = (0x03<<6)|0x29 = 0xE9 and is accepted; C0 80 decodes to 0, which is below 0x80, so it
// is rejected.
bool IniDocument::IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The character occupies bytes i to i+n, so a character cut short by the end of the text
        // fails.
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string IniDocument::Cp1252ToUtf8(std::string_view text) {
    return Windows1252ToUtf8(text);
}

IniDocument::IniDocument(std::string_view raw) {
    std::string converted;
    // The encoding is decided once for the whole text: a single invalid sequence anywhere makes
    // every byte be read as Windows-1252.
    if (!IsValidUtf8(raw)) {
        converted = Cp1252ToUtf8(raw);
        raw = converted;
    }
    // Without this, the mark would stay in front of the first line, and a section header there
    // would become a bad line.
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t nl = raw.find('\n', pos);
        std::string_view line =
            raw.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // When the text ends in a newline, pos reaches the end and the loop stops, so no empty
        // last line is added.
        pos = nl == std::string_view::npos ? raw.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        Line l;
        l.text = std::string(line);
        std::string_view t = Trim(line);
        // This test runs on the untrimmed line before any other test, so such a line is bad even
        // when it looks like a key.
        if (HasControlBytes(line)) {
            l.kind = Kind::Bad;
            MarkDamaged("binary data in the file");
        } else if (t.empty() || t.front() == ';' || t.front() == '#') {
            l.kind = Kind::Other;
        } else if (t.front() == '[') {
            // Anything after the first ] is ignored: [ab]cd names section ab.
            size_t close = t.find(']');
            if (close == std::string_view::npos) {
                l.kind = Kind::Bad;
                MarkDamaged("unterminated section header");
            } else {
                l.kind = Kind::Section;
                l.name = std::string(Trim(t.substr(1, close - 1)));
            }
        } else if (size_t eq = t.find('='); eq != std::string_view::npos && eq > 0) {
            l.kind = Kind::Key;
            l.name = std::string(Trim(t.substr(0, eq)));
            // Quotes are kept here; only Get removes them.
            l.value = std::string(Trim(t.substr(eq + 1)));
        } else {
            l.kind = Kind::Bad;
            MarkDamaged("a line that is neither a section nor a key");
        }
        lines_.push_back(std::move(l));
    }
}

void IniDocument::MarkDamaged(const std::string& why) {
    if (!damaged_)
        damageReason_ = why;
    damaged_ = true;
}

// Only the first header of a name is found, so later sections with the same name are invisible to
// Get, Set and Keys.
int IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && EqualsNoCase(lines_[i].name, section))
            return static_cast<int>(i);
    return -1;
}

// Comment, blank and bad lines before the next header count as part of the section.
size_t IniDocument::SectionEnd(int header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
}

int IniDocument::FindKey(int header, std::string_view key) const {
    size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key && EqualsNoCase(lines_[i].name, key))
            return static_cast<int>(i);
    return -1;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    int header = FindSection(section);
    if (header < 0)
        return std::nullopt;
    int k = FindKey(header, key);
    if (k < 0)
        return std::nullopt;
    return std::string(Unquote(lines_[static_cast<size_t>(k)].value));
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) >= 0;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section)
            out.push_back(l.name);
    return out;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> out;
    int header = FindSection(section);
    if (header < 0)
        return out;
    size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key)
            out.push_back(lines_[i].name);
    return out;
}

// The key name is trimmed, but the value is stored exactly as given, and the line text is rebuilt
// as name=value.
void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    Line line;
    line.kind = Kind::Key;
    line.name = std::string(Trim(key));
    line.value = std::string(value);
    int header = FindSection(section);
    if (header >= 0) {
        int k = FindKey(header, key);
        if (k >= 0) {
            Line& existing = lines_[static_cast<size_t>(k)];
            existing.value = line.value;
            existing.text = existing.name + "=" + existing.value;
            return;
        }
        // After the section's last key, so blank lines and comments that
        // separate it from the next section stay where they are.
        size_t at = static_cast<size_t>(header) + 1;
        // Example: header at 0, keys at 1 and 2, a blank line at 3, the next header at 4: at ends
        // as 3, before the blank line. With no keys, the new key goes right after the header.
        for (size_t i = at; i < SectionEnd(header); ++i)
            if (lines_[i].kind == Kind::Key)
                at = i + 1;
        line.text = line.name + "=" + line.value;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        return;
    }
    // A missing section is appended at the end, under the name as given, followed by its one key.
    Line head;
    head.kind = Kind::Section;
    head.name = std::string(section);
    head.text = "[" + head.name + "]";
    lines_.push_back(std::move(head));
    line.text = line.name + "=" + line.value;
    lines_.push_back(std::move(line));
}

// The search restarts after each erase because the erase shifts every later index. The loop ends
// when no header of that name is left.
void IniDocument::RemoveSection(std::string_view section) {
    for (int header = FindSection(section); header >= 0; header = FindSection(section))
        lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

// Every matching section is copied, its comment and bad lines included, and nothing already here
// is replaced, so a name present in both ends up twice.
void IniDocument::AppendSectionFrom(const IniDocument& other, std::string_view section) {
    for (size_t i = 0; i < other.lines_.size(); ++i) {
        const Line& l = other.lines_[i];
        if (l.kind != Kind::Section || !EqualsNoCase(l.name, section))
            continue;
        const size_t end = other.SectionEnd(static_cast<int>(i));
        lines_.insert(lines_.end(), other.lines_.begin() + static_cast<std::ptrdiff_t>(i),
                      other.lines_.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

// Every kept line, the last one included, ends in CR LF. Unedited lines come out as they were
// read, minus a trailing CR.
std::string IniDocument::Serialize() const {
    std::string out;
    for (const Line& l : lines_) {
        if (l.kind == Kind::Bad)
            continue;
        out += l.text;
        out += "\r\n";
    }
    return out;
}

}  // namespace qv
