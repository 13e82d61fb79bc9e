// A list import from the page on the fake eBay to the auctions in the list;
// adding auctions by number, text and record; the sellers of the list; the
// scheduled imports' own thread.
#include <gtest/gtest.h>

#include <thread>

#include "../core/TempHome.h"
#include "ImportSiteFixture.h"
#include "ScanHarness.h"
#include "core/DialogServices.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/Sites.h"
#include "ebay/Http.h"
#include "engine/AddAuctions.h"
#include "engine/EngineEnvironment.h"
#include "engine/ImportRun.h"
#include "engine/ImportScheduler.h"
#include "engine/ManagerAuctions.h"
#include "engine/ProgramEnvironment.h"
#include "fakes/FakeEbay.h"
#include "fakes/ListRoutes.h"
#include "platform/AtomicFile.h"

namespace {

// Runs a shell command and returns all it wrote to standard output. If popen fails the result is
// empty, so a missing unzip shows up as an empty string in the expectations.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        ::pclose(pipe);
    }
    return out;
}

// The listing given -1 bids, 100000000002, is the one the tests later expect to be skipped as
// fixed price.
fakes::ListItem Listing(const char* number, int bids, const char* title = "Lens") {
    fakes::ListItem item;
    item.number = number;
    item.bids = bids;
    item.title = title;
    return item;
}

// The fixture sets up a default user bob whose cookie file in the comm folder holds a signed-in
// session. The list holds one auction, 100000000003, and one added and then deleted, 100000000005.
// The seller's three pages hold nine listings, and 100000000004 appears on both the first and the
// second page.
class ImportRunTest : public ImportSiteFixture<RecordingDialogServices> {
protected:
    void SetUp() override {
        ImportSiteFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto user = std::make_unique<CUsers>();
        user->userName = "bob";
        user->password = "pw";
        user->isDefault = 1;
        globals_.Users().push_back(std::move(user));
        qv::WriteFileAtomic(
            std::filesystem::path(globals_.GetCommFolder()) / "bob.ZT2user",
            "# Netscape HTTP Cookie File\n\n.ebay.com\tTRUE\t/\tTRUE\t4070908800\tsession\tsigned-in\n");

        // Already in the list, and deleted.
        AddAuction(manager_, "100000000003", CTime::GetCurrentTime() + 3600);
        // The auction is deleted through DeleteItems and not simply left out, so the import has a
        // deleted auction it must not bring back; the test expects a deletedCount of 1.
        CAuctionItem* deleted = AddAuction(manager_, "100000000005", CTime::GetCurrentTime() + 3600);
        CQVArray gone(deleted, false);
        manager_.DeleteItems(0, gone, 0, 0, false, false);

        fakes::ListResult seller;
        seller.pages = {{Listing("100000000001", 3), Listing("100000000002", -1), Listing("100000000003", 2),
                         Listing("100000000004", 1)},
                        {Listing("100000000004", 1), Listing("100000000005", 4), Listing("100000000006", 0)},
                        {Listing("100000000007", 2), Listing("100000000008", 5)}};
        routes_.SetSeller("bob's shop", seller);
    }
    // importNoFixed skips fixed-price listings, and groupId 7 becomes each added auction's
    // bidGroup. A limit of 100 is above the nine listings, so the limit never cuts this run short.
    static void SellerJob(CImportItems& job) {
        job.name = "Cameras";
        job.type = IMPORT_SELLER;
        job.url = "bob's shop";
        job.limit = 100;
        job.importNoFixed = 1;
        job.groupId = 7;
    }

};

}  // namespace

