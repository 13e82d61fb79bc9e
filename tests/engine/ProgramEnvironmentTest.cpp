// The program's engine environment over the real objects: which accounts get
// a sign-in check, the workers' log entries, and the records' eBay clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "core/AuctionItem.h"
#include "core/AuctionServices.h"
#include "core/AuctionTexts.h"
#include "core/DisplayFormats.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "engine/Exec.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramEnvironment.h"
#include "platform/Clock.h"

namespace {

// The fixture builds one each of globals, eBay time, auctions and log, and the environment under
// test over them. Members are built in declaration order and destroyed in reverse, so home_ exists
// before the objects after it and outlives them.
class ProgramEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointers go into objects_ before the environment is made from it. The log is opened
        // in the data folder first.
        objects_.globals = &globals_;
        objects_.ebayTime = &ebayTime_;
        objects_.auctions = &auctions_;
        objects_.log = &log_;
        log_.Open(globals_.GetDataFolder());
        env_ = std::make_unique<ProgramEnvironment>(objects_);
    }

    // A nonzero signIn marks the account for the first-cycle check, as the first test expects.
    void AddUser(const std::string& name, const std::string& password, int signIn) {
        auto user = std::make_unique<CUsers>();
        user->userName = name;
        user->password = password;
        user->signIn = signIn;
        globals_.Users().push_back(std::move(user));
    }

    void AddAuction(const std::string& account, int state) {
        auto* a = new CAuctionItem();
        // Numbers start at 100000000 and grow with the list size (the second auction gets
        // 100000001), so each auction's number is distinct.
        a->SetItemNumber(std::to_string(100000000 + auctions_.GetSize()).c_str());
        a->SetSnipeUser(account.c_str(), false);
        a->state = state;
        auctions_.MainList().Add(a);
    }

    // Account names of the records handed out, which are then deleted as a worker would.
    std::vector<std::string> Checked(bool firstCycle) {
        std::vector<std::string> names;
        // Each record is asserted to belong to the request, its account name kept, then deleted.
        // Sorting makes the result independent of hand-out order.
        for (void* record : env_->SignInCheckObjects(firstCycle)) {
            EXPECT_TRUE(env_->SignInRecordOwnedByRequest(record));
            names.push_back(env_->SignInAccountName(record));
            env_->DeleteSignInRecord(record);
        }
        // This is a byte-order sort, so uppercase sorts first: "Dave" ('D' = 68) comes before
        // "bob" ('b' = 98).
        std::sort(names.begin(), names.end());
        return names;
    }

    TempHome home_;
    CGlobals globals_;
    CEbayTime ebayTime_;
    CManagerAuctions auctions_;
    CManagerLog log_;
    ProgramObjects objects_;
    std::unique_ptr<ProgramEnvironment> env_;
};

TEST_F(ProgramEnvironmentTest, SignInChecksFirstForFlaggedAccountsThenForAccountsBiddingOnOpenAuctions) {
    AddUser("alice", "a", 1);
    AddUser("bob", "b", 0);
    AddUser("carol", "", 1);  // no password: never checked
    AddUser("Dave", "d", 0);
    AddUser("erin", "e", 0);
    AddAuction("BOB", STATE_OUTBID);  // names compared without case
    AddAuction("dave", STATE_PENDING_BID);
    AddAuction("carol", STATE_HIGH_BIDDER);
    AddAuction("erin", STATE_WON);   // ended: no check
    AddAuction("erin", STATE_OPEN);  // no bid: no check
    // On the first cycle, only flagged accounts with a password qualify. That leaves alice, since
    // carol's password is empty.
    EXPECT_EQ((std::vector<std::string>{"alice"}), Checked(true));
    // Later cycles take accounts bidding on open auctions. bob (outbid) and Dave (pending bid)
    // qualify. carol is still left out for lacking a password, and erin's won and open-without-bid
    // auctions add nothing.
    EXPECT_EQ((std::vector<std::string>{"Dave", "bob"}), Checked(false));
}

