// The member-service login: the decisions on versions, installers, clocks and
// digests as tables, then the login dialog and LoginToMemberService against
// the fake member service over TLS.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/DialogServices.h"
#include "core/Dump.h"
#include "core/SettingsStore.h"
#include "dialogs/DlgLogin.h"
#include "dialogs/MemberLogin.h"
#include "dialogs/OptionsFixture.h"
#include "engine/HostSettings.h"
#include "fakes/FakeMemberService.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr char kRejected[] = "Invalid username or password.\nPress click here if you've forgotten your password.";
constexpr char kDigest64[] = "09ecb6ebc8bcefc733f6f2ec44f791abeed6a99edf0cc31519637898aebd52d8";

// Reads the whole file in binary mode, so EverythingWritten searches the bytes exactly as they are
// stored.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------- tables

TEST(MemberVersions, ComparedFieldByField) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"3.5.12.0", "3.5.13.0", -1}, {"3.5.10.0", "3.6.0.0", -1}, {"3.6.0.0", "3.5.10.0", 1},
        {"3.5.9.0", "3.5.10.0", -1},  {"3.5", "3.5.0.0", 0},       {"10.0.0.0", "9.9.9.9", 1},
    };
    for (const Case& c : cases) {
        auto a = ParseVersion(c.a), b = ParseVersion(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(c.order, CompareVersions(*a, *b)) << c.a << " " << c.b;
    }
    // ParseVersion refuses each of these: the empty text, empty or lettered fields, a fifth field,
    // a leading or trailing dot, a sign, an inner space, and a 40-digit field.
    for (const char* bad : {"", "3..x", "3.5.x.0", "3.5.0.0.1", ".3", "3.", "-3.5", "3 .5",
                            "1234567890123456789012345678901234567890"})
        EXPECT_FALSE(ParseVersion(bad)) << bad;
}

// Builds update information with a full installer of 2000 bytes and a smaller one of 1000 bytes.
// Each installer has its own address and digest, so the tests can tell which one was offered from
// the address and size alone. An empty min leaves the smaller installer without a MIN version.
UpdateIniValues Info(const std::string& newest, const std::string& min = "") {
    UpdateIniValues v;
    v.currentVersion = newest;
    v.fileSize = "2000";
    v.filePath = "https://members.quorvane.com/files/Qv3Update.exe";
    v.fileSha256 = kDigest64;
    v.minVersion = min;
    v.minFileSize = "1000";
    v.minFilePath = "https://members.quorvane.com/files/Qv3UpdateMin.exe";
    v.minFileSha256 = std::string(64, 'b');
    return v;
}