// Five listings are new. Each gets group 7, site code 0 and exactly one queued ADD_ITEM, and the
// list grows from one auction to six.
TEST_F(ImportRunTest, ScheduledSellerImportOverThreePagesAddsExactlyTheNewAuctions) {
    CImportItems job;
    SellerJob(job);
    // With sheduled set, the run ORs IMPORT_SOURCE_SCHEDULED into source, so 1 becomes
    // IMPORT_SOURCE_SCHEDULED|1. It also empties items and clears progress before returning.
    job.sheduled = 1;
    job.source = 1;
    ImportStatusText status;
    job.progress = &status;
    RunImport(job);

    for (const char* number :
         {"100000000001", "100000000004", "100000000006", "100000000007", "100000000008"}) {
        CAuctionItem* a = manager_.FindItem(number);
        ASSERT_NE(nullptr, a) << number;
        EXPECT_EQ(7, a->bidGroup) << number;
        EXPECT_EQ(0, a->siteCode) << number;
        ASSERT_EQ(1u, queue_.Of(a, ADD_ITEM).size()) << number;
    }
    EXPECT_EQ(nullptr, manager_.FindItem("100000000002"));  // fixed price
    EXPECT_EQ(nullptr, manager_.FindItem("100000000005"));  // deleted before
    EXPECT_EQ(6, manager_.GetCount());
    EXPECT_EQ(9, job.found);
    EXPECT_EQ(1, job.fixedAuctions);
    EXPECT_EQ(2, job.oldLoadedAuctions);
    EXPECT_EQ(1, job.deletedCount);
    EXPECT_EQ(1, job.dublicateAuctions);
    EXPECT_EQ(5, job.addedAuctions);
    EXPECT_EQ(3, job.lastPage);
    EXPECT_EQ(IMPORT_SOURCE_SCHEDULED | 1, job.source);
    EXPECT_TRUE(job.items.empty());
    EXPECT_EQ(nullptr, job.progress);
    // A scheduled run reports only through the progress text: no dialog call, and no
    // ImportSeller.zip in the temp folder.
    EXPECT_EQ("Loaded auctions 5 OK ", status.Text());
    EXPECT_TRUE(dialogs_.Calls().empty());  // no dialog, no confirmation
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(globals_.GetTempFolder()) / "ImportSeller.zip"));

    // The seller id reached the address encoded; every page went with the account's cookies.
    const auto requests = site_.Requests();
    // Three pages give three requests. The first path shows the seller id as the fake reads it,
    // the second page's query adds _pgn=2, and each request carries the cookie from bob's file.
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("/sch/bob's shop/m.html", requests[0].path);
    EXPECT_EQ("_ipg&_from&_nkw&_armrs=1&_sop=12&_pgn=2", requests[1].query);
    for (const auto& r : requests) EXPECT_NE(std::string::npos, r.Header("Cookie").find("session=signed-in"));

    // A second run finds everything loaded.
    CImportItems again;
    SellerJob(again);
    again.sheduled = 1;
    RunImport(again);
    EXPECT_EQ(0, again.addedAuctions);
    EXPECT_EQ(3, again.oldLoadedAuctions);  // the first page brought nothing new
    EXPECT_EQ(1, again.lastPage);
    EXPECT_EQ(6, manager_.GetCount());
}

// With message set, the run goes through the dialog services' threaded run and then asks for
// confirmation. A limit of 3 caps the adds at three, and the run stops on page 2 after finding 7
// listings there. The Header.txt report lists the job's fields and each page address with the
// space in the seller id encoded as %20.
TEST_F(ImportRunTest, ManualRunConfirmsAndWritesItsReportIntoTheDump) {
    CImportItems job;
    SellerJob(job);
    job.message = 1;
    job.limit = 3;
    RunImport(job);
    EXPECT_EQ((std::vector<std::string>{"RunImport threaded", "ConfirmImport"}), dialogs_.Calls());
    EXPECT_EQ(3, job.addedAuctions);
    const std::filesystem::path zip = std::filesystem::path(globals_.GetTempFolder()) / "ImportSeller.zip";
    ASSERT_TRUE(std::filesystem::exists(zip));
    const std::string header = Shell("unzip -p '" + zip.string() + "' Header.txt");
    // The report is cut from "QV import:" onward. If the marker is missing, find gives npos, min
    // clamps it to the size and the report is empty, so the comparison fails instead of substr
    // throwing.
    const std::string report = header.substr(std::min(header.find("QV import:"), header.size()));
    const std::string expected =
        "QV import:\r\nName=Cameras\r\nFavorite=\r\nType=3\r\nTimeHour=12\r\nTimeMin=0\r\nImportOnStart=0\r\n"
        "NoFixedPrice=1\r\nAlertOnNewItems=0\r\nBlockSeller=1\r\nUrl=bob's "
        "shop\r\nGroupID=7\r\nGroupName=\r\n"
        "Login=0\r\nUser=\r\nPass=0\r\nLimit=3\r\nFound=7\r\nToImport=3\r\nFixedAuctions=1\r\n"
        "OldLoadedAuctions=2\r\nDublicateAuctions=1\r\nAddedAuctions=0\r\nMessage=1\r\nSheduled=0\r\n"
        "CurrentPageOnly=0\r\nAllPage=3\r\nLastPage=2\r\n"
        "https://www.ebay.com/sch/bob's%20shop/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12\r\n"
        "https://www.ebay.com/sch/bob's%20shop/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12&_pgn=2\r\n";
    EXPECT_EQ(expected, report.substr(0, expected.size())) << report.substr(0, 2000);

    // A declined confirmation adds nothing.
    dialogs_.confirmResult = 2;
    fakes::ListResult other;
    other.pages = {{Listing("100000000011", 1)}};
    routes_.SetSeller("other", other);
    CImportItems declined;
    SellerJob(declined);
    declined.url = "other";
    declined.message = 1;
    RunImport(declined);
    EXPECT_EQ(nullptr, manager_.FindItem("100000000011"));
}

