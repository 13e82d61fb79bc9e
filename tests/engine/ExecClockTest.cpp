// eBay's clock read by the executor from the fake's official time page over
// https: the clock pair it keeps when eBay runs ahead of or behind the
// computer and the answer takes a while, the drift between two readings, the
// UK page on a time-out, the computer clock set from a reading, and forged
// pages that would walk both clocks away from eBay's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "ExecFixture.h"
#include "core/EbayTime.h"
#include "core/Logs.h"
#include "core/PcClock.h"
#include "ebay/EbayDates.h"
#include "engine/ExecWiring.h"
#include "engine/RequestTypes.h"
#include "fakes/FakePages.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

namespace {

// 2026-12-14 17:00:00 UTC, on a whole second.
constexpr int64_t kStartMs = 1'797'267'600'000;

// How long a transfer to the stalled host may take: long enough for its
// request to reach the fake even on a busy two-core machine under a sanitizer,
// far shorter than the full time-out.
constexpr int kShortTimeoutS = 5;

// An executor whose transfers to one host give up after kShortTimeoutS, so
// that a time-out can be shown without waiting the full time-out.
class ShortTimeoutExec : public CExec {
public:
    explicit ShortTimeoutExec(std::string host) : CExec(0, nullptr), host_(std::move(host)) {}
    int Execute(ST_STREAM* request) override {
        if (request->address.find("://" + host_ + "/") != std::string::npos)
            request->timeout = kShortTimeoutS;
        return CExec::Execute(request);
    }

private:
    std::string host_;
};

class ExecClockTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        InstallExecServices();
        timeSite_ = std::make_unique<fakes::FakeEbay>();
        ASSERT_TRUE(timeSite_->Start());
        // Every host leads to the time site, over TLS with its test CA.
        HttpSettings settings = GetHttpSettings();
        settings.caBundle = timeSite_->CaFile();
        settings.connectTo = timeSite_->ConnectToEntries();
        SetHttpSettings(settings);
        // eBay's clock runs with the computer's ticks: setting the computer
        // clock does not move it.
        const int64_t wall = clock_.NowMs();
        const uint64_t ticks = clock_.TickMs();
        timeSite_->SetClockSource(
            [this, wall, ticks] { return wall + static_cast<int64_t>(clock_.TickMs() - ticks); });
        // The official page is made halfway through the answer's delay, which
        // passes on the injected clock.
        timeSite_->AddRoute(
            "GET", "/ws/eBayISAPI.dll", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string host = req.get_header_value("Host");
                std::string stalledHost, page;
                int delayMs;
                {
                    std::lock_guard lock(mutex_);
                    hosts_.push_back(host);
                    stalledHost = stalledHost_;
                    page = page_;
                    delayMs = delayMs_;
                }
                if (!stalledHost.empty() && host.find(stalledHost) == 0) {
                    clock_.Advance(6000);  // the computer's clock runs on while the page is awaited
                    // Held until the program has given up on it.
                    std::this_thread::sleep_for(std::chrono::milliseconds(kShortTimeoutS * 1000 + 500));
                }
                clock_.Advance(delayMs / 2);
                res.set_content(page.empty() ? fakes::OfficialTimePage(timeSite_->NowMs()) : page,
                                "text/html");
                clock_.Advance(delayMs - delayMs / 2);
            });
    }

    void TearDown() override {
        SetPcTimeSetter({});
        ExecFixture::TearDown();
        timeSite_->Stop();
    }

    // Each reading sets the computer's clock through the program's own road:
    // a setting is a step of the injected wall clock, as the time service makes it.
    void SetComputerClockThroughTheProgram() {
        globals_->synchronizeClock = 1;
        SetPcTimeSetter([this](CTime target, CTime now, bool) {
            clock_.SetNowMs(clock_.NowMs() + (target - now) * 1000);
            return true;
        });
    }

    // A forged official page 29 minutes ahead of the eBay clock the program
    // keeps (of eBay's own before it keeps one).
    std::string ForgedPage() const {
        int64_t base = timeSite_->NowMs();
        if (ebay_.IsSynchronized()) {
            CTime ebayNow;
            ebay_.GetEbayNow(ebayNow);
            base = ebayNow.GetTime() * 1000;
        }
        return fakes::OfficialTimePage(base + 29 * 60'000);
    }

    // The computer's clock against eBay's.
    int64_t ComputerErrorMs() const { return clock_.NowMs() - timeSite_->NowMs(); }

    static size_t LinesWith(CManagerLog& log, const std::string& text) {
        size_t n = 0;
        for (const CLogItem* e : log.Entries())
            if (std::string(e->text).find(text) != std::string::npos)
                ++n;
        return n;
    }

    void SetEbayAheadMs(int64_t ahead) {
        timeSite_->SetClockOffsetMs(0);
        timeSite_->SetClockOffsetMs(ahead + clock_.NowMs() - timeSite_->NowMs());
    }

    // eBay's clock as the program sees it now, against the fake's.
    int64_t ErrorMs() const {
        CTime ebayNow;
        ebay_.GetEbayNow(ebayNow);
        const int64_t truth = timeSite_->NowMs();
        return ebayNow.GetTime() * 1000 - truth;
    }

    qv::FakeClock clock_{kStartMs};
    qv::ScopedClock scopedClock_{clock_};
    std::unique_ptr<fakes::FakeEbay> timeSite_;
    CEbayTime ebay_;
    // What the official page's route reads and records, shared with the fake's thread.
    void Serve(int delayMs, std::string page = {}, std::string stalledHost = {}) {
        std::lock_guard lock(mutex_);
        delayMs_ = delayMs;
        page_ = std::move(page);
        stalledHost_ = std::move(stalledHost);
        hosts_.clear();
    }
    std::vector<std::string> Hosts() const {
        std::lock_guard lock(mutex_);
        return hosts_;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> hosts_;  // of the official page's requests, in order
    std::string stalledHost_;
    std::string page_;  // served instead of the official page when set
    int delayMs_ = 0;
};

TEST_F(ExecClockTest, EbayClockFollowsTheOfficialPageWhetherAheadOrBehind) {
    struct Case {
        int64_t ebayAheadMs;  // eBay's clock against the computer's
        int delayMs;          // the answer's delay
        int64_t worstBehindMs;
    };
    // The page shows whole seconds and is made halfway through the answer;
    // half a delay of a second or less is not added, larger ones are.
    const Case cases[] = {
        {0, 0, 0},         {95'000, 0, 0},     {-47'000, 0, 0},          {7 * 3600'000 + 12'000, 0, 0},
        {0, 400, 400},     {95'000, 400, 400}, {-47'000, 400, 400},      {0, 3000, 0},
        {95'000, 5000, 0}, {-47'000, 8000, 0}, {-3 * 3600'000, 6000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ahead " << c.ebayAheadMs << " ms, delay " << c.delayMs << " ms");
        ebay_.OnChange();
        clock_.SetNowMs(kStartMs);
        SetEbayAheadMs(c.ebayAheadMs);
        Serve(c.delayMs);
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        ASSERT_TRUE(ebay_.IsSynchronized());
        EXPECT_EQ(1, ebay_.Get().sync);  // the US page
        const int64_t error = ErrorMs();
        EXPECT_LE(error, 0) << "the program's eBay clock runs ahead: a bid would go early";
        EXPECT_GE(error, -c.worstBehindMs) << "the program's eBay clock runs behind: a bid would go late";
        // The computer time that passes afterwards passes on eBay's clock too.
        clock_.Advance(3600'000);
        EXPECT_EQ(error, ErrorMs());
    }
}

TEST_F(ExecClockTest, DriftBetweenTwoReadingsIsMeasured) {
    struct Case {
        int64_t driftMs;  // eBay's clock moved this much more than the computer's
        int lastDiff;
    };
    const Case cases[] = {{0, 0}, {7000, -7}, {-12'000, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driftMs);
        ebay_.OnChange();
        SetEbayAheadMs(30'000);
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        clock_.Advance(600'000);
        SetEbayAheadMs(30'000 + c.driftMs);
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_EQ(c.lastDiff, ebay_.Get().lastDiff);
        EXPECT_EQ(0, ErrorMs());
    }
}

TEST_F(ExecClockTest, UnreadableOfficialPageKeepsTheClockAndTurnsTheTimeServerOn) {
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    const CEbayTime::Fields before = ebay_.Get();
    globals_->useEBayTimeServer = 0;
    Serve(0,
          "<html><body><p>The official eBay Time is now:</p><p "
          "class=\"currTime\"><b>soon</b></p></body></html>");
    clock_.Advance(60'000);
    EXPECT_EQ(204, Run(GET_DATETIME, &ebay_));
    EXPECT_EQ(1, globals_->useEBayTimeServer.load());
    const CEbayTime::Fields after = ebay_.Get();
    EXPECT_EQ(before.ebay.GetTime(), after.ebay.GetTime());
    EXPECT_EQ(before.curr.GetTime(), after.curr.GetTime());
}

// The computer's clock runs three minutes fast and the first reading sets it
// right; a page without the time ten minutes later and an honest one ten
// minutes after that leave eBay's clock true, and the drift the honest one
// measures is from the pair taken again after the setting.
TEST_F(ExecClockTest, APageWithoutTheTimeAfterTheProgramSetTheClockLeavesEbaysClockTrue) {
    ResetOfficialTimeRecord();
    SetComputerClockThroughTheProgram();
    ebay_.OnChange();
    SetEbayAheadMs(-180'000);
    Serve(0);
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    EXPECT_EQ(0, ComputerErrorMs());
    EXPECT_LE(std::llabs(ErrorMs()), 1000) << "after the first reading";

    clock_.Advance(600'000);
    Serve(0,
          "<html><body><p>The official eBay Time is now:</p><p "
          "class=\"currTime\"><b>soon</b></p></body></html>");
    EXPECT_EQ(204, Run(GET_DATETIME, &ebay_));
    EXPECT_LE(std::llabs(ErrorMs()), 1000) << "after the page without the time";

    clock_.Advance(600'000);
    Serve(0);
    EXPECT_EQ(0, Run(GET_DATETIME, &ebay_));
    EXPECT_LE(std::llabs(ErrorMs()), 1000) << "after the honest page";
    EXPECT_EQ(0, ComputerErrorMs());
    EXPECT_EQ(0, ebay_.Get().lastDiff);
}

TEST_F(ExecClockTest, UkPageIsReadOnlyWhenTheUsPageTimesOut) {
    ExecHosts hosts = GetExecHosts();
    LeadNowhere("dead.ebay.com", 443);  // for the second case

    exec_ = std::make_unique<ShortTimeoutExec>(hosts.usTimeHost);
    Serve(0, {}, hosts.usTimeHost);
    SetEbayAheadMs(95'000);
    EXPECT_EQ(0, Run(GET_DATETIME, &ebay_));
    EXPECT_EQ((std::vector<std::string>{hosts.usTimeHost, hosts.ukTimeHost}), Hosts());
    EXPECT_EQ(0, ebay_.Get().sync);  // the UK page
    // Only the UK transfer's own duration counts: its page is not moved on.
    EXPECT_EQ(0, ErrorMs());

    Serve(0, {}, hosts.usTimeHost);
    ebay_.OnChange();
    ExecHosts dead = hosts;
    dead.usTimeHost = "dead.ebay.com";
    SetExecHosts(dead);
    const int refused = Run(GET_DATETIME, &ebay_);
    SetExecHosts(hosts);
    EXPECT_GT(refused, 7000);
    EXPECT_NE(7028, refused);
    EXPECT_TRUE(Hosts().empty());
    // No time page was read: eBay's clock, which held no reading, started
    // from the Date of the item host's answer.
    EXPECT_EQ(1u, timeSite_->RequestsTo("/").size());
}

TEST_F(ExecClockTest, ComputerClockIsSetToEbaysMinutesAndSecondsWithinTheHour) {
    struct Case {
        int64_t computerMs;   // the computer's clock at the reading
        int64_t ebayAheadMs;  // eBay's clock against it
        int64_t stepMs;       // how the computer clock is moved
    };
    const Case cases[] = {
        {kStartMs + 3600'000 - 5'000, 15'000, 15'000},  // 11:59:55 against 12:00:10
        {kStartMs + 5'000, -20'000, -20'000},           // 12:00:05 against 11:59:45
        {kStartMs, 29 * 60'000, 29 * 60'000},
        {kStartMs, 30 * 60'000, 30 * 60'000},  // the limit within the hour
        {kStartMs, -29 * 60'000, -29 * 60'000},
        {kStartMs, 31 * 60'000, -29 * 60'000},      // nearer the other way
        {kStartMs, 7 * 3600'000 + 12'000, 12'000},  // another time zone, 12 s apart
        {kStartMs, -8 * 3600'000 - 3'000, -3'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "computer " << c.computerMs << ", ahead " << c.ebayAheadMs);
        ebay_.OnChange();
        clock_.SetNowMs(c.computerMs);
        SetEbayAheadMs(c.ebayAheadMs);
        globals_->synchronizeClock = 1;
        std::vector<int64_t> setTo;
        ExecServices services = GetExecServices();
        services.setPcTime = [this, &setTo](const CTime& t) {
            setTo.push_back(t.GetTime());
            clock_.SetNowMs(t.GetTime() * 1000);
            return true;
        };
        SetExecServices(services);

        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        ASSERT_EQ(1u, setTo.size());
        EXPECT_EQ(c.computerMs / 1000 + c.stepMs / 1000, setTo[0]);
        const CEbayTime::Fields f = ebay_.Get();
        EXPECT_EQ(1, f.clockSet);
        EXPECT_EQ(setTo[0], f.curr.GetTime());
        EXPECT_EQ(setTo[0], f.lastSync.GetTime());
        // eBay's clock did not move with the computer's.
        EXPECT_EQ(0, ErrorMs());
    }
}

TEST_F(ExecClockTest, ComputerClockLeftAloneWhenNotWantedOrRefused) {
    struct Case {
        bool wanted;
        bool setterAgrees;
        int calls;
    };
    const Case cases[] = {{false, true, 0}, {true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        ebay_.OnChange();
        SetEbayAheadMs(15'000);
        globals_->synchronizeClock = c.wanted ? 1 : 0;
        int calls = 0;
        ExecServices services = GetExecServices();
        services.setPcTime = [&calls, &c](const CTime&) {
            ++calls;
            return c.setterAgrees;
        };
        SetExecServices(services);
        const int64_t before = clock_.NowMs();
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(0, ebay_.Get().clockSet);
        EXPECT_EQ(before, clock_.NowMs());
        EXPECT_EQ(0, ErrorMs());
    }
}

// A page that takes eBay's clock more than a minute away from the pair kept,
// on a computer clock that only the program itself set since, is refused:
// neither the computer's clock nor the program's eBay clock moves, however
// many such pages follow, and the refusal is logged once.
TEST_F(ExecClockTest, ForgedPagesAfterAnHonestReadingMoveNeitherClock) {
    CManagerLog log;
    log.Open(home_.Root().string());
    SetComputerClockThroughTheProgram();
    // The honest reading finds the computer right, or 15 s behind and sets it.
    for (int64_t behindMs : {0, 15'000}) {
        SCOPED_TRACE(behindMs);
        ebay_.OnChange();
        SetEbayAheadMs(behindMs);
        Serve(0);
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        ASSERT_EQ(0, ComputerErrorMs());
        ASSERT_EQ(0, ErrorMs());
        const size_t refusals = LinesWith(log, "off the clock kept");
        for (int i = 0; i < 4; ++i) {
            clock_.Advance(600'000);
            Serve(0, ForgedPage());
            EXPECT_EQ(0, Run(GET_DATETIME, &ebay_));
            EXPECT_EQ(0, ComputerErrorMs()) << "forged page " << i;
            EXPECT_EQ(0, ErrorMs()) << "forged page " << i;
        }
        EXPECT_EQ(refusals + 1, LinesWith(log, "off the clock kept"));
    }
}

// With no pair kept there is nothing to hold a first page against: it is
// taken (the computer's clock moves by less than half an hour), and every
// later page that walks on from it is refused.
TEST_F(ExecClockTest, WithoutAnHonestReadingOnlyTheFirstForgedPageIsTaken) {
    CManagerLog log;
    log.Open(home_.Root().string());
    SetComputerClockThroughTheProgram();
    ebay_.OnChange();
    SetEbayAheadMs(0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            clock_.Advance(600'000);
        Serve(0, ForgedPage());
        EXPECT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_EQ(29 * 60'000, ComputerErrorMs());
        EXPECT_EQ(29 * 60'000, ErrorMs());
    }
    EXPECT_EQ(1u, LinesWith(log, "off the clock kept"));
}

// Somebody else setting the computer's clock is no reason to refuse the next
// honest page: it is taken, and both clocks are right again.
TEST_F(ExecClockTest, AfterSomeoneElseSetsTheComputersClockTheNextHonestPageIsTaken) {
    SetComputerClockThroughTheProgram();
    ebay_.OnChange();
    SetEbayAheadMs(0);
    Serve(0);
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    clock_.SetNowMs(clock_.NowMs() + 20 * 60'000);
    clock_.Advance(600'000);
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    EXPECT_EQ(0, ErrorMs());
    EXPECT_EQ(0, ComputerErrorMs());
}

// A time page that cannot be had over https is a failed reading, logged once
// while it lasts: nothing is asked over plain http instead.
TEST_F(ExecClockTest, AnOfficialPageNotFetchedOverHttpsIsAFailedReadingLoggedOnce) {
    CManagerLog log;
    log.Open(home_.Root().string());
    fakes::FakeEbay::Options plainOptions;
    plainOptions.https = false;
    fakes::FakeEbay plain(plainOptions);
    ASSERT_TRUE(plain.Start());
    HttpSettings trusted = GetHttpSettings();
    HttpSettings untrusted = trusted;
    untrusted.caBundle = site_.CaFile();  // the time site's certificate is not trusted
    for (const std::string& entry : plain.ConnectToEntries())
        if (entry.find(":80:") != std::string::npos)
            untrusted.connectTo.insert(untrusted.connectTo.begin(), entry);
    const std::string line = "could not be fetched over https";

    SetHttpSettings(untrusted);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
        EXPECT_FALSE(ebay_.IsSynchronized());
        clock_.Advance(600'000);
    }
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_EQ(1u, LinesWith(log, line));

    // Fetched again, then lost again: logged anew.
    SetHttpSettings(trusted);
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    SetHttpSettings(untrusted);
    EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
    EXPECT_EQ(2u, LinesWith(log, line));
    EXPECT_TRUE(plain.Requests().empty());
    plain.Stop();
}

// With no reading kept and the official page unreadable, eBay's clock starts
// from the Date header of an https answer of eBay's: the time page's own
// answer, else a page of the item host read for it. A plain-http answer, a
// host that is not eBay's, or a redirect's hop to either never starts it, and
// a clock that holds a reading is not started again.
TEST_F(ExecClockTest, WithoutAReadingEbaysClockStartsOnlyFromTheDateOfEbaysHttpsAnswer) {
    CManagerLog log;
    log.Open(home_.Root().string());
    // A host that is not eBay's, over https, and eBay's host over plain http:
    // both two hours off eBay's clock.
    fakes::FakeEbay::Options foreignOptions;
    foreignOptions.hosts = {"time.example.net"};
    fakes::FakeEbay foreign(foreignOptions);
    fakes::FakeEbay::Options plainOptions;
    plainOptions.https = false;
    fakes::FakeEbay plain(plainOptions);
    for (fakes::FakeEbay* other : {&foreign, &plain}) {
        ASSERT_TRUE(other->Start());
        other->SetClockSource([this] { return clock_.NowMs(); });
        other->SetClockOffsetMs(2 * 3600'000);
    }
    HttpSettings settings = GetHttpSettings();
    const std::string bundle = (home_.Root() / "bundle.pem").string();
    {
        std::string ours, theirs;
        qv::ReadWholeFile(settings.caBundle, ours);
        qv::ReadWholeFile(foreign.CaFile(), theirs);
        std::ofstream(bundle) << ours << theirs;
    }
    settings.caBundle = bundle;
    for (const std::string& entry : foreign.ConnectToEntries())
        settings.connectTo.insert(settings.connectTo.begin(), entry);
    for (const std::string& entry : plain.ConnectToEntries())
        if (entry.find(":80:") != std::string::npos)
            settings.connectTo.insert(settings.connectTo.begin(), entry);
    SetHttpSettings(settings);

    // How the time page and the item host's page answer in one case.
    std::string answer;  // "drop", "503", or an address they redirect to without a Date of their own
    const auto answerAs = [&](const httplib::Request&, httplib::Response& res) {
        std::string how;
        {
            std::lock_guard lock(mutex_);
            how = answer;
        }
        if (how == "503") {
            res.status = 503;
            res.set_content("<html><body>Service unavailable</body></html>", "text/html");
        } else {
            res.status = 302;
            res.set_header("Location", how);
            res.set_header("Date", "soon");
        }
    };
    timeSite_->AddRoute("GET", "/ws/eBayISAPI.dll", answerAs);
    timeSite_->AddRoute("GET", "/", answerAs);
    timeSite_->AddRoute("GET", "/landing", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>eBay</body></html>", "text/html");
    });
    fakes::Fault drop;
    drop.method = "GET";
    drop.pathRegex = "/ws/eBayISAPI\\.dll";
    drop.closeConnection = true;

    struct Case {
        const char* name;
        std::string answer;
        bool dropTimePage;
        bool started;
        bool itemHostRead;
        std::string line;
    };
    const Case cases[] = {
        {"the time page answers without the time", "503", false, true, false,
         "eBay's clock was started from the Date header of the time page's answer (cgi.ebay.com)"},
        {"the time page's connection is dropped", "503", true, true, true,
         "eBay's clock was started from the Date header of a page of www.ebay.com read for it"},
        {"redirected to eBay's host over plain http", "http://www.ebay.com/landing", false, false, true,
         "snipes wait until it is known"},
        {"redirected to eBay's host over https", "https://www.ebay.com/landing", false, true, false,
         "eBay's clock was started from the Date header of the time page's answer (www.ebay.com)"},
        {"redirected to a host that is not eBay's", "https://time.example.net/landing", false, false, true,
         "snipes wait until it is known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOfficialTimeRecord();
        ebay_.OnChange();
        {
            std::lock_guard lock(mutex_);
            answer = c.answer;
        }
        timeSite_->ClearFaults();
        if (c.dropTimePage)
            timeSite_->AddFault(drop);
        timeSite_->ClearRequests();
        const size_t lines = LinesWith(log, c.line);
        EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
        EXPECT_EQ(c.started, ebay_.IsSynchronized());
        if (c.started) {
            EXPECT_LE(std::llabs(ErrorMs()), 1000);
        }
        EXPECT_EQ(c.itemHostRead, !timeSite_->RequestsTo("/").empty());
        EXPECT_EQ(lines + 1, LinesWith(log, c.line));
        if (!c.started) {
            // Logged once while it lasts.
            EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
            EXPECT_FALSE(ebay_.IsSynchronized());
            EXPECT_EQ(lines + 1, LinesWith(log, c.line));
        }
    }
    EXPECT_EQ(0u, LinesWith(log, "keeps its last reading"));

    // A clock that holds a reading keeps it: nothing else is read for it.
    timeSite_->ClearFaults();
    ebay_.OnChange();
    ResetOfficialTimeRecord();
    timeSite_->AddRoute("GET", "/ws/eBayISAPI.dll", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(fakes::OfficialTimePage(timeSite_->NowMs()), "text/html");
    });
    ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
    timeSite_->AddFault(drop);
    timeSite_->ClearRequests();
    clock_.Advance(600'000);
    EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
    EXPECT_TRUE(timeSite_->RequestsTo("/").empty());
    EXPECT_LE(std::llabs(ErrorMs()), 1000);
    EXPECT_EQ(1u, LinesWith(log, "keeps its last reading"));
    foreign.Stop();
    plain.Stop();
}

// Answers of a time page that is down (503), all of them with the Date of the
// moment they were made, except the first one when `first` says otherwise; the
// official page itself (or the page Serve gives) once PageBack is called.
class ExecClockStartTest : public ExecClockTest {
protected:
    enum class First { Stale, Held, Aged, Dated1999, Honest };

    void SetUp() override {
        ExecClockTest::SetUp();
        log_.Open(home_.Root().string());
        timeSite_->AddRoute(
            "GET", "/ws/eBayISAPI.dll", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(mutex_);
                if (pageBack_) {
                    res.set_content(page_.empty() ? fakes::OfficialTimePage(timeSite_->NowMs()) : page_,
                                    "text/html");
                    return;
                }
                res.status = 503;
                res.set_content("<html><body>Service unavailable</body></html>", "text/html");
                if (timePageAnswers_++ > 0)
                    return;
                switch (first_) {
                    case First::Stale:
                        res.set_header("Date", fakes::HttpDate(timeSite_->NowMs() - ageMs_));
                        break;
                    case First::Held:
                        clock_.Advance(30'000);  // the Date was made on arrival
                        break;
                    case First::Aged:
                        res.set_header("Date", fakes::HttpDate(timeSite_->NowMs() - ageMs_));
                        res.set_header("Age", std::to_string(ageMs_ / 1000));
                        break;
                    case First::Dated1999:
                        res.set_header("Date", "Fri, 17 Dec 1999 17:00:00 GMT");
                        break;
                    case First::Honest:
                        break;
                }
            });
    }

    // A clock that holds no reading, and how the time page's next answers come.
    void Begin(First first, int64_t ageMs) {
        ResetOfficialTimeRecord();
        ebay_.OnChange();
        std::lock_guard lock(mutex_);
        first_ = first;
        ageMs_ = ageMs;
        timePageAnswers_ = 0;
        pageBack_ = false;
    }

    void PageBack() {
        std::lock_guard lock(mutex_);
        pageBack_ = true;
    }

    // eBay's clock as the program has it, against the fake's, to the millisecond.
    int64_t ErrorMsExact() const {
        int64_t ms = 0;
        return ebay_.GetEbayNowMs(ms) ? ms - timeSite_->NowMs() : INT64_MAX;
    }

    CManagerLog log_;
    First first_ = First::Honest;
    int64_t ageMs_ = 0;
    int timePageAnswers_ = 0;
    bool pageBack_ = false;
};

// How the first answer tells eBay's time decides where the clock starts. A
// Date made before the request (an answer a cache kept) starts it off by that
// age, but only until the next clock request's answer, with an honest Date
// made at once, shows it wrong; an answer held long, one that says a cache
// kept it, and one dated 1999 start nothing, and the item host's page is read
// instead. Nothing else is read for a started clock, and the official page,
// once back, is taken.
TEST_F(ExecClockStartTest, AClockStartedFromAnAnswersDateIsRightAfterTheNextHonestDate) {
    struct Case {
        const char* name;
        First first;
        int64_t ageMs;
        bool itemHostRead;
    };
    const Case cases[] = {
        {"a Date 5 s old", First::Stale, 5'000, false},
        {"a Date 30 s old", First::Stale, 30'000, false},
        {"a Date 90 s old", First::Stale, 90'000, false},
        {"held 30 s, dated on arrival", First::Held, 0, true},
        {"kept 30 s by a cache that says so", First::Aged, 30'000, true},
        {"dated 1999", First::Dated1999, 0, true},
        {"an honest Date", First::Honest, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(c.first, c.ageMs);
        timeSite_->ClearRequests();
        EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
        ASSERT_TRUE(ebay_.IsSynchronized());
        EXPECT_TRUE(EbayIsTimeSet(ebay_.Get().ebay));
        EXPECT_EQ(c.itemHostRead, !timeSite_->RequestsTo("/").empty());
        if (c.first != First::Stale) {
            EXPECT_LE(std::llabs(ErrorMsExact()), 1500) << "started from the first answer";
        }
        const size_t itemHostReads = timeSite_->RequestsTo("/").size();
        for (int i = 0; i < 10; ++i) {
            clock_.Advance(300'000);
            EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
            EXPECT_LE(std::llabs(ErrorMsExact()), 1500) << "after clock request " << i + 1;
        }
        EXPECT_EQ(itemHostReads, timeSite_->RequestsTo("/").size())
            << "nothing else read for a started clock";

        PageBack();
        clock_.Advance(300'000);
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_LE(std::llabs(ErrorMsExact()), 1000) << "after the official page";
    }
    EXPECT_EQ(0u, LinesWith(log_, "off the clock kept"));
}

// The official page's first reading replaces a clock started from a Date
// header as a first reading, whatever the difference, and says so; the clock
// it started is then held against it as against any reading.
TEST_F(ExecClockStartTest, TheOfficialPageReplacesAStartedClockAsAFirstReading) {
    for (int64_t ageMs : {5'000, 90'000}) {
        SCOPED_TRACE(ageMs);
        Begin(First::Stale, ageMs);
        Serve(0);
        EXPECT_NE(0, Run(GET_DATETIME, &ebay_));
        ASSERT_TRUE(ebay_.IsSynchronized());
        PageBack();
        const size_t replaced = LinesWith(log_, "replaces eBay's clock started from a Date header");
        ASSERT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_LE(std::llabs(ErrorMsExact()), 1000);
        EXPECT_EQ(0, ebay_.Get().lastDiff);
        EXPECT_EQ(replaced + 1, LinesWith(log_, "replaces eBay's clock started from a Date header"));

        // A forged page after it is refused.
        const size_t refusals = LinesWith(log_, "off the clock kept");
        clock_.Advance(600'000);
        Serve(0, ForgedPage());
        EXPECT_EQ(0, Run(GET_DATETIME, &ebay_));
        EXPECT_LE(std::llabs(ErrorMsExact()), 1000);
        EXPECT_EQ(refusals + 1, LinesWith(log_, "off the clock kept"));
    }
}

}  // namespace