TEST_F(ProgramEnvironmentTest, WorkerStatusReachesItsStartEntryAndNothingAfterTheLogWasCleared) {
    RequestLogEntry start;
    start.kind = LOG_REFRESH;
    start.subKind = 702;
    start.thread = 2;
    start.text = "Refresh item";
    const int64_t id = env_->AddLogItem(start);
    ASSERT_NE(0, id);
    env_->PostThreadStatus(id, "res=0 (0.20 sec.)", 0);
    std::vector<CLogItem*> entries = log_.Entries();
    ASSERT_FALSE(entries.empty());
    // A result of 0 from find means the status text starts with the posted string.
    EXPECT_EQ(0, std::string(entries.back()->status).find("res=0 (0.20 sec.)"));

    // The user clears the log while a request runs: its end finds no entry to write into.
    const int64_t running = env_->AddLogItem(start);
    // Clearing drops the entry that running refers to, so the later status must not recreate it;
    // the count stays zero.
    log_.Clear();
    env_->PostThreadStatus(running, "res=7000 (1.00 sec.)", 7000);
    EXPECT_EQ(0u, log_.EntryCount());
    // An id is used once.
    env_->PostThreadStatus(id, "again", 1);
}

TEST_F(ProgramEnvironmentTest, RecordsSeeEbaysClockOnlyOnceItWasRead) {
    InstallAuctionServices(globals_, ebayTime_);
    CTime now;
    // Until a measurement is stored, the services report no eBay time.
    EXPECT_FALSE(GetAuctionServices().getEbayNow(&now));
    const CTime ebay = CTime::GetCurrentTime() + 90;
    ebayTime_.SetMeasured(ebay, 1, 0, 0, 0);
    ASSERT_TRUE(GetAuctionServices().getEbayNow(&now));
    // The installed services and the environment both return the measured clock, 90 seconds ahead,
    // within one second.
    EXPECT_LE(std::llabs(now - ebay), 1);
    EXPECT_EQ(now, env_->EbayNow());
    // Services are reset so later tests start without them installed.
    ResetAuctionServices();
}

// The records' texts use the program's own formats once the services are in.
TEST_F(ProgramEnvironmentTest, RecordTextsUseTheProgramsFormats) {
    InstallAuctionServices(globals_, ebayTime_);
    globals_.shipCountry = 1;
    globals_.SetText(&CGlobals::shipZipCode_, "94103");
    auto own = std::make_unique<CUsers>();
    own->userName = "traveller";
    own->ownShipping = 1;
    own->country = 2;
    own->zip = "K1A0B1";
    globals_.Users().push_back(std::move(own));
    auto plain = std::make_unique<CUsers>();
    plain->userName = "homebody";
    plain->country = 2;
    plain->zip = "ignored";
    globals_.Users().push_back(std::move(plain));

    struct Case {
        const char* account;  // null: no auction
        const char* text;
    };
    // A null auction, an empty or unknown account, and an account without ownShipping all fall
    // back to the program's country and zip. Only traveller, with ownShipping set, shows its own
    // Canada K1A0B1.
    for (const Case& c : {Case{nullptr, "United States 94103"}, Case{"", "United States 94103"},
                          Case{"traveller", "Canada K1A0B1"}, Case{"homebody", "United States 94103"},
                          Case{"unknown", "United States 94103"}}) {
        CAuctionItem auction;
        if (c.account)
            auction.SetSnipeUser(c.account, false);
        char text[128];
        EXPECT_STREQ(FormatUserText(c.account ? &auction : nullptr, text, sizeof text), c.text) << c.text;
    }

    CAuctionItem auction;
    // The shipping cost is in cents: 1250 formats as "12.50".
    auction.shippingCost = 1250;
    char text[128];
    EXPECT_NE(std::string(FormatShippingText(&auction, text, sizeof text, 0, false, 0)).find("12.50"),
              std::string::npos);

    // The end date in the user's date pattern (mid-day, so no zone moves the day).
    const std::string saved = GetDatePattern();
    // The global pattern is replaced for this check and restored before the services are reset.
    SetDatePattern("%Y-%m-%d");
    auction.endTime = CTime(2026, 6, 15, 12, 0, 0);
    // Only the first 10 characters, the date, are compared.
    EXPECT_EQ(std::string(FormatEndDateText(&auction, text, sizeof text)).substr(0, 10), "2026-06-15");
    SetDatePattern(saved);
    ResetAuctionServices();
}

}  // namespace