// The fake's next-page link points to another host, so the run stops after the first page. There
// is one request and only 100000000021 is added, and the status still reports one loaded auction.
TEST_F(ImportRunTest, PagerToAnotherHostEndsTheRunWithTheFirstPagesItems) {
    fakes::ListResult result;
    result.pages = {{Listing("100000000021", 1)}, {Listing("100000000022", 1)}};
    result.nextHost = "evil.example";
    routes_.SetSeller("far", result);
    CImportItems job;
    SellerJob(job);
    job.url = "far";
    job.sheduled = 1;
    ImportStatusText status;
    job.progress = &status;
    RunImport(job);
    EXPECT_NE(nullptr, manager_.FindItem("100000000021"));
    EXPECT_EQ(1u, site_.Requests().size());
    EXPECT_EQ("Loaded auctions 1 OK ", status.Text());

    // A search address off eBay is never fetched.
    CImportItems search;
    search.type = IMPORT_SEARCH;
    search.url = "https://evil.example/sch/i.html?_nkw=x";
    search.sheduled = 1;
    search.progress = &status;
    RunImport(search);
    EXPECT_EQ(1u, site_.Requests().size());
}

// Both pager forms the fake can render must lead the run through all three pages. The list is
// emptied before each form, so each pass adds all four listings anew.
TEST_F(ImportRunTest, SearchImportFollowsEachPagerForm) {
    for (fakes::ListPager pager : {fakes::ListPager::PagingCell, fakes::ListPager::PageText}) {
        manager_.RemoveAllItems(true);
        fakes::ListResult result;
        result.layout = fakes::ListLayout::ListingId;
        result.pager = pager;
        result.pages = {{Listing("100000000031", 1), Listing("100000000032", 2)},
                        {Listing("100000000033", 1)},
                        {Listing("100000000034", 1)}};
        routes_.SetSearch("tripod", result);
        CImportItems job;
        job.type = IMPORT_SEARCH;
        job.url = "https://www.ebay.com/sch/i.html?_nkw=tripod&_sop=12";
        job.limit = 50;
        job.sheduled = 1;
        RunImport(job);
        EXPECT_EQ(4, job.addedAuctions) << static_cast<int>(pager) << " found " << job.found << " dup "
                                        << job.dublicateAuctions << " pages " << job.allPage;
        EXPECT_EQ(3, job.lastPage) << static_cast<int>(pager);
    }
}

// The cases run in order against one list. Surrounding blanks are trimmed, and a UK item address
// yields 223456789012 with site code 1. A repeated number returns 1 without a second entry, so the
// count grows by only two. A short number, a search address and trailing text after the number
// return 0 and add nothing.
TEST_F(ImportRunTest, AddingByTextTakesNumbersAndItemAddressesOnce) {
    struct Case {
        const char* text;
        int result;
        const char* number;
    };
    const Case cases[] = {{" 123456789012 ", 1, "123456789012"},
                          {"https://www.ebay.co.uk/itm/Old-Lens/223456789012?hash=1", 1, "223456789012"},
                          {"123456789012", 1, "123456789012"},
                          {"12345", 0, nullptr},
                          {"https://www.ebay.com/sch/i.html?_nkw=lens", 0, nullptr},
                          {"123456789012; rm -rf", 0, nullptr}};
    const int before = manager_.GetCount();
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, AddAuctionFromTextToList(c.text, 0, 4, nullptr, true, false)) << c.text;
        if (c.number)
            EXPECT_NE(nullptr, manager_.FindItem(c.number)) << c.text;
    }
    EXPECT_EQ(before + 2, manager_.GetCount());
    EXPECT_EQ(4, manager_.FindItem("123456789012")->bidGroup);
    EXPECT_EQ(1, manager_.FindItem("223456789012")->siteCode);
}

