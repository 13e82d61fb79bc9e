#pragma once
// The settings store: every setting lives under a (section, key) pair in an
// INI file of the settings folder. The first component of the section name
// (up to its first backslash) names the file, so "Options\General" and
// "Options\Users" live in Options.ini and "Views\Grid" in Views.ini.
//
// The store keeps no state between calls: each call reads the file, and each
// write rewrites the whole file atomically under a lock that also holds
// against other processes, so concurrent writers lose no key.
//
// Strings of 255 characters or more (and strings holding line breaks, which a
// plain INI value cannot carry) are stored as a byte block with a companion
// "<key>_Size" key holding the length in bytes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Longest plain string value returned by a read.
constexpr size_t kSettingPlainMax = 254;
// Strings of this length and above are written as a byte block.
constexpr size_t kSettingLongString = 255;

// The folder the INI files live in (the data folder's "Settings" folder once
// the global options object is built).
std::string GetSettingsFolder();
void SetSettingsFolder(const std::string& folder);

// The file of a section; empty when the section cannot name a file of the
// settings folder (a '/' or a "." / ".." component), in which case reads give
// their defaults and writes are dropped with a log line.
std::string GetSettingsFilePath(std::string_view section);
char* GetSettingsFilePath(std::string_view section, char* out, size_t size);

int ReadSettingInt(std::string_view section, std::string_view key, int def);
int ReadSettingIntN(std::string_view section, std::string_view key, int index, int def);
void ReadSettingString(std::string& out, std::string_view section, std::string_view key,
                       std::string_view def);
void ReadSettingStringN(std::string& out, std::string_view section, std::string_view key, int index,
                        std::string_view def);
// ReadSettingStringN cut to size - 1 bytes (never inside a UTF-8 character); returns out.
char* ReadSettingStringNBuf(std::string_view section, std::string_view key, int index, char* out, size_t size,
                            std::string_view def);
// Reads a byte block of exactly size bytes; false (block untouched) when the
// key is missing or the stored block does not match in length or checksum.
bool ReadSettingStruct(std::string_view section, std::string_view key, void* block, size_t size);
// The key read as text; empty gives def, otherwise the text's leading number
// (an unsigned 32-bit value such as a colour comes back with the same bits).
int ReadSettingIntText(std::string_view section, std::string_view key, int def);

void WriteSettingInt(std::string_view section, std::string_view key, int value);
void WriteSettingIntN(std::string_view section, std::string_view key, int index, int value);
void WriteSettingString(std::string_view section, std::string_view key, std::string_view text);
void WriteSettingStringN(std::string_view section, std::string_view key, int index, std::string_view text);
void WriteSettingStruct(std::string_view section, std::string_view key, const void* block, size_t size);

// Gathers the writes this thread makes while it lives and stores them when it
// ends, each file rewritten once (under the lock, over a fresh read, so other
// writers lose nothing). Reads on this thread see the gathered writes.
class SettingsWriteBatch {
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
};

// Where the store reports damaged files and failed writes (the system log
// once it is open). The default drops the lines.
void SetSettingsStoreLogger(std::function<void(const std::string&)> logger);
// Reports a problem with a stored setting through the same logger.
void ReportSettingProblem(const std::string& line);

// The section that says where the program connects: the eBay, sign-in,
// web-snipe and member-service hosts, the loopback redirects and the CA
// bundle to trust. Settings restored from a backup or imported from a file
// never bring their own: the user's section is kept.
inline constexpr const char* kHostSettingsSection = "Options\\Hosts";

// The text of a settings file from elsewhere (an "Options.ini") with its host
// section replaced by the one in ownText, or dropped when ownText has none.
std::string KeepOwnHostSettings(std::string_view foreignText, std::string_view ownText);
// The same for a file on disk, rewritten atomically; ownFile may be missing
// (no own section). False with *error when a file cannot be read or written.
bool KeepOwnHostSettingsInFile(const std::string& foreignFile, const std::string& ownFile, std::string* error);

// The byte-block form: two upper-case hex digits per byte, then two of the sum
// of all bytes modulo 256. Decode returns false when the text is not exactly
// the block of size bytes.
std::string EncodeSettingBlock(const void* block, size_t size);
bool DecodeSettingBlock(std::string_view text, void* block, size_t size);
