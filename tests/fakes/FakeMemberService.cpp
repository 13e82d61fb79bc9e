#include "fakes/FakeMemberService.h"

#include "fakes/TestCertificates.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fakes {

namespace {

std::string DigestHex(const EVP_MD* md, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

struct FakeMemberService::Impl {
    Impl() : site(MakeOptions()) {}
    static FakeEbay::Options MakeOptions() {
        FakeEbay::Options options;
        options.hosts = {kHost};
        options.caCommonName = "Quorvane Member Test CA";
        return options;
    }

    std::string Base() const { return std::string("https://") + kHost; }

    void Login(const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (!answerOverride.empty()) {
            res.set_content(answerOverride, "text/plain");
            return;
        }
        std::string digest = Md5Lower(password);
        if (digestMode == MemberDigest::Wrong)
            digest = Md5Lower(password + "x");
        else if (digestMode == MemberDigest::Capital)
            digest = Upper(digest);
        std::string answer = "Result=" + std::to_string(resultCode) + "\r\n";
        answer += "Time=" + std::to_string(site.NowMs() / 1000 + clockOffset) + "\r\n";
        answer += "UID=" + std::to_string(userId) + "\r\n";
        answer += "Digest=" + digest + "\r\n";
        if (hasUpdate)
            answer += "UpdateInfo=" + Base() + "/update.ini\r\n";
        res.set_content(answer, "text/plain");
    }

    std::string Ini() const {
        const std::string full = installer;
        const std::string small = installer.substr(0, installer.size() / 2);
        const int64_t shortBy = installerMode == InstallerMode::Short ? 1000 : 0;
        auto digest = [&](const std::string& bytes) {
            return installerMode == InstallerMode::WrongDigest ? Sha256Lower(bytes + "x") : Sha256Lower(bytes);
        };
        std::string ini = "[Program]\r\n";
        auto add = [&](const char* key, const std::string& value) {
            if (!value.empty())
                ini += std::string(key) + "=" + value + "\r\n";
        };
        add("CurrentVersion", update.currentVersion);
        add("QvUpdateFileSize", std::to_string(static_cast<int64_t>(full.size()) + shortBy));
        add("QvUpdateFilePath", Base() + "/files/Qv3Update.exe");
        add("MIN_CurrentVersion", update.minVersion);
        add("MIN_QvUpdateFileSize", std::to_string(static_cast<int64_t>(small.size()) + shortBy));
        add("MIN_QvUpdateFilePath", Base() + "/files/Qv3UpdateMin.exe");
        if (update.withDigest) {
            add("QvUpdateFileSha256", digest(full));
            add("MIN_QvUpdateFileSha256", digest(small));
        }
        add("InfoUrl", update.infoUrl);
        add("InfoToolTip", update.infoToolTip);
        add("InfoToVersion", update.infoToVersion);
        add("InfoFromVersion", update.infoFromVersion);
        ini += update.extra;
        return ini;
    }

    mutable std::mutex mutex;
    FakeEbay site;
    std::string name = "member";
    std::string password = "secret";
    int userId = 42;
    int resultCode = 0;
    MemberDigest digestMode = MemberDigest::Right;
    int64_t clockOffset = 0;
    std::string answerOverride;
    bool hasUpdate = false;
    UpdateInfo update;
    std::string installer = std::string(300000, 'i');
    InstallerMode installerMode = InstallerMode::Exact;
};

FakeMemberService::FakeMemberService() : impl_(std::make_unique<Impl>()) {
    FakeEbay& site = impl_->site;
    site.AddRoute("GET", "/update3\\.php",
                  [this](const httplib::Request& q, httplib::Response& r) { impl_->Login(q, r); });
    site.AddRoute("GET", "/update\\.ini", [this](const httplib::Request&, httplib::Response& r) {
        r.set_content(UpdateIni(), "text/plain");
    });
    site.AddRoute("GET", "/files/Qv3Update(Min)?\\.exe", [this](const httplib::Request& q, httplib::Response& r) {
        std::lock_guard lock(impl_->mutex);
        const bool small = q.path.find("Min") != std::string::npos;
        const std::string& all = impl_->installer;
        r.set_content(small ? all.substr(0, all.size() / 2) : all, "application/octet-stream");
    });
    site.SetPage("/revisions.php", "<html><body><h1>What's new</h1></body></html>");
    site.SetPage("/members.php", "<html><body><h1>Forgotten your password?</h1></body></html>");
}

FakeMemberService::~FakeMemberService() {
    Stop();
}

bool FakeMemberService::Start() {
    return impl_->site.Start();
}
void FakeMemberService::Stop() {
    impl_->site.Stop();
}
std::string FakeMemberService::BaseAddress() const {
    return impl_->Base();
}
std::vector<std::string> FakeMemberService::ConnectToEntries() const {
    return impl_->site.ConnectToEntries();
}
const std::string& FakeMemberService::CaFile() const {
    return impl_->site.CaFile();
}
std::string FakeMemberService::WriteCaBundleWith(const std::string& otherCaFile) const {
    const std::string path =
        (std::filesystem::path(impl_->site.CaFile()).parent_path() / "bundle-with-member-ca.pem").string();
    std::ifstream other(otherCaFile);
    std::stringstream text;
    text << other.rdbuf();
    std::ofstream out(path, std::ios::trunc);
    out << text.str() << "\n" << impl_->site.Certificates().CaPem();
    return out.good() ? path : std::string();
}

std::string FakeMemberService::ConnectToEntry() const {
    return std::string(kHost) + ":443:127.0.0.1:" + std::to_string(impl_->site.Port());
}

FakeEbay& FakeMemberService::Site() {
    return impl_->site;
}

void FakeMemberService::SetMember(const std::string& name, const std::string& password, int userId) {
    std::lock_guard lock(impl_->mutex);
    impl_->name = name;
    impl_->password = password;
    impl_->userId = userId;
}
void FakeMemberService::SetResultCode(int code) {
    std::lock_guard lock(impl_->mutex);
    impl_->resultCode = code;
}
void FakeMemberService::SetDigest(MemberDigest digest) {
    std::lock_guard lock(impl_->mutex);
    impl_->digestMode = digest;
}
void FakeMemberService::SetClockOffsetSeconds(int64_t seconds) {
    std::lock_guard lock(impl_->mutex);
    impl_->clockOffset = seconds;
}
void FakeMemberService::SetAnswerOverride(const std::string& answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answerOverride = answer;
}
void FakeMemberService::SetUpdate(const UpdateInfo& info) {
    std::lock_guard lock(impl_->mutex);
    impl_->update = info;
    impl_->hasUpdate = true;
}
void FakeMemberService::ClearUpdate() {
    std::lock_guard lock(impl_->mutex);
    impl_->hasUpdate = false;
}
void FakeMemberService::SetInstaller(const std::string& bytes, InstallerMode mode) {
    std::lock_guard lock(impl_->mutex);
    impl_->installer = bytes;
    impl_->installerMode = mode;
}
void FakeMemberService::SetServerError(bool on) {
    impl_->site.ClearFaults();
    if (on) {
        Fault fault;
        fault.status = 503;
        fault.body = "<html><body>Service unavailable</body></html>";
        impl_->site.AddFault(fault);
    }
}
void FakeMemberService::SetResponseDelayMs(int ms) {
    impl_->site.SetResponseDelayMs(ms);
}

std::vector<RecordedRequest> FakeMemberService::Requests() const {
    return impl_->site.Requests();
}
std::vector<RecordedRequest> FakeMemberService::LoginRequests() const {
    return impl_->site.RequestsTo("/update3.php");
}
std::string FakeMemberService::UpdateIni() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->Ini();
}

std::string FakeMemberService::Md5Lower(const std::string& text) {
    return DigestHex(EVP_md5(), text);
}
std::string FakeMemberService::Sha256Lower(const std::string& text) {
    return DigestHex(EVP_sha256(), text);
}

}  // namespace fakes
