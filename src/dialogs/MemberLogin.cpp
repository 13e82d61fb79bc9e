/*
 * Keeps the member settings in section "Options", builds the member service's addresses from a
 * configured base, and judges the service's login answer by clock skew, result code and password
 * digest. It also reads the update information and picks the installer to offer. ReadUpdateIni
 * fills an UpdateIniValues that ChooseUpdate and InfoLinkShown then read; both compare versions
 * through ParseVersion and CompareVersions. The information link the main window shows is the one
 * piece of shared state, copied in and out under its own mutex.
 */
#include "dialogs/MemberLogin.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "core/Cipher.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/IniDocument.h"
#include "core/SettingsStore.h"
#include "core/TextCoding.h"
#include "engine/WebSnipeService.h"

namespace {

constexpr char kOptions[] = "Options";

// Guards g_link; each reader gets a copy taken under the lock, so no caller holds a reference into
// the shared value.
std::mutex g_linkMutex;
MemberInfoLink g_link;

// An absent value gives an empty string, a present one its first length bytes.
std::string Cut(const std::optional<std::string>& value, size_t length) {
    return value ? value->substr(0, length) : std::string();
}

// rfind at position 0 only matches at the start, so the text must begin with the scheme and still
// pass IsWebAddress.
bool IsHttpsAddress(const std::string& address) {
    return address.rfind("https://", 0) == 0 && IsWebAddress(address);
}

// Exactly 64 hexadecimal digits, upper or lower case.
bool IsSha256(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// A size in bytes: digits only, at most 12 of them.
std::optional<int64_t> ReadSize(const std::string& text) {
    // At most 12 digits keeps the value below 10^12, so strtoll cannot overflow and no sign or
    // blank reaches it.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

// ---------------------------------------------------------------- settings

MemberSettings LoadMemberSettings() {
    MemberSettings s;
    ReadSettingString(s.name, kOptions, "MemberName", "");
    std::string stored;
    ReadSettingString(stored, kOptions, "MemberPass", "");
    if (CGlobals::LooksEnciphered(stored)) {
        s.password = DecryptStoredValue(stored);
    } else {
        // A clear password of an older file: kept, and enciphered on disk at once.
        s.password = stored;
        // An empty stored password is left as it is instead of being written back enciphered.
        if (!stored.empty())
            WriteSettingString(kOptions, "MemberPass", EncryptStoredValue(stored));
    }
    s.rememberMe = ReadSettingInt(kOptions, "RememberMe", 0) != 0;
    s.uid = ReadSettingInt(kOptions, "UID", 0);
    // The member state gets name and password on every load, whichever way the password was
    // stored.
    SetMemberCredentials({s.name, s.password});
    return s;
}

void SaveMemberSettings(const MemberSettings& s) {
    WriteSettingString(kOptions, "MemberName", s.name);
    // An empty password is stored empty, not as an enciphered empty text.
    WriteSettingString(kOptions, "MemberPass", s.password.empty() ? std::string() : EncryptStoredValue(s.password));
    WriteSettingInt(kOptions, "RememberMe", s.rememberMe ? 1 : 0);
    SetMemberCredentials({s.name, s.password});
}

std::string MemberServiceBase() {
    std::string base;
    ReadSettingString(base, kHostSettingsSection, "MemberServiceBase", kDefaultMemberServiceBase);
    // An empty value or the default itself returns the default without a check or a report.
    if (base.empty() || base == kDefaultMemberServiceBase)
        return kDefaultMemberServiceBase;
    if (!IsWebSnipeBaseAddress(base)) {
        ReportSettingProblem("Setting [" + std::string(kHostSettingsSection) +
                             "] MemberServiceBase is not an https address; default used");
        return kDefaultMemberServiceBase;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string MemberServicePage(const std::string& page) {
    return MemberServiceBase() + "/" + page;
}

std::string MemberLoginAddress(const std::string& name, const std::string& version) {
    // Name and version are joined first, so the separator also passes through UrlEncode.
    std::string req = name + ";" + version;
    UrlEncode(req);
    return MemberServicePage("update3.php?req=" + req);
}

// ---------------------------------------------------------------- versions

std::optional<std::vector<int>> ParseVersion(const std::string& text) {
    std::vector<int> fields;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string field = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty field refuses "", "1..2" and "1.2."; at most 9 digits keeps atoi inside int.
        if (field.empty() || field.size() > 9 || field.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        fields.push_back(std::atoi(field.c_str()));
        if (fields.size() > 4)
            return std::nullopt;
        if (dot == std::string::npos)
            return fields;
        start = dot + 1;
    }
}

int CompareVersions(const std::vector<int>& a, const std::vector<int>& b) {
    // Missing fields count as 0, so {1,2} equals {1,2,0}.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the answer

int64_t ClockSkewDays(int64_t serviceSeconds, int64_t localSeconds) {
    // Positive when the local clock is ahead; integer division truncates, so 259,199 seconds is 2
    // days and -259,199 is -2.
    return (localSeconds - serviceSeconds) / 86400;
}

bool SkewAcceptable(int64_t serviceSeconds, int64_t localSeconds) {
    const int64_t days = ClockSkewDays(serviceSeconds, localSeconds);
    // Only a skew of at most two whole days either way passes; 259,200 seconds (3 days) fails.
    return days < 3 && days > -3;
}

std::string PasswordDigest(const std::string& password) {
    // 32 hexadecimal digits plus the terminator; a failed MD5Hex gives an empty digest.
    char hex[33] = {};
    if (!MD5Hex(hex, sizeof hex, password.data(), static_cast<int>(password.size())))
        return {};
    std::string out(hex);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool LoginRejected(int resultCode, const std::string& digest, const std::string& password) {
    if (resultCode == 97 || resultCode == 98)
        return true;
    const std::string expected = PasswordDigest(password);
    // The digest must match byte for byte, so an upper-case answer is rejected, and so is any
    // answer when the digest could not be computed.
    return expected.empty() || digest != expected;
}

// ---------------------------------------------------------------- update information

bool ReadUpdateIni(const std::string& text, UpdateIniValues* v) {
    const qv::IniDocument ini(text);
    // Without the section the values are left untouched.
    if (!ini.HasSection("Program"))
        return false;
    auto get = [&](const char* key, size_t length) { return Cut(ini.Get("Program", key), length); };
    v->currentVersion = get("CurrentVersion", 31);
    v->fileSize = get("QvUpdateFileSize", 31);
    v->filePath = get("QvUpdateFilePath", 259);
    v->fileSha256 = get("QvUpdateFileSha256", 64);
    v->minVersion = get("MIN_CurrentVersion", 31);
    v->minFileSize = get("MIN_QvUpdateFileSize", 31);
    v->minFilePath = get("MIN_QvUpdateFilePath", 259);
    v->minFileSha256 = get("MIN_QvUpdateFileSha256", 64);
    v->infoUrl = get("InfoUrl", 255);
    v->infoToolTip = get("InfoToolTip", 255);
    v->infoToVersion = get("InfoToVersion", 31);
    v->infoFromVersion = get("InfoFromVersion", 31);
    return true;
}

UpdateOffer ChooseUpdate(const UpdateIniValues& v, const std::string& ownVersion, std::string* problem) {
    // Cleared first, so an empty problem together with an empty offer means the own version is up
    // to date.
    problem->clear();
    const auto own = ParseVersion(ownVersion);
    const auto newest = ParseVersion(v.currentVersion);
    if (!own || !newest) {
        *problem = "the version \"" + (own ? v.currentVersion : ownVersion) + "\" cannot be read";
        return {};
    }
    if (CompareVersions(*own, *newest) >= 0)
        return {};
    // Starts with the full installer; the version offered stays the newest even when the smaller
    // installer is chosen below.
    UpdateOffer offer{v.filePath, 0, v.fileSha256, v.currentVersion};
    std::string size = v.fileSize;
    if (!v.minVersion.empty()) {
        const auto min = ParseVersion(v.minVersion);
        if (!min) {
            *problem = "the version \"" + v.minVersion + "\" cannot be read";
            return {};
        }
        // own >= MIN_CurrentVersion switches address, digest and size to the MIN_ fields together.
        if (CompareVersions(*own, *min) >= 0) {
            offer.address = v.minFilePath;
            offer.sha256 = v.minFileSha256;
            size = v.minFileSize;
        }
    }
    const auto bytes = ReadSize(size);
    // Only the first failing check is reported: address, then digest, then size.
    if (!IsHttpsAddress(offer.address))
        *problem = "the installer's address is not https";
    else if (!IsSha256(offer.sha256))
        *problem = "the installer has no SHA-256 digest";
    else if (!bytes)
        *problem = "the installer's size is not a number";
    if (!problem->empty())
        return {};
    // bytes is set here, since an unreadable size would have left a problem.
    offer.size = *bytes;
    return offer;
}

// With from "2.0" and to "3.0": own "2.5" shows the link, "3.0" and "1.9" do not.
bool InfoLinkShown(const std::string& ownVersion, const std::string& fromVersion, const std::string& toVersion) {
    const auto own = ParseVersion(ownVersion);
    if (!own)
        return false;
    if (!toVersion.empty()) {
        const auto to = ParseVersion(toVersion);
        if (!to || CompareVersions(*own, *to) >= 0)
            return false;
    }
    if (!fromVersion.empty()) {
        const auto from = ParseVersion(fromVersion);
        if (!from || CompareVersions(*own, *from) < 0)
            return false;
    }
    return true;
}

MemberInfoLink GetMemberInfoLink() {
    std::lock_guard lock(g_linkMutex);
    return g_link;
}

void SetMemberInfoLink(const MemberInfoLink& link) {
    std::lock_guard lock(g_linkMutex);
    g_link = link;
}