TEST(MemberVersions, WhichInstallerIsOffered) {
    struct Case {
        const char* name;
        UpdateIniValues info;
        const char* own;
        const char* address;  // "" = none
        int64_t size;
        bool problem;
    };
    // Each variant below breaks exactly one field of the full installer and leaves the rest as
    // Info built it.
    UpdateIniValues noDigest = Info("3.5.13.0");
    noDigest.fileSha256.clear();
    UpdateIniValues httpPath = Info("3.5.13.0");
    httpPath.filePath = "http://members.quorvane.com/files/Qv3Update.exe";
    UpdateIniValues scriptPath = Info("3.5.13.0");
    scriptPath.filePath = "javascript:alert(1)";
    UpdateIniValues filePath = Info("3.5.13.0");
    filePath.filePath = "file:///etc/passwd";
    UpdateIniValues badSize = Info("3.5.13.0");
    badSize.fileSize = "12ab";
    const Case cases[] = {
        {"newer", Info("3.5.13.0"), "3.5.12.0", "https://members.quorvane.com/files/Qv3Update.exe", 2000, false},
        {"3.6 after 3.5.10", Info("3.6.0.0"), "3.5.10.0", "https://members.quorvane.com/files/Qv3Update.exe", 2000,
         false},
        {"same", Info("3.5.12.0"), "3.5.12.0", "", 0, false},
        {"older", Info("3.5.11.0"), "3.5.12.0", "", 0, false},
        {"smaller installer", Info("3.5.13.0", "3.5.10.0"), "3.5.12.0",
         "https://members.quorvane.com/files/Qv3UpdateMin.exe", 1000, false},
        {"full installer below MIN", Info("3.5.13.0", "3.5.10.0"), "3.5.9.0",
         "https://members.quorvane.com/files/Qv3Update.exe", 2000, false},
        {"no digest", noDigest, "3.5.12.0", "", 0, true},
        {"http installer", httpPath, "3.5.12.0", "", 0, true},
        {"javascript installer", scriptPath, "3.5.12.0", "", 0, true},
        {"file installer", filePath, "3.5.12.0", "", 0, true},
        {"size not a number", badSize, "3.5.12.0", "", 0, true},
        {"unreadable newest", Info("3..x"), "3.5.12.0", "", 0, true},
        {"40-digit newest", Info(std::string(40, '9')), "3.5.12.0", "", 0, true},
        {"unreadable MIN", Info("3.5.13.0", "3..x"), "3.5.12.0", "", 0, true},
    };
    for (const Case& c : cases) {
        std::string problem;
        const UpdateOffer offer = ChooseUpdate(c.info, c.own, &problem);
        EXPECT_EQ(c.address, offer.address) << c.name;
        EXPECT_EQ(c.size, offer.size) << c.name;
        // Only the emptiness of the problem text is checked, not its wording.
        EXPECT_EQ(c.problem, !problem.empty()) << c.name << ": " << problem;
        // The offered version is the newest currentVersion even when the smaller installer is the
        // one chosen.
        if (offer.Offered())
            EXPECT_EQ(c.info.currentVersion, offer.version) << c.name;
    }
}

