/*
 * Tests the log manager and its helpers with the clock fixed and the zone pinned to UTC. The tests
 * cover the layout of a log line, which entries reach the system log and the pane, status updates
 * on an entry, roll-over to ".old" under concurrent writers, the cap on entries kept in memory,
 * the separate dump log with its own roll-over, and masking of secrets and line breaks. The
 * fixture creates CGlobals and then CManagerLog with a recording pane as its target. Because
 * members are destroyed in reverse order, the clock override and the pane outlive the log objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/TempHome.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string FileText(const std::string& p) {
    std::string s;
    qv::ReadWholeFile(p, s);
    return s;
}

// Splits on '\n' only, so each line keeps its trailing '\r', which the roll-over test checks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        globals_ = std::make_unique<CGlobals>();
        globals_->Init(nullptr, nullptr);
        log_ = std::make_unique<CManagerLog>();
        log_->Init(nullptr, &pane_);
    }
    PinnedZone zone_{"UTC"};
    TempHome home_;
    qv::FakeClock clock_{1'700'000'000'000};  // 2023-11-14 22:13:20 UTC
    qv::ScopedClock scoped_{clock_};
    std::unique_ptr<CGlobals> globals_;
    CEbayTime ebayTime_;
    qv::RecordingTarget pane_;
    std::unique_ptr<CManagerLog> log_;
};

}  // namespace

TEST_F(LogsTest, LineFormatKindsAndPaneNotifications) {
    CAuctionItem item;
    item.itemNumber = "123456789";
    pane_.Clear();
    // The thread argument 3 shows as "TID3" in the status and as "<3 - 0>" in the line. The eBay
    // time bracket stays empty until that time is measured, and every line ends in "\r\n".
    CLogItem* e = WriteLog(LOG_BID_CHANGES, 713, &item, 3, 29, 32, "bid %d placed", 5);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->status, "TID3");
    EXPECT_STREQ(e->itemNumber, "123456789");
    std::string log = FileText(log_->LogPath());
    EXPECT_THAT(
        log, HasSubstr("[2023.11.14 22:13:20]\t[]\t123456789\tbid 5 placed\t<3 - 0>\t1\t713\t29\t32\t\r\n"));
    // A bid change is also copied to the system log.
    EXPECT_THAT(FileText(log_->SysLogPath()), HasSubstr("bid 5 placed"));

    // Kind 32 is hidden by default: kept and written, announced only without the filter.
    WriteLog(LOG_IMAGES, 707, nullptr, 1, 72, 0, "image");
    CLogItem manual;
    FillLogItem(&manual, LOG_EMAIL_ALERT, 0, nullptr, 1, 0, 0, "mail<br>sent");
    // The "<br>" in the text becomes a space. Added with these flags, the email entry is
    // announced, while the same kind written through WriteLog is not.
    CLogItem* mail = AddLogItem(&manual, false, true);
    EXPECT_STREQ(mail->text, "mail sent");
    WriteLog(LOG_EMAIL_ALERT, 0, nullptr, 1, 0, 0, "filtered mail");
    auto notes = pane_.MessagesOf(MSG_PANE_NOTIFY);
    ASSERT_EQ(notes.size(), 2u);  // the bid change and the unfiltered mail
    EXPECT_EQ(notes[0].lParam, reinterpret_cast<qv::LPARAM>(e));
    EXPECT_EQ(notes[1].lParam, reinterpret_cast<qv::LPARAM>(mail));
    // Neither email entry reaches the system log, though both are in the main log file.
    EXPECT_THAT(FileText(log_->SysLogPath()), Not(HasSubstr("mail")));
    EXPECT_THAT(FileText(log_->LogPath()), HasSubstr("filtered mail"));

    // With eBay time known the second field is filled.
    ebayTime_.SetMeasured(CTime::GetCurrentTime(), 1, 0, 0, 0);
    WriteLog(LOG_SYSTEM, 0, nullptr, -1, 0, 0, "synced");
    EXPECT_THAT(FileText(log_->LogPath()),
                HasSubstr("[2023.11.14 22:13:20]\t[2023.11.14 14:13:20]\t\tsynced"));

    pane_.Clear();
    e->silent = 1;
    // The formatted text is followed by " TID3", and the result is stored as 7. A silent entry
    // sends nothing to the pane.
    PostThreadStatus(log_.get(), e, 7, "res=%d (%.2f sec.)", 0, 1.5);
    EXPECT_STREQ(e->status, "res=0 (1.50 sec.) TID3");
    EXPECT_EQ(e->result, 7);
    EXPECT_EQ(pane_.Count(), 0u);
    e->silent = 0;
    // Without the silent mark, the same call announces the entry with PN_STATUS in wParam.
    PostThreadStatus(log_.get(), e, 0, "done");
    EXPECT_EQ(pane_.MessagesOf(MSG_PANE_NOTIFY).at(0).wParam, static_cast<qv::WPARAM>(PN_STATUS));
}

TEST_F(LogsTest, ManyThreadsRollOverWithoutLosingALine) {
    log_->SetMaxBytesForTests(20 * 1024);
    constexpr int kThreads = 4, kLines = 60;  // about 33 KB: one roll-over
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteLog(LOG_SYSTEM, 0, nullptr, t, 0, 0,
                         "thread %d line %03d password=hunter2 Cookie: s=abc; t=1", t, i);
        });
    for (auto& th : threads) th.join();
    // The old and current files are joined, because the lines written before the roll-over are in
    // ".old".
    std::string all = FileText(log_->LogPath() + ".old") + FileText(log_->LogPath());
    ASSERT_FALSE(FileText(log_->LogPath() + ".old").empty());
    std::set<std::string> seen;
    for (const std::string& line : Lines(all)) {
        size_t at = line.find("thread ");
        if (at != std::string::npos)
            seen.insert(line.substr(at, 17));
        // Every line ending in '\r' shows that concurrent writes neither split nor merged lines.
        EXPECT_EQ(line.back(), '\r');
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(log_->EntryCount(), static_cast<size_t>(kThreads * kLines + 1));
    for (const std::string& file : {log_->LogPath(), log_->LogPath() + ".old", log_->SysLogPath()}) {
        std::string text = FileText(file);
        // The value after "password=" and the Cookie header value are masked in the main file, the
        // rolled file and the system log alike.
        EXPECT_THAT(text, Not(HasSubstr("hunter2"))) << file;
        EXPECT_THAT(text, Not(HasSubstr("s=abc"))) << file;
    }
}

// A long run keeps only the newest entries in memory; the file keeps them all.
// An entry announced to the pane stays readable until the pane takes it, and a
// share handed out stays readable after the log dropped the entry.
TEST_F(LogsTest, MemoryKeepsTheNewestEntriesAndAnnouncedOnesWaitForThePane) {
    // A 16 MB limit keeps roll-over out of this test.
    log_->SetMaxBytesForTests(16 * 1024 * 1024);
    pane_.Clear();
    CLogItem* announced = WriteLog(LOG_BID_CHANGES, 0, nullptr, 1, 0, 0, "first bid change");
    CLogItem source;
    FillLogItem(&source, LOG_IMAGES, 0, nullptr, 2, 0, 0, "request start");
    // The returned share keeps the entry readable after the log drops it from memory.
    std::shared_ptr<CLogItem> shared = log_->AddSharedEntry(&source, true);
    ASSERT_TRUE(shared);
    // Hidden kinds: written and kept, not announced.
    const size_t flood = CManagerLog::kKeptEntries + 50;
    for (size_t i = 0; i < flood; ++i) WriteLog(LOG_IMAGES, 0, nullptr, 1, 0, 0, "picture %zu", i);

    EXPECT_EQ(log_->EntryCount(), CManagerLog::kKeptEntries);
    // The oldest 50 pictures are dropped, along with the earlier bid change and shared entry. The
    // last text, picture 20049, equals kKeptEntries + 50 - 1, which makes kKeptEntries 20000.
    EXPECT_STREQ(log_->Entries().front()->text, "picture 50");
    EXPECT_STREQ(log_->Entries().back()->text, "picture 20049");
    EXPECT_STREQ(shared->text, "request start");

    ASSERT_EQ(pane_.MessagesOf(MSG_PANE_NOTIFY).size(), 1u);
    // The bid change was already dropped from memory, yet TakeAnnounced still hands it out once.
    std::shared_ptr<CLogItem> taken = log_->TakeAnnounced(announced);
    ASSERT_TRUE(taken);
    EXPECT_STREQ(taken->text, "first bid change");
    EXPECT_FALSE(log_->TakeAnnounced(announced));  // taken once
    CLogItem stranger;
    EXPECT_FALSE(log_->TakeAnnounced(&stranger));

    const std::string file = FileText(log_->LogPath());
    EXPECT_THAT(file, HasSubstr("first bid change"));
    // The file still holds every picture from 0 on, each text between tabs.
    EXPECT_THAT(file, HasSubstr("\tpicture 0\t"));
    EXPECT_THAT(file, HasSubstr("\tpicture 20049\t"));
}

TEST_F(LogsTest, DumpLogChecksItsSizeEveryTenthLine) {
    CDumpLog dump(home_.Root().string());
    // The limit is 300 bytes, but the size is only checked on every tenth line.
    dump.SetMaxBytesForTests(300);
    for (int i = 1; i <= 9; ++i) DumpLogPrintf("line %d with some padding to grow the file quickly", i);
    EXPECT_GT(FileText(dump.Path()).size(), 300u);  // over the limit, but only line 10 checks
    EXPECT_TRUE(FileText(dump.Path() + ".old").empty());
    DumpLogPrintf("line 10 pwd=topsecret");
    // On the tenth line the whole file, that line included, moves to ".old" and the current file
    // starts empty.
    EXPECT_TRUE(FileText(dump.Path()).empty());
    std::string old = FileText(dump.Path() + ".old");
    EXPECT_THAT(old, HasSubstr("[2023.11.14  22:13:20.000] line 1 with"));
    // Dump lines carry milliseconds in their time, and "pwd=" values are masked here too.
    EXPECT_THAT(old, HasSubstr("line 10 pwd=***\r\n"));
}

TEST(LogMasking, SecretsAndLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"user=bob&pass=xyz&x=1", "user=bob&pass=***&x=1"},
        {"{\"password\": \"p w\"}", "{\"password\": \"***\"}"},
        {"Set-Cookie: a=1; b=2\tnext", "Set-Cookie: ***\tnext"},
        {"line\r\nforged", "line  forged"},
        {"passed the test", "passed the test"},
        {"{\"password\" : \"SEC\\\"RET\", \"n\": 1}", "{\"password\" : \"***\", \"n\": 1}"},
        {"Authorization: Basic dXNlcjpwdw==\tnext", "Authorization: ***\tnext"},
        {"Proxy-Authorization: Bearer t0k3n", "Proxy-Authorization: ***"},
        {"Content-Disposition: form-data; name=\"password\"\r\n\r\nhunter 2\r\n--b",
         "Content-Disposition: form-data; name=\"password\"    ***  --b"},
        {"a=1&Passwd=hunter2&pwd=x%40y", "a=1&Passwd=***&pwd=***"},
        {"the password is required", "the password is required"},
        {"<input name=\"pass\" type=\"password\">", "<input name=\"pass\" type=\"password\">"},
    };
    // Values of password-like query keys are masked up to '&', whatever their case. JSON
    // "password" strings are masked including escaped quotes. Cookie and Authorization header
    // values are masked up to a tab or the end, and a multipart field named password has its value
    // masked. Each CR and LF becomes one space. Plain words such as "passed" or "password is
    // required", and HTML attributes, stay unchanged.
    for (const Case& c : cases) EXPECT_EQ(MaskLogSecrets(c.in), c.out) << c.in;
}

TEST_F(LogsTest, DamagedSettingsFileIsReportedInTheEventLog) {
    // The length 9 keeps the leading NUL byte, at which a plain C-string constructor would stop.
    // The damaged file makes the read fall back to the default 11 and writes a note to the log.
    qv::WriteFileAtomic(home_.Settings() / "Views.ini", std::string("\x00\x01garbage", 9));
    EXPECT_EQ(ReadSettingInt("Views\\Grid", "Columns", 11), 11);
    EXPECT_THAT(FileText(log_->LogPath()), HasSubstr("Views.ini is damaged"));
}
