#pragma once
// The whole headless program on loopback, driven by a fake clock: the global
// objects in their construction order, wired through the program's own
// environment, with the real workers, queue, auction scan, executor and page
// readers, against the fake eBay over TLS, official time page included (and a
// plain-http fake for the exchange-rate page). The account "bob" is signed in
// through its seeded cookie file. On the fake clock the caller is the engine
// thread: each Second() moves the clock on by one second, runs one pass of the
// engine cycle and waits (bounded, real time) until the workers finished what
// it queued. In real time (benchmarks) the engine runs its own thread.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/DialogServices.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/ItemRecords.h"
#include "core/Logs.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/UserFile.h"
#include "ebay/CookieLock.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "engine/HostSettings.h"
#include "engine/ManagerAuctions.h"
#include "engine/ManagerQueue.h"
#include "engine/ManagerThread.h"
#include "engine/ProgramEnvironment.h"
#include "engine/QVMain.h"
#include "engine/WebSnipeService.h"
#include "fakes/BidRoutes.h"
#include "fakes/FakeEbay.h"
#include "fakes/FakeWebSnipe.h"
#include "fakes/SignInRoutes.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

class ProgramHarness {
public:
    static constexpr const char* kAccount = "bob";
    static constexpr const char* kPassword = "pa ss&word";
    // 15 Dec 2026 20:00:00 UTC: Pacific standard time, far from a clock change.
    static constexpr int64_t kStartMs = 1'797'364'800'000;