TEST(MemberVersions, InformationLinkBounds) {
    struct Case {
        const char* own;
        const char* from;
        const char* to;
        bool shown;
    } cases[] = {
        {"3.5.0.0", "3.5.0.0", "3.5.12.0", true},   {"3.5.11.0", "3.5.0.0", "3.5.12.0", true},
        {"3.5.12.0", "3.5.0.0", "3.5.12.0", false}, {"3.4.9.0", "3.5.0.0", "3.5.12.0", false},
        {"3.5.12.0", "", "", true},                 {"3.5.12.0", "3..x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, InfoLinkShown(c.own, c.from, c.to)) << c.own;
    // IsWebAddress needs http or https plus a host without spaces. Plain http passes here,
    // although ChooseUpdate refuses an http installer.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x", "https://a b", "https://"})
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
    EXPECT_TRUE(IsWebAddress("http://members.quorvane.com/news"));
}

// SkewAcceptable takes the answer's time and then the local time. It accepts 2 days 1 hour off in
// either direction, refuses 3 days 1 hour ahead and 3 days behind, and refuses a zero time.
TEST(MemberAnswer, ClockSkewAndDigest) {
    const int64_t now = 1'800'000'000;
    const int64_t hour = 3600, day = 86400;
    EXPECT_TRUE(SkewAcceptable(now + 2 * day + hour, now));
    EXPECT_TRUE(SkewAcceptable(now - 2 * day - hour, now));
    EXPECT_FALSE(SkewAcceptable(now + 3 * day + hour, now));
    EXPECT_FALSE(SkewAcceptable(now - 3 * day, now));
    EXPECT_FALSE(SkewAcceptable(0, now));

    // md5("secret") in small letters, from the md5sum tool.
    const std::string digest = "5ebe2294ecd0e0f08eab7690d2a6ee69";
    EXPECT_EQ(digest, PasswordDigest("secret"));
    // LoginRejected turns the login down for result 97 or 98 even when the digest matches. The
    // digest must match exactly, so capitals, a trailing space or a password differing only in
    // case all reject.
    EXPECT_FALSE(LoginRejected(0, digest, "secret"));
    EXPECT_TRUE(LoginRejected(97, digest, "secret"));
    EXPECT_TRUE(LoginRejected(98, digest, "secret"));
    EXPECT_TRUE(LoginRejected(0, "5EF50BDFAEBA5BE9DABDC9804099A663", "secret"));
    EXPECT_TRUE(LoginRejected(0, digest + " ", "secret"));
    EXPECT_TRUE(LoginRejected(0, digest, "Secret"));
}

// ---------------------------------------------------------------- against the fake service

class MemberLoginTest : public OptionsFixture {
protected:
    // Points the host settings at the fake service's CA file and connect-to entry, then reloads
    // them so the TLS requests reach the fake. The login mode and hooks are reset so no earlier
    // test leaks into this one, and message boxes answer Yes unless a case changes it.
    void SetUp() override {
        OptionsFixture::SetUp();
        ASSERT_TRUE(service.Start());
        WriteSettingString(kHostSettingsSection, "CaBundle", service.CaFile());
        WriteSettingString(kHostSettingsSection, "ConnectTo", service.ConnectToEntry());
        LoadHostSettings();
        ResetMemberLoginMode();
        SetMemberLoginHooks({});
        answer = QMessageBox::Yes;
    }
    // Clears the hooks, the mode and the credentials held in memory before the base fixture
    // removes its folders.
    void TearDown() override {
        SetMemberLoginHooks({});
        ResetMemberLoginMode();
        SetMemberCredentials({});
        OptionsFixture::TearDown();
    }
    // Stores the member as the login reads it; the last field is 0.
    void Member(const std::string& name, const std::string& password, bool remember = false) {
        SaveMemberSettings({name, password, remember, 0});
    }
    // Lists the Temp folder under the data folder. The error_code turns a missing folder into an
    // empty list instead of an exception, and the tests expect that list to be empty after every
    // login.
    std::vector<fs::path> TempFiles() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(qv::DataFolder() / "Temp", ec)) out.push_back(e.path());
        return out;
    }
    // Everything the program sent or wrote: requests as they arrived, and every file of the data and settings folders.
    std::string EverythingWritten() {
        std::string all;
        // Flattens each request into its method, path, query, body and headers, so a search finds
        // a value wherever it was sent.
        for (const auto& r : service.Requests()) {
            all += r.method + " " + r.path + "?" + r.query + "\n" + r.body;
            for (const auto& [k, v] : r.headers) all += k + ": " + v + "\n";
        }
        std::error_code ec;
        // Appends every regular file under the test home, so settings and data files are searched
        // as well.
        for (const auto& e : fs::recursive_directory_iterator(home.Root(), ec))
            if (e.is_regular_file())
                all += ReadAll(e.path());
        return all;
    }
    fakes::FakeMemberService service;
};

