// The problem report: the archive's entries in their order with the newest
// temporary files that fit, no password in any entry, the settings file
// untouched; the window packing on its worker and handing the archive to a
// stand-in mail program.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/DataFileFormat.h"
#include "core/DialogServices.h"
#include "core/Dump.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/TextCoding.h"
#include "core/Values.h"
#include "dialogs/BugReportPack.h"
#include "ebay/Http.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DlgEmailBugReport.h"
#include "dialogs/MemberLogin.h"
#include "support/CommandOutput.h"
#include "support/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each password holds '#' and a space, so its URL-encoded form differs from the raw text and every
// form is searched for on its own.
constexpr const char* kAccountPassword = "Acc#Pass 42";
constexpr const char* kMailPassword = "Mail#Pass 43";
constexpr const char* kMemberPassword = "Member#Pass 44";

using qv::test::RunCommand;

// Reads the file as bytes; a file that cannot be opened gives an empty string because the stream
// fails at once.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fixed seed makes the bytes the same on every run, and each char takes the low 8 bits of one
// 32-bit draw; random bytes barely compress, so the file stays near size in the archive.
void WriteRandom(const fs::path& path, size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A request dump as the engine writes it after a sign-in: the form with the
// account's password (raw and URL-encoded) and the answer's cookies go
// through the request's masking into the archive.
void WriteSignInDump(const fs::path& folder, const std::string& stem) {
    ST_STREAM request;
    std::string encoded = kAccountPassword;
    // The encoded copy is what a form post and a cookie carry, so masking must catch it as well as
    // the raw text.
    UrlEncode(encoded);
    request.address = "https://signin.ebay.com/signin/s";
    request.password = kAccountPassword;
    // The form carries the password twice, URL-encoded in pass and raw in echo.
    request.postData = "userid=buyera&pass=" + encoded + "&echo=" + kAccountPassword;
    request.responseText = "HTTP/1.1 200 OK\r\nSet-Cookie: s=" + encoded + "\r\n\r\n<html>signed in</html>";
    CDump dump;
    dump.SetFolder(folder.string());
    // The trace goes in as the entry's header and the masked answer as its stream, so both paths
    // of masking are exercised.
    dump.AddItem(nullptr)->header = request.FormatTrace();
    dump.GetLastItem()->stream = request.MaskedResponseText();
    // As large as the other temporary files (random bytes do not shrink).
    std::mt19937 random(14);
    // The page is 1200000 bytes like the random temporary files, so dump4.zip competes with them
    // on size.
    std::string page(1200000, '\0');
    for (char& c : page) c = char(random());
    dump.AddItem("page")->stream = page;
    // ASSERT_TRUE in a void function returns at once on failure.
    ASSERT_TRUE(dump.WriteZip(stem.c_str()));
}

// A data folder as the program leaves it: logs, settings with passwords, a
// data file whose auction carries its account's password, five large
// temporary files of different ages.
struct ReportFolder {
    explicit ReportFolder(const fs::path& root) {
        data = root / "data";
        settings = data / "Settings";
        fs::create_directories(settings);
        fs::create_directories(data / "Temp");
        std::ofstream(data / "log.txt") << "event log\n";
        std::ofstream(data / "syslog.txt") << "system log\n";
        std::ofstream(data / "dumplog.txt") << "dump log\n";
        // log.txt.old is written large, and the expected entry list has no entry for it.
        WriteRandom(data / "log.txt.old", 1000001, 1);
        // The account's name and password and the alert mail password go through
        // EncryptStoredValue while the member password stays raw, so the report must hide both the
        // enciphered and the plain form; each line ends in "\r\n".
        options = "[Options\\Users]\r\nUsersCount=1\r\nUserName0=" + EncryptStoredValue("buyera") +
                  "\r\nUserPass0=" + EncryptStoredValue(kAccountPassword) + "\r\n[Options\\Alerts]\r\neMailPass=" +
                  EncryptStoredValue(kMailPassword) + "\r\n[Options\\Member]\r\nMemberPassword=" + kMemberPassword +
                  "\r\n";
        std::ofstream(settings / "Options.ini", std::ios::binary) << options;
        std::ofstream(settings / "Views.ini") << "[Views\\Grid]\r\nGridLines=1\r\n";
        CAuctionItem a(false);
        a.SetItemNumber("123456789012");
        a.SetTitle("Lamp");
        a.SetSnipeUser("buyera", false);
        // The auction keeps the account's password, so the data file itself holds a secret the
        // report must hide.
        a.EditExtras().snipePassword = kAccountPassword;
        std::string text = std::string(kDataFileHeader) + kDataFileLineEnd;
        FormatAuctionLine(text, a, true);
        dataFile = data / "Auctions.qv3";
        std::ofstream(dataFile, std::ios::binary) << text;
        const auto now = fs::file_time_type::clock::now();
        // The files get ages of 5 down to 1 hours, so dump4 is the newest and dump0 the oldest;
        // the archive test expects only dump4, dump3 and dump2, newest first.
        for (int i = 0; i < 5; ++i) {
            const fs::path file = data / "Temp" / ("dump" + std::to_string(i) + ".zip");
            if (i == 4)
                WriteSignInDump(data / "Temp", "dump4");  // the newest: a real request dump
            else
                WriteRandom(file, 1200000, 10 + i);
            fs::last_write_time(file, now - std::chrono::hours(5 - i));  // dump4 the newest
        }
    }
    // tempFiles comes from CollectBugReportFiles at call time, so a later call sees files removed
    // or added since.
    BugReportSources Sources() const {
        BugReportSources s;
        s.dataFolder = data.string();
        s.settingsFolder = settings.string();
        s.dataFile = dataFile.string();
        s.archive = (data / "errors.zip").string();
        s.header = "version=3\r\n";
        s.tempFiles = CollectBugReportFiles(data.string());
        return s;
    }
    fs::path data, settings, dataFile;
    std::string options;
};

// Splits on '\n' and drops it: "a\nb" gives {"a", "b"}, a trailing '\n' adds no empty line, an
// empty text gives none, and '\r' stays on the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// The text of every entry, and of every entry of each zip inside the archive.
std::string EntriesAndNestedEntries(const std::string& archive, const fs::path& scratch) {
    // unzip -p prints every entry one after the other, and -Z1 lists the entry names one per line.
    std::string all = RunCommand("unzip -p '" + archive + "'");
    for (const std::string& name : Lines(RunCommand("unzip -Z1 '" + archive + "'"))) {
        // Only entries whose names end in ".zip" are extracted and read a second time.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".zip") != 0)
            continue;
        const fs::path inner = scratch / name;
        RunCommand("unzip -p '" + archive + "' '" + name + "' > '" + inner.string() + "'");
        // The nested read discards unzip's error output, so only entry text reaches the search.
        all += RunCommand("unzip -p '" + inner.string() + "' 2>/dev/null");
    }
    return all;
}

TEST(BugReportArchive, EntriesInOrderNewestFilesThatFitAndNoPasswords) {
    TempHome home;
    ReportFolder folder(home.Root());
    const BugReportSources sources = folder.Sources();
    // All five temporary files must be collected before packing, so the three-file result below
    // comes from packing alone.
    ASSERT_EQ(sources.tempFiles.size(), 5u);
    std::atomic<bool> cancel{false};
    ASSERT_EQ(PackBugReport(sources, cancel), BugReportResult::Done);
    const std::string archive = sources.archive;
    // unzip -t checks every entry's stored checksum.
    EXPECT_NE(RunCommand("unzip -t '" + archive + "'").find("No errors detected"), std::string::npos);
    EXPECT_EQ(Lines(RunCommand("unzip -Z1 '" + archive + "'")),
              (std::vector<std::string>{"QV.qv3", "dumplog.txt", "Options.ini", "Views.ini", "Header.txt", "log.txt",
                                        "syslog.txt", "dump4.zip", "dump3.zip", "dump2.zip"}));
    const std::string all = EntriesAndNestedEntries(archive, home.Root());
    // Finding the sign-in address proves the nested dump was read, so no password turning up below
    // does not come from an unread zip.
    EXPECT_NE(all.find("https://signin.ebay.com/signin/s"), std::string::npos) << "the nested dump was read";
    // Each secret is sought raw, URL-encoded and enciphered as settings store it.
    for (const std::string secret : {kAccountPassword, kMailPassword, kMemberPassword}) {
        std::string encoded = secret;
        UrlEncode(encoded);
        for (const std::string& form : {secret, encoded, EncryptStoredValue(secret)})
            EXPECT_EQ(all.find(form), std::string::npos) << secret << " as " << form;
    }
    EXPECT_NE(all.find("123456789012"), std::string::npos) << "the auctions are in the report";
    // The settings file must come out byte for byte the same, and no OptionsTemp.ini may be left
    // beside it.
    EXPECT_EQ(ReadAll(folder.settings / "Options.ini"), folder.options) << "the settings file is untouched";
    EXPECT_FALSE(fs::exists(folder.settings / "OptionsTemp.ini"));

    // Without temporary files; a cancelled packing leaves no archive.
    for (const auto& f : sources.tempFiles) fs::remove(f.path);
    // With every temporary file deleted the collection is empty.
    EXPECT_TRUE(CollectBugReportFiles(folder.data.string()).empty());
    fs::remove(archive);
    // With cancel already set, packing must stop with Cancelled and leave no archive behind.
    cancel = true;
    EXPECT_EQ(PackBugReport(folder.Sources(), cancel), BugReportResult::Cancelled);
    EXPECT_FALSE(fs::exists(archive));
}

// A save that left a record out keeps a correction copy in Temp: the whole
// file text, its groups, then the records left out. Each record's password
// is enciphered there, and the cipher's keys are in the program.
TEST(BugReportArchive, CorrectionCopiesAreMaskedLikeTheDataFile) {
    constexpr const char* kKeptPassword = "Kept#Pass 45";
    // This password holds a space and '&', so field escaping and URL encoding both change it.
    constexpr const char* kLeftOutPassword = "Left out&Pass 46";
    TempHome home;
    ReportFolder folder(home.Root());
    // Removing the collected files first leaves the correction copy written below as the only
    // temporary file, and the archive's list must end with it.
    for (const auto& f : CollectBugReportFiles(folder.data.string())) fs::remove(f.path);
    auto record = [](const char* number, const char* password) {
        CAuctionItem a(false);
        a.SetItemNumber(number);
        a.SetTitle("Camera");
        a.SetSnipeUser("buyerb", false);
        a.EditExtras().snipePassword = password;
        std::string line;
        FormatAuctionLine(line, a, true);
        return line;
    };
    // The copy holds the header, a kept record, a group marker line with its group row, then the
    // left-out record.
    std::string copy = std::string(kDataFileHeader) + kDataFileLineEnd + record("223344556677", kKeptPassword) +
                       kDataFileGroupMarker + "0000000000" + kDataFileLineEnd + "3\t1\tCameras\t-1\t-1\t \t" +
                       kDataFileLineEnd + record("12", kLeftOutPassword);
    // The enciphered, escaped password must really be in the copy, so its absence after packing
    // shows masking and not a form that was never there.
    ASSERT_NE(copy.find(EncryptStoredValue(EscapeFieldText(kLeftOutPassword))), std::string::npos);
    std::ofstream(folder.data / "Temp" / "cor_Quorvane.qv3", std::ios::binary) << copy;

    const BugReportSources sources = folder.Sources();
    std::atomic<bool> cancel{false};
    ASSERT_EQ(PackBugReport(sources, cancel), BugReportResult::Done);
    EXPECT_EQ(Lines(RunCommand("unzip -Z1 '" + sources.archive + "'")).back(), "cor_Quorvane.qv3");
    const std::string packed = RunCommand("unzip -p '" + sources.archive + "' cor_Quorvane.qv3");
    // The kept record's number must survive with a tab after it, showing the copy is masked rather
    // than dropped.
    EXPECT_NE(packed.find("223344556677\t"), std::string::npos) << packed;
    EXPECT_NE(packed.find("\tCameras\t"), std::string::npos) << "the groups stay";
    const std::string all = RunCommand("unzip -p '" + sources.archive + "'");
    // Besides the raw, encoded and enciphered forms, each secret is also sought enciphered after
    // field escaping, the form records store it in.
    for (const std::string secret : {kKeptPassword, kLeftOutPassword, kAccountPassword}) {
        std::string encoded = secret;
        UrlEncode(encoded);
        for (const std::string& form :
             {secret, encoded, EncryptStoredValue(secret), EncryptStoredValue(EscapeFieldText(secret))})
            EXPECT_EQ(all.find(form), std::string::npos) << secret << " as " << form;
    }
}

TEST(BugReportArchive, UnwritableArchiveFails) {
    TempHome home;
    ReportFolder folder(home.Root());
    BugReportSources sources = folder.Sources();
    // The archive's parent path is a regular file, so it cannot be created and packing must answer
    // Failed.
    sources.archive = (folder.dataFile / "errors.zip").string();  // under a file
    std::atomic<bool> cancel{false};
    EXPECT_EQ(PackBugReport(sources, cancel), BugReportResult::Failed);
}

TEST(BugReportTexts, ExplanationsAndMailCommand) {
    EXPECT_EQ(BugReportExplanation("s@x", true),
              "This emails recent errors and the program activity log to s@x to help us troubleshoot your "
              "particular installation. Would you like to continue ?");
    EXPECT_EQ(BugReportExplanation("s@x", false),
              "This emails recent errors and the program activity log to s@x to help us troubleshoot your "
              "particular installation. It appears there are no logged errors, so only the activity log will be "
              "sent. Would you like to continue ?");
    EXPECT_EQ(BugReportSendFailedText("s@x", "/d/errors.zip"),
              "Error sending email or opening your default email client.\n Please send your error report manually "
              "by emailing s@x, and attaching the \"/d/errors.zip\" file to your email.\n");
    // A hostile file name stays one argument.
    EXPECT_EQ(MailCommandArguments("/d/a b;rm -rf ~.zip", "s@x", "QV Bug Report"),
              (std::vector<std::string>{"xdg-email", "--subject", "QV Bug Report", "--attach", "/d/a b;rm -rf ~.zip",
                                        "s@x"}));
}

// A stand-in "xdg-email" first on the PATH that records its arguments, stays
// for sleepSeconds (as a mail program stays until its composer closes) and
// answers exitCode.
struct StubMailer {
    // The script appends each argument on its own line to log, sleeps sleepSeconds and exits with
    // exitCode.
    StubMailer(const fs::path& root, int exitCode, int sleepSeconds = 0) {
        bin = root / "bin";
        fs::create_directories(bin);
        log = root / "mailer.log";
        std::ofstream(bin / "xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                         << log.string() << "'\nsleep " << sleepSeconds << "\nexit " << exitCode
                                         << "\n";
        // owner_all gives the owner execute permission, so the shell can run the script.
        fs::permissions(bin / "xdg-email", fs::perms::owner_all);
        // The old PATH (empty if unset) is kept for the destructor, and bin goes first so this
        // xdg-email is the one found.
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    ~StubMailer() { ::setenv("PATH", oldPath.c_str(), 1); }
    fs::path bin, log;
    std::string oldPath;
};

TEST(BugReportWindow, PacksThenHandsTheArchiveToTheMailProgram) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals globals;
    // The report folder lies beside the program's data folder, and only its dump4.zip is copied
    // into the program's Temp, so the dialog collects exactly one file.
    ReportFolder folder(fs::path(globals.GetDataFolder()).parent_path() / "report");
    // The report's sources are the program's own folders.
    fs::create_directories(fs::path(globals.GetDataFolder()) / "Temp");
    fs::copy_file(folder.data / "Temp" / "dump4.zip", fs::path(globals.GetDataFolder()) / "Temp" / "dump4.zip");
    std::ofstream(fs::path(globals.GetDataFolder()) / "log.txt") << "event log\n";
    std::vector<std::string> messages;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind) {
        messages.push_back(text.toStdString());
        return 0;
    });
    // The same flow runs twice, with the mail program exiting 0 and then 3.
    for (int exitCode : {0, 3}) {
        StubMailer mailer(home.Root(), exitCode);
        // The script appends to its log, so the log is cleared for each round.
        fs::remove(mailer.log);
        CDlgEmailBugReport dialog;
        EXPECT_EQ(dialog.Files().size(), 1u);
        // With dump4.zip present the explanation must be the wording for logged errors.
        EXPECT_EQ(dialog.Explanation(), BugReportExplanation(BugReportSupportAddress(), true));
        QSignalSpy packed(&dialog, &CDlgEmailBugReport::packingFinished);
        dialog.StartPacking(true);
        // OK stays disabled while the archive is being packed on the worker.
        EXPECT_FALSE(dialog.findChild<QPushButton*>("IDOK")->isEnabled());
        QV_WAIT_UNTIL(packed.count() == 1, 20000);
        EXPECT_EQ(dialog.Status(), "Ready");
        auto* ok = dialog.findChild<QPushButton*>("IDOK");
        ASSERT_TRUE(ok->isEnabled());
        if (exitCode == 0)
            qv::test::SaveScreenshot(dialog, "DlgEmailBugReport");
        QSignalSpy sent(&dialog, &CDlgEmailBugReport::sendFinished);
        QTest::mouseClick(ok, Qt::LeftButton);
        QV_WAIT_UNTIL(sent.count() == 1, 20000);
        // sendFinished's first argument is true only when the mail program exited 0.
        EXPECT_EQ(sent[0][0].toBool(), exitCode == 0);
        // The dialog is accepted whether sending worked or not.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::vector<std::string> args = Lines(ReadAll(mailer.log));
        // Exactly one --attach, and the archive's path among the arguments, shows one archive
        // handed over.
        EXPECT_EQ(std::count(args.begin(), args.end(), "--attach"), 1);
        EXPECT_NE(std::find(args.begin(), args.end(), dialog.ArchivePath().toStdString()), args.end());
        // messages is shared by both rounds: still empty after exit 0, one message after exit 3.
        EXPECT_EQ(messages.size(), exitCode == 0 ? 0u : 1u);
    }
    ASSERT_EQ(messages.size(), 1u);
    // rfind at position 0 returning 0 means the message starts with that text.
    EXPECT_EQ(messages[0].rfind("Error sending email", 0), 0u);
    SetDialogMessageHook({});
}

