#pragma once
// The fake member service: the maker's login and update pages over TLS on
// 127.0.0.1 under the service's real host name (libcurl's connect-to leads
// there):
//   GET /update3.php?req=<name;version>   the member's state, one key=value a line
//                                         (Result, Time, UID, Digest, UpdateInfo)
//   GET /update.ini                       the update information (section "Program")
//   GET /files/Qv3Update.exe              the full installer
//   GET /files/Qv3UpdateMin.exe           the smaller installer
//   GET /revisions.php, /members.php      plain pages
// The switches make it answer as a broken or hostile service would; every
// request is recorded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeEbay.h"

namespace fakes {

// How the password digest of the login answer is given.
enum class MemberDigest {
    Right,    // lower-case MD5 of the member's password
    Wrong,    // the digest of another password
    Capital,  // the right digest in capital letters
};

// What the installer pages serve against what the update information says.
enum class InstallerMode {
    Exact,        // the bytes the size and digest name
    Short,        // 1000 bytes fewer than the size named
    WrongDigest,  // the digest named is not the one of the bytes
};

// The keys of the update information; empty values are left out.
struct UpdateInfo {
    std::string currentVersion = "3.5.13.0";
    std::string minVersion;  // MIN_CurrentVersion
    std::string infoUrl;
    std::string infoToolTip;
    std::string infoToVersion;
    std::string infoFromVersion;
    bool withDigest = true;  // the SHA-256 keys are given
    std::string extra;       // appended to the section as it is
};

class FakeMemberService {
public:
    static constexpr const char* kHost = "members.quorvane.com";

    FakeMemberService();
    ~FakeMemberService();

    bool Start();
    void Stop();  // later connections are refused
    std::string BaseAddress() const;  // "https://members.quorvane.com"
    std::vector<std::string> ConnectToEntries() const;
    const std::string& CaFile() const;
    // A CA bundle that trusts this service and the CA of otherCaFile (one
    // "CaBundle" setting for two fakes); its path, empty on failure.
    std::string WriteCaBundleWith(const std::string& otherCaFile) const;
    // The connect-to entry for the service's port 443, first in a list.
    std::string ConnectToEntry() const;
    FakeEbay& Site();

    void SetMember(const std::string& name, const std::string& password, int userId = 42);
    // The answer's result code: 0, or 97/98 for a rejected login.
    void SetResultCode(int code);
    void SetDigest(MemberDigest digest);
    // The service's clock against the computer's, in seconds.
    void SetClockOffsetSeconds(int64_t seconds);
    // Answers the login page with this text instead of the built one.
    void SetAnswerOverride(const std::string& answer);
    // No update information in the answer (the default has one).
    void SetUpdate(const UpdateInfo& info);
    void ClearUpdate();
    // The installers' bytes (the smaller one is the first half of them).
    void SetInstaller(const std::string& bytes, InstallerMode mode = InstallerMode::Exact);
    // Every answer a 503.
    void SetServerError(bool on);
    void SetResponseDelayMs(int ms);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> LoginRequests() const;
    // The update information as served.
    std::string UpdateIni() const;
    // The lower-case MD5 and SHA-256 hexadecimal digests the service uses.
    static std::string Md5Lower(const std::string& text);
    static std::string Sha256Lower(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