TEST_F(MemberLoginTest, LoginOutcomesAgainstTheService) {
    // expected is the return value, storedUid is what the UID setting holds afterwards, and
    // balloon is the dialog's text.
    struct Case {
        const char* name;
        int resultCode;
        fakes::MemberDigest digest;
        int64_t clockOffset;
        int expected;
        int storedUid;
        const char* balloon;
    };
    const int64_t hour = 3600, day = 86400;
    // UID 42 is stored whenever the answer's clock is within bounds, even when the login is
    // rejected with 205. The answers 3 days 1 hour ahead or behind return 0, leave UID at 0 and
    // show no balloon, so their result and digest are not acted on.
    const Case cases[] = {
        {"accepted", 0, fakes::MemberDigest::Right, 0, 0, 42, ""},
        {"97 with a matching digest", 97, fakes::MemberDigest::Right, 0, 205, 42, kRejected},
        {"98", 98, fakes::MemberDigest::Right, 0, 205, 42, kRejected},
        {"wrong digest", 0, fakes::MemberDigest::Wrong, 0, 205, 42, kRejected},
        {"capital digest", 0, fakes::MemberDigest::Capital, 0, 205, 42, kRejected},
        {"clock 2 d 1 h ahead", 0, fakes::MemberDigest::Right, 2 * day + hour, 0, 42, ""},
        {"clock 3 d 1 h ahead: not used", 97, fakes::MemberDigest::Wrong, 3 * day + hour, 0, 0, ""},
        {"clock 3 d 1 h behind: not used", 0, fakes::MemberDigest::Right, -3 * day - hour, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Clears the UID and the login mode for each case so that every row starts as a first
        // login.
        WriteSettingInt("Options", "UID", 0);
        ResetMemberLoginMode();
        service.SetMember("member", "secret", 42);
        service.SetResultCode(c.resultCode);
        service.SetDigest(c.digest);
        service.SetClockOffsetSeconds(c.clockOffset);
        Member("member", "secret");
        CDlgLogin dialog(1, nullptr);
        EXPECT_EQ(c.expected, LoginToMemberService(&dialog, 1, true, true, nullptr)) << c.name;
        EXPECT_EQ(c.storedUid, ReadSettingInt("Options", "UID", 0)) << c.name;
        EXPECT_EQ(c.balloon, dialog.BalloonText().toStdString()) << c.name;
        // A shown balloon always points at the forgot-password control.
        if (*c.balloon)
            EXPECT_EQ(CDlgLogin::IDC_FORGOT, dialog.BalloonControl()) << c.name;
        EXPECT_TRUE(TempFiles().empty()) << c.name;
    }
    // None of these outcomes opens a message box.
    EXPECT_TRUE(messages.empty());
}

TEST_F(MemberLoginTest, RequestCarriesNameAndVersionButNeverThePassword) {
    // The password holds @, a space, & and =, which encoding would change. The program's output is
    // then searched for the raw text, the percent-encoded start and the part after the space.
    const std::string password = "p@ss w0rd&Secret=1";
    service.SetMember("member", password);
    service.SetUpdate({});
    Member("member", password);
    UpdateOffer offer;
    ASSERT_EQ(0, LoginToMemberService(nullptr, 1, false, true, &offer));
    const auto logins = service.LoginRequests();
    ASSERT_EQ(1u, logins.size());
    // The query is the name, a percent-encoded ";" and then the program's version text, with no
    // password.
    EXPECT_EQ("req=member%3B" + GetFileVersionText(), logins[0].query);
    const std::string all = EverythingWritten();
    for (const std::string& form : {password, std::string("p%40ss"), std::string("w0rd&Secret")})
        EXPECT_EQ(std::string::npos, all.find(form)) << form;
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MemberLoginTest, ServiceTroubleAsksToContinueOffline) {
    Member("member", "secret");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int answer;
        int expected;
        const char* text;
    };
    // Both a server error and a refused connection ask with the same text. Yes gives 0 and No
    // gives 7022 for the server error.
    const Case cases[] = {
        {"server error, Yes", [&] { service.SetServerError(true); }, QMessageBox::Yes, 0,
         "Unable to login please try again\n"},
        {"server error, No", [&] { service.SetServerError(true); }, QMessageBox::No, 7022,
         "Unable to login please try again\n"},
        {"refused, Yes", [&] { service.Stop(); }, QMessageBox::Yes, 0, "Unable to login please try again\n"},
    };
    for (const Case& c : cases) {
        messages.clear();
        c.arrange();
        answer = c.answer;
        const int result = LoginToMemberService(nullptr, 1, true, true, nullptr);
        if (c.expected == 0)
            EXPECT_EQ(0, result) << c.name;
        else
            EXPECT_EQ(c.expected, result) << c.name;
        ASSERT_EQ(1u, messages.size()) << c.name;
        EXPECT_EQ(0u, messages[0].rfind(c.text, 0)) << messages[0];
        EXPECT_NE(std::string::npos, messages[0].find("\n\nContinue Offline?")) << messages[0];
        EXPECT_TRUE(TempFiles().empty()) << c.name;
        // The service stays stopped after the refused case, so the calls below all meet a refused
        // connection.
        service.SetServerError(false);
    }
    // The refused connection reports the transfer code behind Yes and No.
    answer = QMessageBox::No;
    // No on a refused connection returns the transfer code, which is above 7000.
    const int refused = LoginToMemberService(nullptr, 1, true, true, nullptr);
    EXPECT_GT(refused, 7000);
    // Without messages (the engine's background check) the code comes back quietly.
    messages.clear();
    // Mode 3 with messages off returns the same code and shows nothing.
    EXPECT_EQ(refused, LoginToMemberService(nullptr, 3, false, true, nullptr));
    EXPECT_TRUE(messages.empty());
}