    explicit ProgramHarness(bool realTime = false) : realTime_(realTime) {
        // The local zone named once for the run: with TZ unset, the C library
        // reads the zone again at every local-time conversion, and the workers
        // convert times all the time.
        if (const char* tz = std::getenv("TZ"))
            savedTz_ = tz;
        else
            ::setenv("TZ", ":/etc/localtime", 1);
        ::tzset();
        fakes::FakeEbay::Options plain;
        plain.https = false;
        plain.hosts = {"www.x-rates.com"};
        plainSite_ = std::make_unique<fakes::FakeEbay>(plain);
        if (!realTime) {
            scoped_.emplace(clock);
            const auto fakeNow = [this] { return clock.NowMs(); };
            site.SetClockSource(fakeNow);
            plainSite_->SetClockSource(fakeNow);
        }
        plainRoutes_ = std::make_unique<fakes::BidRoutes>(*plainSite_);
        // The watch list that the accounts' sign-in check reads: the list with
        // the account's session cookie, else eBay's sign-in page.
        site.AddRoute("GET", "/myb/WatchList", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Cookie").find("session=signed-in-bob") != std::string::npos)
                res.set_content(
                    "<html><head><title>My eBay - Watch list</title></head><body>Watch list</body></html>",
                    "text/html");
            else
                res.set_content(FakeWatchListSignInPage(), "text/html");
        });
    }

    ~ProgramHarness() {
        Stop();
        if (savedTz_.empty())
            ::unsetenv("TZ");
        ::tzset();
    }

    // eBay's clock on both fakes: the source (ms since 1970) plus offsetMs.
    void SetEbayClock(const std::function<int64_t()>& source, int64_t offsetMs) {
        for (fakes::FakeEbay* fake : {&site, plainSite_.get()}) {
            fake->SetClockSource(source);
            fake->SetClockOffsetMs(offsetMs);
        }
    }

    // Starts the fakes and the program up to its first engine pass. False on failure.
    bool Start(int workers = 4) {
        if (!site.Start() || !plainSite_->Start())
            return false;
        plainSite_->SetPage("/table/",
                            "<html><body><table class=\"tablesorter ratesTable\"></table></body></html>");
        HttpSettings settings = DefaultHttpSettings();
        settings.caBundle = site.CaFile();
        // Plain http goes to the plain fake, https to the TLS fake; the last two
        // entries keep every other host on loopback as well.
        for (const std::string& entry : plainSite_->ConnectToEntries())
            if (entry.find(":80:") != std::string::npos)
                settings.connectTo.push_back(entry);
        for (const std::string& entry : site.ConnectToEntries())
            if (entry.find(":443:") != std::string::npos)
                settings.connectTo.push_back(entry);
        settings.connectTo.push_back(":443:127.0.0.1:" + std::to_string(site.Port()));
        settings.connectTo.push_back(":80:127.0.0.1:" + std::to_string(plainSite_->Port()));
        SetHttpSettings(settings);
        // The program reads its trusted CA bundle from the settings at start.
        WriteSettingString(kHostSettingsSection, "CaBundle", site.CaFile());
        ResetExitEvent();

        globals = std::make_unique<CGlobals>();
        dumpLog = std::make_unique<CDumpLog>();
        auctions = std::make_unique<CManagerAuctions>();
        queue = std::make_unique<CManagerQueue>();
        userFile = std::make_unique<CUserFile>(auctions.get(), &GetGroupManager());
        log = std::make_unique<CManagerLog>();
        ebayTime = std::make_unique<CEbayTime>();
        threads = std::make_unique<CManagerThread>(*queue);
        main = std::make_unique<CQVMain>(*queue, *threads);
        ProgramObjects objects;
        objects.globals = globals.get();
        objects.ebayTime = ebayTime.get();
        objects.auctions = auctions.get();
        objects.queue = queue.get();
        objects.userFile = userFile.get();
        objects.log = log.get();
        env = makeEnvironment ? makeEnvironment(objects) : std::make_unique<ProgramEnvironment>(objects);
        env->Install();
        SetQVMain(main.get());

        main->QVInit(nullptr, nullptr, nullptr);
        globals->workingThreads = workers;
        auto user = std::make_unique<CUsers>();
        user->userName = kAccount;
        user->password = kPassword;
        user->isDefault = 1;
        user->siteIndex = -1;
        user->signIn = 1;  // checked on the engine's first cycle
        globals->Users().push_back(std::move(user));
        SeedCookies();
        // A sign-in through the browser is not part of these runs: one asked for fails and is counted.
        ExecServices services = GetExecServices();
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string&, const std::string&) {
            ++browserSignIns;
            return 211;
        };
        SetExecServices(services);
        if (realTime_) {
            started_ = true;
            return main->Start() == 0;
        }
        if (threads->Start() != 0)
            return false;
        started_ = true;
        main->BeginCycles();
        RunPass();
        return Settle();
    }

    void Stop() {
        if (!started_)
            return;
        started_ = false;
        main->QVExit();
        SetQVMain(nullptr);
        // A worker still in a request past its grace time uses what follows:
        // it is waited for, and what it uses is kept if it never ends.
        if (!main->WaitStopped(kStuckMs)) {
            std::fprintf(stderr, "program threads still running after %d ms of real time\n", kStuckMs);
            KeepForRunningThreads();
        }
        env.reset();
        main.reset();
        threads.reset();
        ebayTime.reset();
        log.reset();
        userFile.reset();
        queue.reset();
        auctions.reset();
        dumpLog.reset();
        globals.reset();
        GetGroupManager().DeleteAllObjects();
        SetHttpSettings(DefaultHttpSettings());
        ResetExitEvent();
        plainSite_->Stop();
        site.Stop();
    }

    // The account is signed in: its cookie file holds a session cookie.
    void SeedCookies() {
        std::filesystem::path file =
            std::filesystem::path(globals->GetCommFolder()) / (std::string(kAccount) + ".ZT2user");
        qv::WriteFileAtomic(file,
                            "# Netscape HTTP Cookie File\n\n"
                            ".ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tsigned-in-bob\n");
    }

    // One second of the program: the clock moves on, the drip feed lets one
    // request in, the engine runs one pass, the workers finish what it queued.
    bool Second() {
        const int dripped = queue->CountDripFeed();
        // The feeder sleeps for its next second before the clock moves on
        // (asleep beside the held bids and the workers backing off), or a
        // request it is still letting in would fall a second later.
        Eventually([&] { return clock.Sleepers() >= 1 + queue->CountHeldBids() + queue->CountBackingOff(); },
                   kStuckMs);
        AdvanceReleasingBids(1000);
        if (dripped > 0)
            Eventually([&] { return queue->CountDripFeed() < dripped; }, kStuckMs);
        RunPass();
        return Settle();
    }

    // Moves the clock on by ms (bids held for their moment let go at it) and
    // waits until the program waits on nothing but the clock again.
    bool Step(int64_t ms) {
        AdvanceReleasingBids(ms);
        return Settle();
    }

    // Waits until nothing in the program can happen before the clock moves on
    // (see WaitsOnlyOnClock): the clock may then run while an answer the fake
    // holds, a bid held for its moment or a worker's back-off waits on it, but
    // never while a worker still has work of its own. However busy the
    // machine, this follows the program's progress, not a stopwatch: the
    // real-time limit only ends a wait that would never end, and the state
    // the program was stuck in is printed.
    bool Settle() {
        if (Eventually([&] { return WaitsOnlyOnClock(); }, kStuckMs))
            return true;
        std::fprintf(stderr, "program still busy after %d ms of real time: %s\n", kStuckMs, Describe().c_str());
        return false;
    }

    // Every running request is a bid held for its moment or waits for an answer
    // a fake holds, and every waiting request waits for the clock as well,
    // read at one moment.
    bool WaitsOnlyOnClock() {
        ScopedGlobalLock lock(LOCK_QUEUE);
        if (!lock)
            return false;
        const int busy = queue->CountInProgress() - queue->CountHeldBids();
        return busy <= site.HeldAnswers() + plainSite_->HeldAnswers() &&
               queue->CountWaiting() == queue->CountWaitingOnClock();
    }

    std::string Describe() {
        return "waiting " + std::to_string(queue->CountWaiting()) + " (on the clock " +
               std::to_string(queue->CountWaitingOnClock()) + "), running " +
               std::to_string(queue->CountInProgress()) + " (held bids " + std::to_string(queue->CountHeldBids()) +
               ", held answers " + std::to_string(site.HeldAnswers() + plainSite_->HeldAnswers()) +
               "), backing off " + std::to_string(queue->CountBackingOff()) + ", drip feed " +
               std::to_string(queue->CountDripFeed()) + ", clock sleepers " + std::to_string(clock.Sleepers());
    }

    // The requests that reached the TLS fake, official time pages left out: a
    // held probe of eBay's clock is done only once its answer is back, since
    // the answer's time is what it measures.
    size_t ArrivedAtSiteButTimePages() const {
        const std::vector<fakes::RecordedRequest> all = site.Requests();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const fakes::RecordedRequest& r) {
            return r.query != "EbayTime";
        }));
    }

    // Moves the clock on by ms. A bid held for its moment within that time is
    // let go at its moment, and the clock stands there until what it sends
    // reached the fake (or it ended without sending), however busy the machine.
    void AdvanceReleasingBids(int64_t ms) {
        const uint64_t until = clock.TickMs() + static_cast<uint64_t>(ms);
        for (;;) {
            const std::vector<uint64_t> held = queue->HeldReleaseTicks();
            if (held.empty() || held.front() > until)
                break;
            const uint64_t release = held.front();
            const size_t due = static_cast<size_t>(std::count(held.begin(), held.end(), release));
            const size_t arrived = ArrivedAtSiteButTimePages();
            const int running = queue->CountInProgress();
            clock.Advance(static_cast<int64_t>(release - clock.TickMs()));
            Eventually([&] {
                return ArrivedAtSiteButTimePages() >= arrived + due ||
                       queue->CountInProgress() <= running - static_cast<int>(due);
            }, 5000);
        }
        clock.Advance(static_cast<int64_t>(until - clock.TickMs()));
    }

    // One pass of the engine cycle. The first full pass waits, on the clock,
    // until the accounts' sign-in checks are done: the clock then moves on a
    // second at a time, but only while the pass itself sleeps on it (asleep
    // beside the feeder, the held bids and the workers backing off) and
    // nothing else can happen first.
    void RunPass() {
        auto pass = std::async(std::launch::async, [this] { main->RunPass(); });
        while (pass.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            const int others = 1 + queue->CountHeldBids() + queue->CountBackingOff();
            if (clock.Sleepers() > others && WaitsOnlyOnClock())
                clock.Advance(1000);
        }
    }

    // Runs seconds until the condition holds (checked after each second); false
    // after `limit` seconds or when the program got stuck.
    bool SecondsUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            if (!Second())
                break;  // stuck: what it was stuck in is printed
        }
        return condition();
    }

    static bool Eventually(const std::function<bool()>& condition, int realMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // An auction of the fake eBay ending endInSeconds from now, added to the program without a bid.
    CAuctionItem* AddAuction(const std::string& number, int64_t endInSeconds,
                             fakes::BidOutcome outcome = fakes::BidOutcome::HighBidder) {
        fakes::BidItem item;
        item.number = number;
        item.endMs = clock.NowMs() + endInSeconds * 1000;
        item.outcome = outcome;
        routes.AddItem(item);
        CQVArray list(true);
        auto* add = new CAddItem();
        add->SetItemNumber(number);
        add->SetUserName(kAccount);
        list.Add(add);
        CQVArray out(false);
        auctions->AddItems(0, list, out, kAccount, false, 0);
        return out.IsEmpty() ? nullptr : static_cast<CAuctionItem*>(out.GetAt(0));
    }

    // An auction as the data file leaves it: open, its end time (eBay's clock)
    // known, its next routine refresh refreshIn seconds from now.
    CAuctionItem* LoadAuction(const std::string& number, CTime ebayEnd, int64_t refreshIn) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(number.c_str());
        a->SetTitle(("Fake item " + number).c_str());
        a->SetEndTime(ebayEnd);
        a->state = STATE_OPEN;
        a->listingKind = LISTING_AUCTION;
        a->currentPrice = 1000;
        a->quantity = 1;
        a->SetNextUpdateTime(CTime::GetCurrentTime() + refreshIn, 0);
        ScopedGlobalLock items(LOCK_ITEMS);
        auctions->MainList().Add(a);
        return a;
    }

    // The user sets (or changes) the snipe: maximum in cents, lead in seconds;
    // web: one the web-snipe service places.
    void Snipe(CAuctionItem* auction, int maxBidCents, int leadSeconds, bool web = false) {
        auctions->PlaceBid(auction, BIDTYPE_SNIPE, 0, maxBidCents, 1, leadSeconds, kAccount, nullptr, true,
                           false, web);
    }

    // Starts the fake web-snipe service and points the program at it over TLS,
    // the member signed in. The caller clears the web-snipe settings and the
    // member after the test.
    bool UseWebSnipeService(fakes::FakeWebSnipe& service) {
        if (!service.Start())
            return false;
        HttpSettings http = GetHttpSettings();
        const std::filesystem::path bundle = home.Root() / "bundle.pem";
        std::string ours, theirs;
        qv::ReadWholeFile(http.caBundle, ours);
        qv::ReadWholeFile(service.CaFile(), theirs);
        std::ofstream(bundle) << ours << theirs;
        http.caBundle = bundle.string();
        const auto entries = service.ConnectToEntries();
        http.connectTo.insert(http.connectTo.begin(), entries.begin(), entries.end());
        SetHttpSettings(http);
        WebSnipeSettings web;
        web.baseAddress = service.BaseAddress();
        SetWebSnipeSettings(web);
        SetMemberCredentials({"member", "member-pass"});
        return true;
    }

    // The user cancels the snipe.
    void Cancel(CAuctionItem* auction) {
        CQVArray one(auction, false);
        auctions->ResetItems(0, one, true);
    }

    static int State(CAuctionItem* auction) {
        ItemLockScope lock(auction, 1);
        return auction->state;
    }

    std::atomic<int> browserSignIns{0};
    // Real time after which a wait for the program counts as stuck.
    static constexpr int kStuckMs = 30000;

    // Builds the environment (a benchmark's measuring one); empty: the program's own.
    std::function<std::unique_ptr<ProgramEnvironment>(const ProgramObjects&)> makeEnvironment;

    TempHome home;
    qv::FakeClock clock{kStartMs};

