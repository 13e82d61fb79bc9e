/*
 * Gives each executor test a world on loopback. SetUp starts the fake site, points the shared HTTP
 * settings at its CA file and connect-to entries, builds globals with one default account whose
 * cookie file is seeded, installs the item-page, place-bid and browser sign-in services, and only
 * then builds the executor. Tests create auctions through AddAuction, which registers the item
 * with the bid routes and returns a matching snipe record, and drive the executor through Run.
 * TearDown destroys the executor first, then resets the process-wide services, fallbacks and HTTP
 * settings so the next test starts from defaults. The sign-in service counts its calls in
 * signIns_, so a test can tell whether a sign-in happened.
 */
#pragma once
// An executor's world on loopback: a fresh home with its data folder, the
// program's globals with one eBay account whose cookie file is seeded (the
// account is signed in), and the fake eBay over TLS with its bid flow.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "ebay/BidResultPage.h"
#include "ebay/CookieLock.h"
#include "ebay/Http.h"
#include "engine/Exec.h"
#include "fakes/BidRoutes.h"
#include "fakes/FakeEbay.h"
#include "platform/AtomicFile.h"

// Item-page readers for these tests: just enough of the item page (price,
// status box, end notice, place-bid link) for the executor's decisions.
namespace exec_test {

// Checks for a gone item first, so a missing page returns 220 before any price is looked for.
// Otherwise the bidPrice field is required, or the result is 205. The third argument is ignored.
inline int ReadTestItemPage(std::string& page, CAuctionItem& auction, int) {
    if (page.find("no longer available") != std::string::npos ||
        page.find("Looks like this page is missing") != std::string::npos)
        return 220;
    size_t p = page.find("\"bidPrice\":\"US $");
    if (p == std::string::npos) return 205;
    // Skips the 16-character prefix, parses the dollars and rounds to cents. For example, "12.50"
    // gives 12.50*100+0.5 = 1250.5, which truncates to 1250.
    auction.UpdateCurrentPrice(static_cast<int>(std::stod(page.substr(p + 16)) * 100 + 0.5));
    bool ended = page.find("Bidding has ended") != std::string::npos;
    // The status notices are tried from won to outbid, first match wins, and a bare end notice
    // marks the auction closed only when none of them matched.
    if (page.find("You won this auction") != std::string::npos)
        auction.SetState(STATE_WON, 0, true);
    else if (page.find("You didn't win this auction") != std::string::npos)
        auction.SetState(STATE_LOST, 0, true);
    else if (page.find("You're the high bidder") != std::string::npos)
        auction.SetState(STATE_HIGH_BIDDER, 0, true);
    else if (page.find("You've been outbid") != std::string::npos)
        auction.SetState(STATE_OUTBID, 0, true);
    else if (ended)
        auction.SetState(STATE_CLOSED, 0, true);
    return 0;
}

inline int ReadTestStatusMessage(std::string_view page) {
    // Serves as the bid page's status-message fallback: it returns 33 only when the high-bidder
    // notice is present, and 0 otherwise.
    return page.find("You're the high bidder") != std::string_view::npos ? 33 : 0;
}

}  // namespace exec_test

class ExecFixture : public ::testing::Test {
protected:
    static constexpr const char* kAccount = "bob";
    static constexpr const char* kPassword = "pa ss&word";