// Mode 3 before any other mode behaves like mode 1, so the wrong digest gives 205. Mode 2 returns
// 0 with the same wrong digest, and mode 3 then repeats that.
TEST_F(MemberLoginTest, ModeThreeFirstActsAsOne) {
    service.SetDigest(fakes::MemberDigest::Wrong);
    Member("member", "secret");
    EXPECT_EQ(205, LoginToMemberService(nullptr, 3, false, false, nullptr));
    // Once another mode ran, 3 repeats it.
    EXPECT_EQ(0, LoginToMemberService(nullptr, 2, false, false, nullptr));
    EXPECT_EQ(0, LoginToMemberService(nullptr, 3, false, false, nullptr));
}

// Each malformed login answer or update information still logs in with 0 but offers nothing and
// leaves no temp file. A non-empty override replaces the whole login answer, while an empty one
// lets the service answer normally with the case's update information.
TEST_F(MemberLoginTest, UnusableAnswersOfferNothingAndTheProgramGoesOn) {
    Member("member", "secret");
    const std::string digest = "Digest=5ebe2294ecd0e0f08eab7690d2a6ee69\n";
    fakes::UpdateInfo info;
    info.currentVersion = "99.0.0.0";
    service.SetUpdate(info);
    // The update line and the current time are the well-formed parts that the override cases
    // combine with one bad field.
    const std::string updateLine = "UpdateInfo=" + service.BaseAddress() + "/update.ini\n";
    const std::string time = "Time=" + std::to_string(std::time(nullptr)) + "\n";
    struct Case {
        const char* name;
        std::string answer;
        fakes::UpdateInfo info;
    };
    fakes::UpdateInfo badVersion = info;
    badVersion.currentVersion = "3..x";
    fakes::UpdateInfo longVersion = info;
    longVersion.currentVersion = std::string(40, '9');
    fakes::UpdateInfo noDigest = info;
    noDigest.withDigest = false;
    fakes::UpdateInfo hugeIni = info;
    // 10 MB of ';' is appended to the update information to test its size limit.
    hugeIni.extra = std::string(10 * 1024 * 1024, ';');
    const Case cases[] = {
        {"1 MB digest", "Result=0\n" + time + "UID=42\nDigest=" + std::string(1 << 20, 'a') + "\n" + updateLine,
         info},
        {"time not a number", "Result=0\nTime=soon\nUID=42\n" + digest + updateLine, info},
        {"UID not a number", "Result=0\n" + time + "UID=4 2\n" + digest + updateLine, info},
        {"version 3..x", "", badVersion},
        {"version of 40 digits", "", longVersion},
        {"no digest of the installer", "", noDigest},
        {"10 MB update information", "", hugeIni},
    };
    for (const Case& c : cases) {
        service.SetAnswerOverride(c.answer);
        service.SetUpdate(c.info);
        UpdateOffer offer;
        EXPECT_EQ(0, LoginToMemberService(nullptr, 3, false, true, &offer)) << c.name;
        EXPECT_FALSE(offer.Offered()) << c.name;
        EXPECT_TRUE(TempFiles().empty()) << c.name;
    }
    // The same service with a well-formed answer does offer the update.
    service.SetAnswerOverride("");
    service.SetUpdate(info);
    UpdateOffer offer;
    EXPECT_EQ(0, LoginToMemberService(nullptr, 3, false, true, &offer));
    // The offered address is the fake service's base followed by the installer path, and the
    // digest comes through as 64 characters.
    EXPECT_EQ(service.BaseAddress() + "/files/Qv3Update.exe", offer.address);
    EXPECT_EQ(64u, offer.sha256.size());
}