TEST(BugReportWindow, TheWindowKeepsHandlingEventsWhileTheMailProgramRuns) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals globals;
    std::ofstream(fs::path(globals.GetDataFolder()) / "log.txt") << "event log\n";
    std::vector<std::string> messages;
    SetDialogMessageHook([&](const QString& text, DialogMessageKind) {
        messages.push_back(text.toStdString());
        return 0;
    });
    // The script exits 3 only after five seconds, which keeps the send running while the checks
    // below look at the window.
    StubMailer mailer(home.Root(), 3, 5);
    CDlgEmailBugReport dialog;
    QSignalSpy packed(&dialog, &CDlgEmailBugReport::packingFinished);
    dialog.StartPacking(true);
    QV_WAIT_UNTIL(packed.count() == 1, 20000);

    // lateness measures how late a timer on the window thread fires, so the two checks below fail
    // if anything blocks that thread while the mail program runs.
    qv::test::WindowThreadLateness lateness;
    QSignalSpy sent(&dialog, &CDlgEmailBugReport::sendFinished);
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    // Right after the click the dialog is still open and no message has come yet.
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays while the mail program runs";
    EXPECT_TRUE(messages.empty());
    // The close is held back while the mail program has not answered, so the dialog stays visible.
    dialog.close();  // closing waits for the mail program's answer
    EXPECT_TRUE(dialog.isVisible());
    QV_WAIT_UNTIL(sent.count() == 1, 30000);
    EXPECT_LE(lateness.MaxLateMs(), 200);
    // At least 100 ticks while waiting shows the event loop kept running the whole time.
    EXPECT_GE(lateness.Ticks(), 100) << "the timer ran all along";

    // The mail program's failure still reaches the user, once it has ended.
    EXPECT_FALSE(sent[0][0].toBool());
    // Only once the mail program has ended does its failure bring one message, the send-failed
    // text for the support address and this archive.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], BugReportSendFailedText(BugReportSupportAddress(), dialog.ArchivePath()).toStdString());
    // After the answer the pending close goes through and hides the dialog, still accepted.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    SetDialogMessageHook({});
}

// The header's Email line is the member-service login the login dialog stores.
TEST(BugReportWindow, HeaderNamesTheMemberLogin) {
    qv::test::EnsureQApplication();
    TempHome home;
    CGlobals globals;
    MemberSettings member;
    member.name = "member@example.com";
    // The member login goes in through SaveMemberSettings, where the dialog then reads it for the
    // header.
    SaveMemberSettings(member);
    std::ofstream(fs::path(globals.GetDataFolder()) / "log.txt") << "event log\n";
    CDlgEmailBugReport dialog;
    QSignalSpy packed(&dialog, &CDlgEmailBugReport::packingFinished);
    dialog.StartPacking(false);
    QV_WAIT_UNTIL(packed.count() == 1, 20000);
    const std::string header = RunCommand("unzip -p '" + dialog.ArchivePath().toStdString() + "' Header.txt");
    // The line is matched with "\r\n" on both sides, so only a whole Email line counts.
    EXPECT_NE(header.find("\r\nEmail=member@example.com\r\n"), std::string::npos) << header;
    // Clearing the credentials keeps this member out of later tests.
    SetMemberCredentials({});
}

}  // namespace
