// The executor's transfer and dispatch: meta refresh, site choice, downloads,
// request types without an operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ExecFixture.h"
#include "engine/RequestTypes.h"

// The refresh page at /a/b points to /x/y.html, but the fake serves the next page at /xy.html, so
// the target is fetched with its inner slash dropped. That page refreshes again to /again.html.
// One request each to /a/b and /xy.html, and none to /again.html, show that only one refresh is
// followed.
TEST_F(ExecFixture, MetaRefreshIsFollowedOnceWithSlashesRemovedFromTheTarget) {
    site_.SetPage("/a/b", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/x/y.html\" /></head></html>");
    site_.SetPage("/xy.html",
                  "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/again.html\" /></head>done</html>");
    CExec& exec = *exec_;
    exec.Request().SetRequest(nullptr, nullptr, 2, nullptr);
    exec.Request().address = "https://www.ebay.com/a/b";
    // Execute returns 0, and the response holds "done", which appears only in the second page, so
    // the text kept is the page the refresh led to.
    EXPECT_EQ(0, exec.Execute(&exec.Request()));
    EXPECT_NE(std::string::npos, exec.Request().responseText.find("done"));
    EXPECT_EQ(1u, site_.RequestsTo("/a/b").size());
    EXPECT_EQ(1u, site_.RequestsTo("/xy.html").size());
    EXPECT_TRUE(site_.RequestsTo("/again.html").empty());
}

TEST_F(ExecFixture, AuctionOfTheUkSiteIsReadOnTheUkDomain) {
    auto a = AddAuction("150000000001", 1000);
    a->siteCode = 1;
    EXPECT_EQ(0, Run(GET_REFRESH_ITEM, a.get()));
    auto pages = site_.RequestsTo("/itm/-/150000000001");
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ("www.ebay.co.uk", pages[0].host);
    EXPECT_EQ(1000, a->currentPrice);
}

// The fake does not know 150000000009, so the US page says the item is gone. ADD_ITEM then tries
// the UK host exactly once, returns 220 and leaves siteCode at 1, the site it tried last.
TEST_F(ExecFixture, AddedAuctionMissingOnTheUsSiteIsTriedOnceOnTheOtherSite) {
    auto a = std::make_unique<CAuctionItem>();
    a->SetItemNumber("150000000009");  // unknown to the fake: "no longer available"
    a->SetSnipeUser(kAccount, false);
    EXPECT_EQ(220, Run(ADD_ITEM, a.get()));
    auto pages = site_.RequestsTo("/itm/-/150000000009");
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ("www.ebay.com", pages[0].host);
    EXPECT_EQ("www.ebay.co.uk", pages[1].host);
    EXPECT_EQ(1, a->siteCode);
    // Nothing else is read for a gone item.
    EXPECT_EQ(2u, site_.Requests().size());
}

// One 100-byte file is downloaded three times with the digest unchanged, so only the size and the
// target change the outcome. An expectedSize of 99 gives 221 and removes the file. An expectedSize
// of 0 lets the same download return 0 and keep all 100 bytes. A target inside a folder that does
// not exist gives 209.
TEST_F(ExecFixture, DownloadOfTheWrongSizeIsDeleted) {
    site_.SetPage("/file.bin", std::string(100, 'x'), "application/octet-stream");
    std::filesystem::path target = home_.Root() / "file.bin";
    CDownloadRequest request;
    request.address = "https://www.ebay.com/file.bin";
    request.targetPath = target.string();
    request.sha256 = "09ecb6ebc8bcefc733f6f2ec44f791abeed6a99edf0cc31519637898aebd52d8";
    request.expectedSize = 99;
    EXPECT_EQ(221, Run(DOWNLOAD_FILE, &request));
    EXPECT_FALSE(std::filesystem::exists(target));
    request.expectedSize = 0;
    EXPECT_EQ(0, Run(DOWNLOAD_FILE, &request));
    EXPECT_EQ(100u, std::filesystem::file_size(target));
    request.targetPath = (home_.Root() / "missing" / "f").string();
    EXPECT_EQ(209, Run(DOWNLOAD_FILE, &request));
}

// Code fetched to be run lands under its name only when it is what the
// service vouched for; every failure leaves nothing in the folder.
TEST_F(ExecFixture, DownloadKeepsOnlyAVerifiedFile) {
    site_.SetPage("/file.bin", std::string(100, 'x'), "application/octet-stream");
    const std::filesystem::path folder = home_.Root() / "dl";
    std::filesystem::create_directories(folder);
    const std::string good = "09ecb6ebc8bcefc733f6f2ec44f791abeed6a99edf0cc31519637898aebd52d8";
    struct Case {
        const char* name;
        std::string address;
        std::string digest;
        int result;
    };
    // Each case differs from the good download in one field. The missing digest, the short digest
    // and the plain http address all give the same 7900.
    const Case cases[] = {
        {"wrong digest", "https://www.ebay.com/file.bin", std::string(64, 'a'), 222},
        {"no digest", "https://www.ebay.com/file.bin", "", 7900},
        {"short digest", "https://www.ebay.com/file.bin", good.substr(1), 7900},
        {"plain http", "http://www.ebay.com/file.bin", good, 7900},
        {"not found", "https://www.ebay.com/missing.bin", good, 7022},
        {"refused connection", "https://127.0.0.1:1/file.bin", good, 7007},
    };
    for (const Case& c : cases) {
        CDownloadRequest request;
        request.address = c.address;
        request.targetPath = (folder / "Qv3Update.exe").string();
        request.sha256 = c.digest;
        EXPECT_EQ(c.result, Run(DOWNLOAD_FILE, &request)) << c.name;
        // The folder must be empty after every failing case, whether the failure came before any
        // bytes were fetched or after the file was read.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.name;
    }
    CDownloadRequest request;
    request.address = "https://www.ebay.com/file.bin";
    request.targetPath = (folder / "Qv3Update.exe").string();
    // The digest is the good one in upper case, and the run still returns 0, so the hex comparison
    // ignores letter case.
    request.sha256 = "09ECB6EBC8BCEFC733F6F2EC44F791ABEED6A99EDF0CC31519637898AEBD52D8";
    request.expectedSize = 100;
    ASSERT_EQ(0, Run(DOWNLOAD_FILE, &request));
    // The kept file has read, write and execute for its owner and nothing for group or others.
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(request.targetPath).permissions() & std::filesystem::perms::all);
    // Exactly one entry is in the folder, so no temporary or partial file remains beside the
    // target.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Three request types have no result of their own, and each gives 0: an unknown type 9999 with a
// null pointer, a direct sign-in with an empty record, and CALL_OBJECT.
TEST_F(ExecFixture, TypesWithoutResultReportZero) {
    EXPECT_EQ(0, Run(9999, nullptr));
    CSignInRecord record;
    EXPECT_EQ(0, Run(EBAY_DIRECT_SIGN_IN, &record));
    // The object counts every entry through Call or CallAgain. A final count of 1 shows the
    // executor invoked it exactly once.
    struct Once : CExecCallObject {
        int calls = 0;
        int Call(int) override { return ++calls, 0; }
        void CallAgain(int) override { ++calls; }
    } call;
    EXPECT_EQ(0, Run(CALL_OBJECT, &call));
    EXPECT_EQ(1, call.calls);
}