private:
    std::string savedTz_;
    bool realTime_;
    std::optional<qv::ScopedClock> scoped_;

public:
    fakes::FakeEbay site;
    fakes::BidRoutes routes{site};

    std::unique_ptr<CGlobals> globals;
    std::unique_ptr<CDumpLog> dumpLog;
    std::unique_ptr<CManagerAuctions> auctions;
    std::unique_ptr<CManagerQueue> queue;
    std::unique_ptr<CUserFile> userFile;
    std::unique_ptr<CManagerLog> log;
    std::unique_ptr<CEbayTime> ebayTime;
    std::unique_ptr<CManagerThread> threads;
    std::unique_ptr<CQVMain> main;
    std::unique_ptr<ProgramEnvironment> env;

private:
    // Gives up the program's objects without destroying them: a thread still uses them.
    void KeepForRunningThreads() {
        (void)env.release();
        (void)main.release();
        (void)threads.release();
        (void)ebayTime.release();
        (void)log.release();
        (void)userFile.release();
        (void)queue.release();
        (void)auctions.release();
        (void)dumpLog.release();
        (void)globals.release();
    }

    std::unique_ptr<fakes::FakeEbay> plainSite_;
    std::unique_ptr<fakes::BidRoutes> plainRoutes_;
    bool started_ = false;
};
