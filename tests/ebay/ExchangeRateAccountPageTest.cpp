// The exchange-rate page, the seller's account page and the shipping page.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "ebay/AccountPage.h"
#include "ebay/ExchangeRatePage.h"

namespace {

TEST(ExchangeRatePageTest, ListedRatesAreTakenOthersKept) {
    // The guard puts the currency rates back afterwards. Setting currency 3 beforehand shows that
    // a rate the page does not list keeps its value.
    CurrencyRatesGuard saved;
    FindCurrency(3)->rate = 1.5;  // Australian dollar: not on the page
    std::string page = ReadPageFixture("other/rates.html");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(ParseCurrencyRatesPage(page), 0);
    EXPECT_DOUBLE_EQ(FindCurrency(4)->rate, 0.921345);
    EXPECT_DOUBLE_EQ(FindCurrency(2)->rate, 0.788102);
    EXPECT_DOUBLE_EQ(FindCurrency(11)->rate, 149.6125);
    EXPECT_DOUBLE_EQ(FindCurrency(12)->rate, 7.812);
    // Currencies 12 and 18 both take 7.812.
    EXPECT_DOUBLE_EQ(FindCurrency(18)->rate, 7.812);
    EXPECT_DOUBLE_EQ(FindCurrency(3)->rate, 1.5);
    EXPECT_DOUBLE_EQ(FindCurrency(1)->rate, 1.0);  // the page's own dollar link is ignored
}

TEST(ExchangeRatePageTest, PageWithoutLinksChangesNothing) {
    CurrencyRatesGuard saved;
    FindCurrency(4)->rate = 0.5;
    std::string page = "<html><body>Service unavailable</body></html>";
    // The parse still returns 0 when the page lists no rates, and it leaves every rate as it was.
    EXPECT_EQ(ParseCurrencyRatesPage(page), 0);
    EXPECT_DOUBLE_EQ(FindCurrency(4)->rate, 0.5);
}

TEST(AccountPageTest, FeesOfTheItemAreSummedWithCreditsTakenOff) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    std::string page = ReadPageFixture("other/account.html");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(ParseSellerAccountPage(page, a), 0);
    // $1,250.00 in fees less a $15.25 credit; the row of the other item is not counted.
    EXPECT_EQ(a.ebayFees, 123475);
}

TEST(AccountPageTest, NoRowForTheItemKeepsTheFees) {
    ItemPageTestEnvironment env;
    // An item number with no row on the page leaves the preset fees of 42 unchanged.
    CAuctionItem a = env.Auction("111111111111", 0);
    a.ebayFees = 42;
    std::string page = ReadPageFixture("other/account.html");
    EXPECT_EQ(ParseSellerAccountPage(page, a), 0);
    EXPECT_EQ(a.ebayFees, 42);
}

TEST(AccountPageTest, SignInAndMissingTablePages) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    std::string page = "<html><body><a href=\"#\">View Account Status</a></body></html>";
    // A page with the account-status link returns 267, and a page without the fee table returns
    // 205. Neither adds to the fresh item's fees of 0.
    EXPECT_EQ(ParseSellerAccountPage(page, a), 267);
    page = "<html><body><h1>Account</h1><p>No activity</p></body></html>";
    EXPECT_EQ(ParseSellerAccountPage(page, a), 205);
    EXPECT_EQ(a.ebayFees, 0);
}

TEST(ShippingPageTest, Pages) {
    const struct {
        const char* file;
        int result;
        int cost;
        int source;
    } cases[] = {
        {"other/shipping_instr.html", 0, 850, 2},
        // An instruction block that says nothing known falls through to the section link.
        {"other/shipping_link.html", 0, -1, 0},
        {"other/shipping_none.html", 276, 99, 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // The preset cost of 99 shows that the page with no shipping information returns 276 and
        // leaves the cost as it was.
        a.shippingCost = 99;
        std::string page = ReadPageFixture(c.file);
        ASSERT_FALSE(page.empty()) << c.file;
        EXPECT_EQ(ParseShippingRates(page, a), c.result) << c.file;
        EXPECT_EQ(a.shippingCost, c.cost) << c.file;
        EXPECT_EQ(a.shippingSource, c.source) << c.file;
    }
}

}  // namespace