// Only the record with an unknown number is taken. The manager then holds that same object and it
// leaves list, so the test does not delete it. The record with the already loaded number stays in
// list and is still owned by the unique_ptr.
TEST_F(ImportRunTest, ImportedRecordsAreTakenOverOnlyWhenNew) {
    auto* fresh = new CAuctionItem();
    fresh->SetItemNumber("100000000041");
    auto loaded = std::make_unique<CAuctionItem>();
    loaded->SetItemNumber("100000000003");
    CQVArray list(false);
    list.Add(fresh);
    list.Add(loaded.get());
    CQVArray out(false);
    EXPECT_EQ(1, AddImportedAuctionsToList(0, nullptr, list, "", 0, &out));
    EXPECT_EQ(fresh, manager_.FindItem("100000000041"));
    ASSERT_EQ(1, list.GetSize());  // the loaded one stays the caller's
    EXPECT_EQ(loaded.get(), list.GetAt(0));
}

// CollectSellers with 0 groups the list's sellers by exact, case-sensitive name, so "anna" and
// "Anna" give two entries. For anna, the 90-feedback auction's values are reported: feedback 90,
// positive 9 (90/10) and field42 1.
TEST_F(ImportRunTest, SellersOfTheListOrTheBlockedOnes) {
    auto seller = [&](const char* number, const char* name, int feedback, int top) {
        CAuctionItem* a = AddAuction(manager_, number, CTime::GetCurrentTime() + 3600);
        a->seller = name;
        a->sellerFeedback = feedback;
        a->sellerPositiveFeedback = feedback / 10;
        a->topRatedSeller = top;
    };
    seller("100000000051", "anna", 10, 0);
    seller("100000000052", "anna", 90, 1);
    seller("100000000053", "Anna", 5, 0);
    std::vector<std::unique_ptr<CSellers>> out;
    EXPECT_EQ(2, manager_.CollectSellers(out, 0));
    EXPECT_EQ("anna", out[0]->name);
    EXPECT_EQ(90, out[0]->feedbackScore);
    EXPECT_EQ(9, out[0]->positivePercent);
    EXPECT_EQ(1, out[0]->field42);
    EXPECT_EQ("Anna", out[1]->name);

    // With 1, only the blocked sellers are collected, and out[0] is then the seller just added to
    // the blocked list.
    globals_.AddSeller("spammer");
    EXPECT_EQ(1, manager_.CollectSellers(out, 1));
    EXPECT_EQ("spammer", out[0]->name);
}

