#pragma once
// The member service's login and update information without a display: the
// member settings, the service's address, the decisions on its answer, the
// versions and which installer is offered. The dialog (DlgLogin.h) and the
// main window's update check build on these.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ImportPageLogic.h"  // IsWebAddress
#include "engine/HostSettings.h"       // kDefaultMemberServiceBase

struct CUrlToFileRequest;

// ---- settings (section "Options") ----
struct MemberSettings {
    std::string name;      // "MemberName"
    std::string password;  // "MemberPass", stored enciphered
    bool rememberMe = false;
    int uid = 0;
};
// Reads the settings (a clear password of an older file is accepted and
// stored enciphered at once) and hands name and password to the member state.
MemberSettings LoadMemberSettings();
// Stores name, password (enciphered) and "Remember me"; the member state gets them.
void SaveMemberSettings(const MemberSettings& settings);

// The service's base address: "MemberServiceBase" of "Options\Hosts", https
// only (another value is ignored with a log line); kDefaultMemberServiceBase without one.
std::string MemberServiceBase();
// base + "/" + page, e.g. "members.php?forgot_name".
std::string MemberServicePage(const std::string& page);
// The login address: "update3.php?req=" with the member name and the
// program's version, URL-encoded; never the password.
std::string MemberLoginAddress(const std::string& name, const std::string& version);

// ---- versions ----
// Up to four dot-separated fields of 1 to 9 digits; anything else is none.
std::optional<std::vector<int>> ParseVersion(const std::string& text);
// Field by field, missing fields as 0: <0, 0, >0.
int CompareVersions(const std::vector<int>& a, const std::vector<int>& b);

// ---- the answer ----
// Whole days between the service's clock and ours, truncated toward zero.
int64_t ClockSkewDays(int64_t serviceSeconds, int64_t localSeconds);
bool SkewAcceptable(int64_t serviceSeconds, int64_t localSeconds);
// Mode 1: rejected on result 97 or 98 or when the digest is not exactly the
// lower-case MD5 hexadecimal of the password.
bool LoginRejected(int resultCode, const std::string& digest, const std::string& password);
// The password's MD5 in 32 lower-case hexadecimal digits.
std::string PasswordDigest(const std::string& password);
constexpr size_t kMaxMemberPassword = 60;

// ---- update information ----
struct UpdateIniValues {
    std::string currentVersion, fileSize, filePath, fileSha256;
    std::string minVersion, minFileSize, minFilePath, minFileSha256;
    std::string infoUrl, infoToolTip, infoToVersion, infoFromVersion;
};
// Reads section "Program" of the update information (each value cut to its
// length); false when the text is not one.
bool ReadUpdateIni(const std::string& text, UpdateIniValues* values);

// What the update check offers: the installer's address, size and digest and
// the newest version. Empty address: nothing offered.
struct UpdateOffer {
    std::string address;
    int64_t size = 0;
    std::string sha256;
    std::string version;
    bool Offered() const { return !address.empty(); }
};
// The installer for own version: none unless the newest version is newer; the
// smaller one when own >= MIN_CurrentVersion. Addresses must be https and
// digests 64 hexadecimal digits, sizes numbers: otherwise nothing is offered
// and *problem says why.
UpdateOffer ChooseUpdate(const UpdateIniValues& values, const std::string& ownVersion, std::string* problem);
// The information link is shown to own version when from <= own < to (an
// empty bound is none; an unreadable bound hides the link).
bool InfoLinkShown(const std::string& ownVersion, const std::string& fromVersion, const std::string& toVersion);

// The information link the main window shows (address and tooltip); empty when none.
struct MemberInfoLink {
    std::string url;
    std::string toolTip;
};
MemberInfoLink GetMemberInfoLink();
void SetMemberInfoLink(const MemberInfoLink& link);
