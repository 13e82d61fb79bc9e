// eBay page addresses for an auction, and the page opener.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/AuctionItem.h"
#include "core/ControlServices.h"
#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/Sites.h"
#include "core/TempHome.h"
#include "platform/AtomicFile.h"
#include "platform/MessageTarget.h"

namespace fs = std::filesystem;

namespace {

// Fixture with a temporary home, globals initialised with null arguments, and one auction whose
// seller name holds a space and an ampersand, so every address shows how that name is escaped.
class EbayPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        globals_.Init(nullptr, nullptr);
        auction_.SetItemNumber("123456789012");
        // The space and ampersand come back as %20 and %26 in each address that carries the
        // seller.
        auction_.seller = "a b&c";
    }
    // The out string starts non-empty, and the exact comparisons below show BuildEbayUrl returns
    // only the new address; the default arg of 1 is what adds a transaction id for kind 6.
    std::string Url(int kind, int arg = 1) {
        std::string out = "stale";
        return globals_.BuildEbayUrl(kind, out, &auction_, arg);
    }
    TempHome home_;
    CGlobals globals_;
    CAuctionItem auction_;
};

}  // namespace

// With no account chosen the US site supplies each domain; kind 5 is left out here and kind 8
// yields an empty address.
TEST_F(EbayPagesTest, AddressesOfEveryKindForTheUsSite) {
    const std::pair<int, std::string> cases[] = {
        {0, "https://www.ebay.com/itm/-/123456789012?nordt=true&rt=nc"},
        {1, "https://www.ebay.com/bfl/viewbids/123456789012"},
        {2, "https://www.ebay.com/sch/a%20b%26c/m.html?_ipg&_from&_nkw&_armrs=1&_sop=12"},
        {3,
         "https://offer.ebay.com/ws/"
         "eBayISAPI.dll?ViewAccount&pagination=0&printerfriendly=false&skip=0&userid="
         "a%20b%26c&daysback=-4&acctpagetype=0&itemId=123456789012&showZero=0&sortorder=0&hc=1"},
        {4,
         "https://contact.ebay.com/ws/eBayISAPI.dll?ShowSellerFAQ&_trksid=p4340.l1499&frm=284&rt=nc&iid="
         "123456789012&ssPageName=PageSellerM2MFAQ_VI&redirect=0&requested=a%20b%26c"},
        {6,
         "https://feedback.ebay.com/ws/eBayISAPI.dll?LeaveFeedbackShow&useridto=a%20b%26c&item=123456789012"
         "&ssPageName=STRK:MEWNX:LF"},
        {7, "https://www.ebay.com/itm/-/123456789012#itemTitle"},
        {8, ""},
    };
    // Streams the kind so a failure names which address differed.
    for (const auto& [kind, expected] : cases) EXPECT_EQ(expected, Url(kind)) << kind;
    auction_.SetTransactionId("987");
    // With a transaction id set and arg 1, the id goes between the item number and the page name;
    // with arg 0 it is left out.
    EXPECT_NE(std::string::npos, Url(6, 1).find("&item=123456789012&transactid=987&ssPageName"));
    EXPECT_EQ(std::string::npos, Url(6, 0).find("transactid"));
}

// An account with ownShipping set and chosen as the snipe user makes its own siteIndex pick the
// domain; once ownShipping is cleared the US domain is used again although siteIndex is still 1.
TEST_F(EbayPagesTest, AnAccountWithItsOwnSiteChoosesTheDomain) {
    auto user = std::make_unique<CUsers>();
    user->userName = "bob";
    user->ownShipping = 1;
    user->siteIndex = 1;
    globals_.Users().push_back(std::move(user));
    auction_.SetSnipeUser("bob", true);
    EXPECT_EQ("https://www.ebay.co.uk/bfl/viewbids/123456789012", Url(1));
    // Only the start is compared; kind 5 goes to the cgi host with printerfriendly=true, unlike
    // kind 3.
    EXPECT_EQ(
        0u,
        Url(5).find("https://cgi.ebay.co.uk/ws/eBayISAPI.dll?ViewAccount&pagination=0&printerfriendly=true"));
    globals_.Users()[0]->ownShipping = 0;
    EXPECT_EQ("https://www.ebay.com/bfl/viewbids/123456789012", Url(1));
}

// The page opener is replaced by a shell script that appends its argument count and first argument
// to a file, so the test sees exactly what was handed over.
TEST_F(EbayPagesTest, OpenerGetsTheAddressAsOneArgumentAndOnlyWebAddresses) {
    const fs::path out = home_.Root() / "opened.txt";
    const fs::path script = home_.Root() / "opener.sh";
    ASSERT_TRUE(qv::WriteFileAtomic(
        script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + out.string() + "'\n", 0700));
    SetPageOpenerProgram(script);
    const fs::path local = home_.Root() / "help.html";
    qv::WriteFileAtomic(local, "<html></html>");

    // Shell characters in the address arrive unchanged as the single first argument; an accepted
    // call returns 33 and writes a line, a refused one returns 0 and writes none.
    EXPECT_EQ(33, OpenUrl("https://www.ebay.com/sch/i.html?_nkw=a b;touch /tmp/x&$(id)", 1, false, false));
    // With the third argument false only web addresses are accepted; javascript: and file: schemes
    // are refused.
    EXPECT_EQ(0, OpenUrl("javascript:alert(1)", 1, false, false));
    EXPECT_EQ(0, OpenUrl("file:///etc/passwd", 1, false, false));
    EXPECT_EQ(0, OpenUrl(local.string(), 1, false, false));  // a file only when the caller asks for one
    EXPECT_EQ(33, OpenUrl(local.string(), 1, true, false));
    // Even when files are allowed, a path that does not exist is refused.
    EXPECT_EQ(0, OpenUrl((home_.Root() / "missing.html").string(), 1, true, false));

    std::string text;
    // The openers run apart from the test, so it polls every 10 ms for up to 500 rounds, about
    // five seconds, until both expected lines are in the file.
    for (int i = 0; i < 500 && std::count(text.begin(), text.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        qv::ReadWholeFile(out, text);
    }
    // Two openers run at once: their lines may come in either order.
    const std::string web = "1|https://www.ebay.com/sch/i.html?_nkw=a b;touch /tmp/x&$(id)\n";
    const std::string file = "1|" + local.string() + "\n";
    EXPECT_TRUE(text == web + file || text == file + web) << text;

    // The program's own browser takes web addresses when it is open.
    qv::RecordingTarget browser;
    ProgramValues::SetBrowserWnd(&browser);
    // With the program's browser registered and the last argument true, OpenUrl posts a message to
    // it and returns 0 instead of starting the opener.
    EXPECT_EQ(0, OpenUrl("https://www.ebay.com/", 1, false, true));
    ProgramValues::SetBrowserWnd(nullptr);
    ASSERT_EQ(1u, browser.MessagesOf(MSG_UI_MESSAGE).size());
    EXPECT_EQ(UIK_OPEN_URL, static_cast<int>(browser.MessagesOf(MSG_UI_MESSAGE)[0].wParam));
    // Clears the opener program set above, which would otherwise stay in effect for later tests in
    // the process.
    SetPageOpenerProgram({});
}