// Start stamps lastRun on the caller's entry but runs a copy, so message stays 1. A second Start
// while busy returns false. The run happens off the test thread, and StatusText keeps the last
// progress text after the run ends.
TEST(ImportSchedulerTest, RunsACopyOnItsOwnThreadOneAtATimeAndCancels) {
    ImportScheduler scheduler;
    std::thread::id ranOn;
    std::atomic<bool> release{false};
    scheduler.SetRun([&](CImportItems& job) {
        ranOn = std::this_thread::get_id();
        job.SetProgressText("running " + job.name);
        while (!release && !job.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    CImportItems schedule;
    schedule.name = "nightly";
    schedule.message = 1;
    schedule.lastRun = CTime(1000);
    ASSERT_TRUE(scheduler.Start(schedule, 1, nullptr));
    EXPECT_GT(schedule.lastRun, CTime(1000));
    EXPECT_EQ(1, schedule.message);  // the entry itself is left as it was
    EXPECT_FALSE(scheduler.Start(schedule, 1, nullptr));
    release = true;
    ASSERT_TRUE(scheduler.WaitIdle(5000));
    EXPECT_NE(std::this_thread::get_id(), ranOn);
    EXPECT_EQ("running nightly", scheduler.StatusText());

    // The run loops until release or StopRequested. With release false, only the cancel from Stop
    // can end it, so Busy being false afterwards shows the cancel reached the copy.
    release = false;
    ASSERT_TRUE(scheduler.Start(schedule, 1, nullptr));
    scheduler.Stop(5000);  // the run notices the cancel
    EXPECT_FALSE(scheduler.Busy());
}

// The record's count of 2 limits the adds to the first two listings, and bidGroup 3 is applied to
// them. A file address, a look-alike domain and an address with user info each fetch nothing.
TEST_F(ImportRunTest, BrowserHandOverImportsOnlyEbayAddressesWithItsLimitAndGroup) {
    fakes::ListResult result;
    result.pages = {{Listing("100000000061", 1), Listing("100000000062", 2), Listing("100000000063", 3)}};
    routes_.SetSearch("flash", result);
    ExternalCommandRecord record{};
    std::snprintf(record.url, sizeof record.url, "%s", "https://www.ebay.com/sch/i.html?_nkw=flash");
    record.count = 2;
    record.bidGroup = 3;
    ImportStatusText status;
    ImportFromBrowserRequest(nullptr, record, &status);
    EXPECT_EQ(3, manager_.FindItem("100000000061")->bidGroup);
    EXPECT_NE(nullptr, manager_.FindItem("100000000062"));
    EXPECT_EQ(nullptr, manager_.FindItem("100000000063"));  // past the limit

    const size_t before = site_.Requests().size();
    for (const char* address : {"file:///etc/passwd", "https://www.ebay.com.evil.example/sch/i.html",
                                "https://user@evil.example/?www.ebay.com/"}) {
        std::snprintf(record.url, sizeof record.url, "%s", address);
        ImportFromBrowserRequest(nullptr, record, &status);
    }
    EXPECT_EQ(before, site_.Requests().size());
}

// IMPORT_WATCH builds no template and leaves out unchanged, and type 4 gives the seller-list
// template. preferredSite 1 switches the templates to UK hosts. SellerListAddress stays on the US
// site and encodes '/' as %2F and '%' as %25, so "%s" inside an id is not left as a placeholder in
// the address.
TEST_F(ImportRunTest, ListAddressTemplatesFollowThePreferredSite) {
    std::string out = "unchanged";
    EXPECT_EQ("unchanged", BuildImportListUrl(out, IMPORT_WATCH));
    EXPECT_EQ("https://www.ebay.com/sch/%s/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12",
              BuildImportListUrl(out, 4));
    globals_.preferredSite = 1;
    EXPECT_EQ("https://www.ebay.co.uk/sch/%s/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12",
              BuildImportListUrl(out, 4));
    EXPECT_EQ(
        0u,
        BuildImportListUrl(out, IMPORT_SOLD).find("https://my.ebay.co.uk/ws/eBayISAPI.dll?MyeBay&LogUID=%s"));
    globals_.preferredSite = 0;
    // A seller import always reads the US site, with the seller id encoded.
    EXPECT_EQ("https://www.ebay.com/sch/a%2Fb%25s/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12",
              SellerListAddress("a/b%s"));
}

// ProgramEnvironment lists the schedules it holds, and AutoImport on a listed entry runs it on the
// import thread and advances its lastRun. An object that is not in the schedule list starts
// nothing, and its lastRun stays at 1000.
TEST_F(ImportRunTest, EngineStartsADueScheduleOnTheImportThreadAndSkipsDeletedOnes) {
    ProgramObjects objects;
    objects.globals = &globals_;
    objects.auctions = &manager_;
    ProgramEnvironment env(objects);
    auto schedule = std::make_unique<CImportItems>();
    schedule->name = "nothing to fetch";
    schedule->type = IMPORT_FILTERED_WATCH;  // alone it fetches nothing
    schedule->timeHour = 1;
    schedule->lastRun = CTime(1000);
    CImportItems* entry = schedule.get();
    globals_.Schedules().push_back(std::move(schedule));

    const auto views = env.ScheduledImports();
    ASSERT_EQ(1u, views.size());
    EXPECT_EQ(entry, views[0].job);
    EXPECT_EQ(1, views[0].timeHour);
    env.AutoImport(entry, 1);
    ASSERT_TRUE(env.Imports().WaitIdle(10000));
    EXPECT_GT(entry->lastRun, CTime(1000));
    EXPECT_EQ("", env.Imports().StatusText());

    CImportItems stranger;
    stranger.lastRun = CTime(1000);
    env.AutoImport(&stranger, 1);
    EXPECT_FALSE(env.Imports().Busy());
    EXPECT_EQ(CTime(1000), stranger.lastRun);
}

// The archive holds Header.txt and then the kept pages, named Imp-0000.html and Imp-0001.html in
// the order they were kept. The header starts with the report, and the job's password never
// appears in it.
TEST_F(ImportRunTest, DiagnosticsArchiveHoldsTheReportAndTheKeptPages) {
    CImportItems job;
    job.name = "kept";
    job.pass = "secret";
    job.KeepPage("<html>one</html>");
    job.KeepPage("<html>two</html>");
    EXPECT_EQ(0, WriteImportDiagnostics(job));
    const std::string zip = GetTempFolder() + "/Import.zip";
    EXPECT_EQ("Header.txt\nImp-0000.html\nImp-0001.html\n", Shell("unzip -Z1 '" + zip + "'"));
    EXPECT_EQ("<html>two</html>", Shell("unzip -p '" + zip + "' Imp-0001.html"));
    const std::string header = Shell("unzip -p '" + zip + "' Header.txt");
    EXPECT_EQ(0u, header.find("QV import:\r\nName=kept\r\n"));
    EXPECT_EQ(std::string::npos, header.find("secret"));
}