// MemberPass on disk is neither empty nor the clear password, yet loading gives the password back.
// A clear value written by hand loads as it is and is enciphered on disk during that load; later
// loads still return it.
TEST_F(MemberLoginTest, SettingsKeepThePasswordEnciphered) {
    SaveMemberSettings({"member", "secret", true, 0});
    std::string stored;
    ReadSettingString(stored, "Options", "MemberPass", "");
    EXPECT_NE("secret", stored);
    EXPECT_FALSE(stored.empty());
    const MemberSettings back = LoadMemberSettings();
    EXPECT_EQ("secret", back.password);
    EXPECT_TRUE(back.rememberMe);
    EXPECT_EQ("secret", GetMemberCredentials().password);
    // A clear password of an older file is taken and enciphered on disk.
    WriteSettingString("Options", "MemberPass", "legacy");
    EXPECT_EQ("legacy", LoadMemberSettings().password);
    ReadSettingString(stored, "Options", "MemberPass", "");
    EXPECT_NE("legacy", stored);
    EXPECT_EQ("legacy", LoadMemberSettings().password);
}

TEST_F(MemberLoginTest, DialogChecksTheFieldsBeforeAsking) {
    CDlgLogin dialog(1, nullptr);
    dialog.show();
    QV_WAIT_UNTIL(dialog.isVisible(), 5000);
    EXPECT_TRUE(dialog.ControlsShown());
    qv::test::SaveScreenshot(dialog, "LoginDialog");

    // Each bad field puts a balloon on its own control and keeps the dialog open. 61 characters is
    // one too many, and no case sends a request.
    struct Case {
        QString name;
        QString password;
        int control;
        const char* balloon;
    } cases[] = {
        {"", "secret", CDlgLogin::IDC_NAME, "Please enter username"},
        {"member", "", CDlgLogin::IDC_PASSWORD, "Enter password"},
        {"member", QString(61, 'p'), CDlgLogin::IDC_PASSWORD, "Password is to long!"},
    };
    for (const Case& c : cases) {
        dialog.NameEdit()->setText(c.name);
        dialog.PasswordEdit()->setText(c.password);
        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);
        EXPECT_EQ(c.balloon, dialog.BalloonText().toStdString());
        EXPECT_EQ(c.control, dialog.BalloonControl());
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_TRUE(service.LoginRequests().empty());

    // 60 characters pass and are checked against the answer's digest.
    const QString password(60, 'p');
    service.SetMember("member", password.toStdString());
    dialog.NameEdit()->setText("member");
    dialog.PasswordEdit()->setText(password);
    dialog.RememberBox()->setChecked(true);
    // Return in the password field starts the login, just as the button does.
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);
    QV_WAIT_UNTIL(dialog.result() == QDialog::Accepted, 10000);
    EXPECT_EQ(1u, service.LoginRequests().size());
    EXPECT_EQ(42, ReadSettingInt("Options", "UID", 0));
    // The checked Remember box is stored as 1.
    EXPECT_EQ(1, ReadSettingInt("Options", "RememberMe", 0));
    EXPECT_EQ("member", GetMemberCredentials().user);
}

// Mode 0 with remembered credentials hides the controls and logs in without any input. Mode 1
// shows the controls, and Escape closes the dialog with kLoginExit.
TEST_F(MemberLoginTest, RememberedLoginAtStartGoesAheadAndExitLeaves) {
    Member("member", "secret", true);
    {
        CDlgLogin dialog(0, nullptr);
        EXPECT_FALSE(dialog.ControlsShown());
        dialog.show();
        qv::test::SaveScreenshot(dialog, "LoginDialogWaiting");
        QV_WAIT_UNTIL(dialog.result() == QDialog::Accepted, 10000);
        EXPECT_EQ(1u, service.LoginRequests().size());
    }
    {
        // From the menu the controls show even with "Remember me".
        CDlgLogin dialog(1, nullptr);
        EXPECT_TRUE(dialog.ControlsShown());
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(kLoginExit, dialog.result());
    }
}

}  // namespace
