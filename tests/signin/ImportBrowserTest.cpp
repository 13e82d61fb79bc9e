// A My eBay import through the real sign-in browser against the fake eBay:
// the container pages bring their entries, a sign-in page leads to one
// sign-in and the page again, and a second sign-in page ends the import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "BrowserFixture.h"
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/Sites.h"
#include "engine/Exec.h"
#include "engine/ImportRun.h"
#include "fakes/ListRoutes.h"

namespace {

std::string Entries(std::initializer_list<const char*> numbers) {
    std::string xml;
    for (const char* n : numbers)
        xml += fakes::ListRoutes::ContainerBlock(std::string("https://www.ebay.com/itm/") + n, n);
    return xml;
}

class ImportBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fx_.Ready()) << fx_.Problem();
        // The My eBay host reaches the fake too.
        const std::string to = "127.0.0.1:" + std::to_string(fx_.Port());
        const std::string rules = "--host-resolver-rules=\"MAP signin.ebay.com " + to +
                                  ", MAP www.ebay.com " + to + ", MAP my.ebay.com " + to +
                                  ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1\"";
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 1);
        user_ = fx_.state.expectedUser = "bob" + std::to_string(getpid());
        fx_.state.expectedPassword = "Pa$$ w0rd&x";
        routes_.SetSignedInUser(user_);
        globals_.Init(nullptr, nullptr);
        SetSignInProgram(QV_MERROWGATE);
        SetImportChannelName("Import" + std::to_string(getpid()));
    }
    void TearDown() override {
        SetSignInProgram({});
        SetImportChannelName({});
    }

    BrowserFixture fx_;
    fakes::ListRoutes routes_{fx_.site};
    CGlobals globals_;
    std::string user_;
};

}  // namespace

TEST_F(ImportBrowserTest, EveryContainerThroughTheBrowserWithOneSignIn) {
    routes_.SetContainer("WatchList", Entries({"100000000001", "100000000002"}));
    routes_.SetContainer("Bids", Entries({"100000000003"}));
    routes_.SetContainer("DidntWin", Entries({"100000000004"}));
    routes_.SetContainer("Offers", "");
    routes_.SetContainer("PurchaseHistoryOrders", Entries({"100000000005", "100000000001"}));
    CImportItems job;
    job.type = IMPORT_WATCH | IMPORT_BIDS | IMPORT_PURCHASES;
    job.user = user_;
    job.pass = fx_.state.expectedPassword;
    std::string log;
    job.log = &log;
    CExec exec;
    EXPECT_EQ(0, exec.ImportWithBrowserProgram(job.type, &job, true, 0)) << log;

    std::vector<std::string> numbers;
    for (const auto& item : job.items) numbers.emplace_back(item->itemNumber);
    EXPECT_EQ((std::vector<std::string>{"100000000001", "100000000002", "100000000003", "100000000004",
                                        "100000000005"}),
              numbers)
        << log;
    EXPECT_EQ(1, job.dublicateAuctions)
        << (job.keptPages.size() > 1 ? job.keptPages[1].substr(0, 1500) : std::string());
    EXPECT_EQ(std::vector<std::string>{user_}, fx_.state.Users());
    const auto requests = routes_.ContainerRequests();
    ASSERT_EQ(6u, requests.size());
    EXPECT_EQ("/myb/WatchListContainer?ipp=100&offset=0&sortId=25", requests[0]);
    EXPECT_EQ(requests[0], requests[1]);  // the same page again after the sign-in
    EXPECT_EQ("/myb/PurchaseHistoryOrdersContainer?&ipp=100&offset=100", requests[5]);
}

TEST_F(ImportBrowserTest, ASecondSignInPageEndsTheImport) {
    routes_.SetSignedInUser("somebody-else");
    routes_.SetContainer("WatchList", Entries({"100000000001"}));
    CImportItems job;
    job.type = IMPORT_WATCH;
    job.user = user_;
    job.pass = fx_.state.expectedPassword;
    std::string log;
    job.log = &log;
    CExec exec;
    EXPECT_EQ(0, exec.ImportWithBrowserProgram(job.type, &job, true, 0));
    EXPECT_TRUE(job.items.empty());
    EXPECT_NE(std::string::npos, log.find("Sign in for user " + user_ + " failed\r\n")) << log;
    EXPECT_EQ(2u, routes_.ContainerRequests().size());
}