    void SetUp() override {
        // If the site does not start, gtest skips the rest of SetUp but still runs TearDown, which
        // copes with a null executor.
        ASSERT_TRUE(site_.Start());
        HttpSettings settings = DefaultHttpSettings();
        // The fake's certificate authority is trusted, and its connect-to entries send the real
        // host names to loopback.
        settings.caBundle = site_.CaFile();
        settings.connectTo = site_.ConnectToEntries();
        SetHttpSettings(settings);
        SetSignInActivityState(2);
        globals_ = std::make_unique<CGlobals>();
        auto user = std::make_unique<CUsers>();
        user->userName = kAccount;
        user->password = kPassword;
        user->isDefault = 1;
        user->siteIndex = -1;
        globals_->Users().push_back(std::move(user));
        // The account starts signed in, so any later rise in signIns_ comes from the executor
        // asking for a sign-in.
        SeedCookies(kAccount);

        ExecServices services;
        services.parseItemPage = exec_test::ReadTestItemPage;
        services.parsePlaceBidUrl = fakes::FakePlaceBidAddress;
        // The sign-in only counts the call and reseeds that account's cookie file, so a page asked
        // for again finds a session.
        services.signInWithBrowserProgram = [this](CSignInRecord&, const std::string& name, const std::string&) {
            ++signIns_;
            SeedCookies(name);
            return 0;
        };
        SetExecServices(services);
        BidPageFallbacks fallbacks;
        fallbacks.readStatusMessage = exec_test::ReadTestStatusMessage;
        SetBidPageFallbacks(fallbacks);
        exec_ = std::make_unique<CExec>(0, nullptr);
    }

    // The executor goes first, while the services and settings it was built with are still in
    // place. The resets that follow matter because these settings outlive the fixture.
    void TearDown() override {
        exec_.reset();
        SetExecServices({});
        SetBidPageFallbacks({});
        SetHttpSettings(DefaultHttpSettings());
        site_.Stop();
    }

    // The account is signed in: its cookie file holds a session cookie.
    void SeedCookies(const std::string& account) {
        // Each account has its own cookie file, named after it, in the globals' comm folder.
        std::filesystem::path file = std::filesystem::path(globals_->GetCommFolder()) / (account + ".ZT2user");
        // One cookie line in Netscape format, holding domain, subdomain flag, path, secure flag,
        // expiry, name and value; the value carries the account name.
        const std::string text =
            "# Netscape HTTP Cookie File\n\n"
            ".ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tsigned-in-" +
            account + "\n";
        // Also called from the sign-in service while a command runs, replacing the whole file.
        qv::WriteFileAtomic(file, text);
    }

    // An open auction of the fake, ending at endMs on the fake's clock.
    std::unique_ptr<CAuctionItem> AddAuction(const std::string& number, int maxBidCents,
                                             fakes::BidOutcome outcome = fakes::BidOutcome::HighBidder,
                                             int64_t endMs = 0) {
        fakes::BidItem item;
        item.number = number;
        // An endMs of 0 means one hour past the fake's clock; for example, a NowMs of 1000 gives
        // an end of 3601000.
        item.endMs = endMs ? endMs : site_.NowMs() + 3600 * 1000;
        item.outcome = outcome;
        // The bid routes learn the item and the outcome its bid will get. The returned record is
        // separate from them and belongs to the caller.
        routes_.AddItem(item);
        auto a = std::make_unique<CAuctionItem>();
        a->SetItemNumber(number.c_str());
        a->maxBid = maxBidCents;
        a->bidQuantity = 1;
        a->quantity = 1;
        a->bidType = BIDTYPE_SNIPE;
        a->state = STATE_OPEN;
        a->SetSnipeUser(kAccount, false);
        return a;
    }

    // Connections to that host and port find nothing listening.
    static void LeadNowhere(const std::string& host, int port) {
        HttpSettings settings = GetHttpSettings();
        // Put first, ahead of any entry the site gave for the same host and port; the target is
        // loopback port 1.
        settings.connectTo.insert(settings.connectTo.begin(), host + ":" + std::to_string(port) + ":127.0.0.1:1");
        SetHttpSettings(settings);
    }

    // Runs one command on the calling thread and returns its result code.
    int Run(int type, void* object, int value = 0) { return exec_->ExecuteCommand(nullptr, type, object, 0, value, 0); }

    // Members are built in declaration order and destroyed in reverse, so the home outlives the
    // site, the globals and the executor that use it.
    TempHome home_;
    fakes::FakeEbay site_;
    // Declared after site_ because it is built from it.
    fakes::BidRoutes routes_{site_};
    std::unique_ptr<CGlobals> globals_;
    std::unique_ptr<CExec> exec_;
    int signIns_ = 0;
};
