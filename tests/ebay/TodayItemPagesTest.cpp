// Item pages of the layouts eBay served from 2018 to 2026, cut from real
// pages (a fixed-price listing of the older layout, an auction and fixed-price
// listings of the x- layouts on ebay.com, .co.uk and .de, one of them ended)
// and the whole saved pages: every field a person reads on the page, read as
// of the day the page was saved, on a computer in either of two time zones.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ItemPageTestSupport.h"
#include "PageFixtures.h"
#include "core/AuctionItem.h"
#include "core/ResultCodes.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemPagePrices.h"
#include "ebay/ItemPageUxLayout.h"
#include "ebay/SiteAmount.h"
#include "platform/AtomicFile.h"
#include "support/TimeZoneTestSupport.h"

namespace {

using qvtest::Utc;

constexpr int kUs = 0, kUk = 1, kDe = 4;
constexpr int kGbp = 2, kEur = 4;
constexpr int kAuctionKind = 1;

std::string Fixture(const char* file) { return ReadPageFixture(std::string("item/") + file); }

struct PageCase {
    const char* file;
    const char* number;
    int site;
    int64_t savedOn;  // eBay's time when the page was saved (UTC seconds)
    const char* title;
    int price;
    int currency;
    int buyItNow;
    int bids;
    int64_t end;  // 0: the page gives none, the record keeps its own
    const char* seller;
    int feedback;
    int shipping;
    int quantity;
    int sold;
    int kind;
    int listingType;
    int status = STATE_OPEN;  // the listing status stored
};

const PageCase kPages[] = {
    {"today_2018_fixed_price.html", "152039917627", kUs, Utc(2018, 5, 20, 12, 0),
     "Kingston 4GB 8GB 16GB 32GB Micro SD SDHC Memory Card Class 4 TF Card", 598, CURRENCY_USD, 598, 0, 0,
     "wowwow-shop", 45218, 250, 403, 5809, LISTING_FIXED_PRICE, LISTTYPE_BUY_IT_NOW},
    {"today_2022_auction.html", "304733347369", kUs, Utc(2022, 12, 12, 21, 0),
     "Vintage 100% Silk Marvel Neck Tie Spider-Man Spiderman Venom Mark Bagley art", 1499, CURRENCY_USD, 0, 1,
     Utc(2022, 12, 19, 3, 30, 1), "gammaboy71", 1880, 490, 1, 0, kAuctionKind, LISTTYPE_BIDDABLE},
    {"today_2023_fixed_price.html", "133196495957", kUs, Utc(2023, 11, 30, 12, 0),
     "The Year Without A Santa Claus Snow Miser Adult T-Shirt", 2573, CURRENCY_USD, 2573, 0, 0,
     "yourfavoritetshirts", 223764, SHIPPING_FREE, 2, 31, LISTING_FIXED_PRICE, LISTTYPE_BUY_IT_NOW},
    // The seller card names the shop ("Pandota"); the seller's user id is in the listing's data. Without a
    // timer (fixed price, good till cancelled), the listing ends when its own data says.
    {"today_2026_uk.html", "267745470208", kUk, Utc(2026, 8, 17, 10, 0),
     "Alienware 18 Area-51 Ultra 9 275HX RTX 5080 32GB 2TB QHD+ 300Hz Gaming Laptop", 259900, kGbp, 259900, 0,
     Utc(2026, 9, 2, 12, 34, 59), "geoff_lee367", 6252, SHIPPING_FREE, 1, 0, LISTING_FIXED_PRICE,
     LISTTYPE_BUY_IT_NOW},
    {"today_2026_de.html", "198187151691", kDe, Utc(2026, 4, 10, 12, 0),
     "LEGO 4 Juniors: Gro\xC3\x9F" "es Piratenschiff (7075)", 16400, kEur, 16400, 0, Utc(2026, 4, 14, 13, 50, 4),
     "richiengel", 397, 619, 1, 0, LISTING_FIXED_PRICE, LISTTYPE_BUY_IT_NOW | LISTTYPE_BEST_OFFER},
    // Ended by the seller in January 2024, seen in March 2026: no timer, and
    // the status message gives the day without its year; the listing's own
    // data gives the moment. It does not ship to where it was seen from.
    {"today_2026_ended_seller.html", "235332883011", kUs, Utc(2026, 3, 10, 12, 0),
     "Battery for Asus VivoBook S15 S531FA-BQ217T S531FA-BQ181T S531FA-BQ143T 3550mAh", 6829, kGbp, 6829, 0,
     Utc(2024, 1, 8, 21, 10, 37), "electropapa_unitedkingdom", 1469734, 0, 1, 0, LISTING_FIXED_PRICE,
     LISTTYPE_BUY_IT_NOW, STATE_CLOSED},
};

// The environment with eBay's clock (and the computer's) at the day the page was saved.
void SetSavedOn(ItemPageTestEnvironment& env, int64_t savedOn) {
    env.Clock().SetNowMs(savedOn * 1000);
    env.SetEbayNow();
}

CAuctionItem Read(ItemPageTestEnvironment& env, const PageCase& c, const std::string& page, int* result) {
    SetSavedOn(env, c.savedOn);
    CAuctionItem a = env.Auction(c.number, c.site);
    std::string copy = page;
    *result = ParseItemPage(copy, a, 0);
    return a;
}

void ExpectFields(const PageCase& c, const CAuctionItem& a) {
    EXPECT_STREQ(a.title, c.title);
    EXPECT_EQ(a.currentPrice, c.price);
    EXPECT_EQ(a.currencyId, c.currency);
    EXPECT_EQ(a.buyItNowPrice, c.buyItNow);
    EXPECT_EQ(a.bidCount, c.bids);
    EXPECT_EQ(a.endTime.GetTime(), c.end ? c.end : AuctionFarTime().GetTime());
    EXPECT_STREQ(a.seller, c.seller);
    EXPECT_EQ(a.sellerFeedback, c.feedback);
    EXPECT_EQ(a.shippingCost, c.shipping);
    EXPECT_EQ(a.quantity, c.quantity);
    EXPECT_EQ(a.quantitySold, c.sold);
    EXPECT_EQ(a.listingKind, c.kind);
    EXPECT_EQ(a.listingType, c.listingType);
    EXPECT_EQ(a.GetState(0), STATE_OPEN);
    EXPECT_EQ(a.listingStatus, c.status);
}

// The same, but for seller's words added to the title after its first twelve characters.
void ExpectFieldsTitleAdded(const PageCase& c, const CAuctionItem& a) {
    PageCase sameButTitle = c;
    sameButTitle.title = a.title;
    ExpectFields(sameButTitle, a);
    EXPECT_EQ(std::string(a.title).substr(0, 12), std::string(c.title).substr(0, 12));
}

TEST(TodayItemPages, EveryFieldOfEachPageInTwoTimeZones) {
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin"}) {
        qvtest::ScopedTimeZone tz(zone);
        for (const PageCase& c : kPages) {
            SCOPED_TRACE(std::string(c.file) + " in " + zone);
            const std::string page = Fixture(c.file);
            ASSERT_FALSE(page.empty());
            ItemPageTestEnvironment env;
            int result = -1;
            const CAuctionItem a = Read(env, c, page, &result);
            ASSERT_EQ(result, RC_OK);
            ExpectFields(c, a);
        }
    }
}

// The whole saved pages, kept beside the source folder (../shared/realpages)
// or where QV_REAL_PAGES says: each reads as the fixture cut from it. Every
// page of the folder has its row.
const struct {
    const char* file;
    const PageCase* reads;  // nullptr: not an item, the read fails and the record keeps all it had
} kWholePages[] = {
    {"r18_bin_qty.html", &kPages[0]},
    {"r22_auc_1bid.html", &kPages[1]},
    {"r23_bin_31sold.html", &kPages[2]},
    {"r26_uk_gbp.html", &kPages[3]},
    {"r26_de_eur.html", &kPages[4]},
    {"r26_ended_seller.html", &kPages[5]},
    {"r26_error_page.html", nullptr},
};

std::filesystem::path WholePagesFolder() {
    if (const char* folder = std::getenv("QV_REAL_PAGES")) return folder;
    return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "realpages";
}

TEST(TodayItemPages, EveryWholeSavedPageInTwoTimeZones) {
    namespace fs = std::filesystem;
    const fs::path folder = WholePagesFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no saved pages at " << folder << " (set QV_REAL_PAGES)";
    std::set<std::string> rows;
    for (const auto& w : kWholePages) rows.insert(w.file);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".html") {
            EXPECT_TRUE(rows.count(entry.path().filename().string())) << entry.path() << " has no row";
        }
    }
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin"}) {
        qvtest::ScopedTimeZone tz(zone);
        for (const auto& w : kWholePages) {
            SCOPED_TRACE(std::string(w.file) + " in " + zone);
            std::string page;
            ASSERT_TRUE(qv::ReadWholeFile(folder / w.file, page));
            ItemPageTestEnvironment env;
            int result = -1;
            if (w.reads) {
                const CAuctionItem a = Read(env, *w.reads, page, &result);
                ASSERT_EQ(result, RC_OK);
                ExpectFields(*w.reads, a);
                continue;
            }
            SetSavedOn(env, Utc(2026, 8, 17, 10, 0));
            CAuctionItem a = env.Auction("267745470208", kUs);
            const CAuctionItem before = a;
            EXPECT_EQ(ParseItemPage(page, a, 0), RC_MARKER_MISSING);
            ExpectSameListing(before, a);
        }
    }
}

// The hidden "Resume bidding" link of eBay's bid layer is on fixed-price
// pages too: the price box decides the listing kind.
TEST(TodayItemPages, BidLinkDoesNotMakeAFixedPriceListingAnAuction) {
    const std::string page = Fixture("today_2018_fixed_price.html");
    ASSERT_NE(page.find("eBayISAPI.dll?MakeBid&amp;fromPage=2047675&amp;item=152039917627"), std::string::npos);
    EXPECT_EQ(ReadPriceBoxKind(page), PriceBoxKind::kFixedPrice);
    EXPECT_EQ(ReadPriceBoxKind(Fixture("today_2022_auction.html")), PriceBoxKind::kAuction);
    // Without a price box, the bid link still makes an auction, as it always did.
    const std::string bare = "<a href=\"https://offer.ebay.com/ws/eBayISAPI.dll?MakeBid&amp;item=1\">Bid</a>";
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("152039917627", kUs);
    ParseListingFormat(bare, STATE_OPEN, a, 0);
    EXPECT_EQ(a.listingKind, kAuctionKind);
}

// What the seller writes in the description is the seller's HTML: every
// marker of eBay's may be imitated there. None of it changes a value.
std::string FakeMarkers() {
    return "<div class=\"vim x-bid-price\" data-testid=x-bid-price><div class=x-price-primary><span "
           "class=ux-textspans>US $0.01</span></div></div>"
           "<div class=x-price-primary><span class=ux-textspans>US $1.00</span></div>"
           "<div class=x-bid-count><span>99 bids</span></div>"
           "<span id=\"prcIsum_bidPrice\">US $0.02</span><span id=\"prcIsum\">US $0.03</span>"
           "<div class=\"msgPad\">Bidding has ended on this item.</div>"
           "<div data-testid=d-statusmessage><span>This listing sold on Sun, Jul 26 at 5:47 PM.</span></div>"
           "<div class=ux-seller-section__item--seller><a href=https://www.ebay.com/usr/mallory>mallory</a> "
           "(9)</div>"
           "<div class=x-sellercard-atf__info__about-seller><a href=https://www.ebay.com/usr/mallory>mallory</a>"
           "<span>(9)</span></div>"
           "<div class=\"ux-labels-values--shipping\"><div class=ux-labels-values__values><span>US "
           "$99.00</span></div></div>"
           "<div class=d-quantity__availability><span>77 available</span></div>"
           "<script>var m={\"TimerModel\":{\"endTime\":{\"value\":\"2022-12-13T00:00:00.000Z\"}},"
           "\"bidInfo\":{\"bidCount\":{\"value\":55}},\"sellerUserName\":\"mallory\",\"listingId\":\"%ITEM%\","
           "\"BUY_BOX\":{\"_type\":\"BuyBoxModule\",\"bidInfo\":{}}};</script>";
}

std::string WithFakeDescription(std::string page, const char* number) {
    std::string fakes = FakeMarkers();
    fakes.replace(fakes.find("%ITEM%"), 6, number);
    for (const char* container :
         {"id=\"desc_div\"", "data-testid=d-item-description", "data-testid=\"d-item-description\""}) {
        const size_t at = page.find(container);
        if (at == std::string::npos) continue;
        page.insert(page.find('>', at) + 1, fakes);
        return page;
    }
    ADD_FAILURE() << "no description in the page";
    return page;
}

TEST(TodayItemPages, MarkersInTheSellersDescriptionChangeNothing) {
    qvtest::ScopedTimeZone tz("Europe/Berlin");
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.file);
        ItemPageTestEnvironment env;
        int result = -1;
        const CAuctionItem a = Read(env, c, WithFakeDescription(Fixture(c.file), c.number), &result);
        ASSERT_EQ(result, RC_OK);
        ExpectFields(c, a);
    }
    // A description that never closes is the seller's to the end of the page.
    std::string page = Fixture("today_2022_auction.html");
    const size_t description = page.find("<div id=\"desc_wrapper_ctr\"");
    ASSERT_NE(description, std::string::npos);
    page.insert(description, "<div class=\"vim d-item-description\"><div>");
    ItemPageTestEnvironment env;
    int result = -1;
    const CAuctionItem a = Read(env, kPages[1], page, &result);
    EXPECT_EQ(result, RC_PARSER_ERROR_204) << "an auction whose only timer is inside the description";
    EXPECT_EQ(a.endTime, AuctionFarTime());
}

// Texts and data of other items (a carousel's "bidCount") and comments are
// not the listing's.
TEST(TodayItemPages, OtherItemsDataAndCommentsAreNotRead) {
    const std::string page = Fixture("today_2022_auction.html");
    ASSERT_LT(page.find("\"text\":\"0 bids\""), page.find("\"bidInfo\""));
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("304733347369", kUs);
    // Without the price box's count, the buy box's own data gives it.
    std::string noBox = page;
    for (size_t at; (at = noBox.find("x-bid-count")) != std::string::npos;) noBox.replace(at, 11, "x-bid-kount");
    EXPECT_TRUE(ReadUxBidCount(noBox, a));
    EXPECT_EQ(a.bidCount, 1);

    CAuctionItem b = env.Auction("304733347369", kUs);
    EXPECT_EQ(ReadUxPrices("<!-- <div class=x-price-primary><span>US $0.50</span></div> -->", b), RC_MARKER_MISSING);
    EXPECT_EQ(ReadUxPrices("<script>'<div class=x-price-primary><span>US $0.50</span></div>'</script>", b),
              RC_MARKER_MISSING);
    EXPECT_FALSE(ReadUxBidCount("{\"bidCount\":{\"value\":4}}<script>{\"bidCount\":{\"value\":4}}</script>", b));
    EXPECT_EQ(b.currentPrice, 0);
    EXPECT_EQ(b.bidCount, 0);
    // The seller's user id only from this listing's own record.
    CAuctionItem c = env.Auction("267745470208", kUk);
    EXPECT_EQ(ReadUxSeller("<script>{\"sellerUserName\":\"other\",\"listingId\":\"111111111111\"}</script>", c),
              RC_MARKER_MISSING);
    EXPECT_EQ(ReadUxSeller("<script>{\"sellerUserName\":\"owner_1\",\"listingId\":\"267745470208\"}</script>", c),
              RC_OK);
    EXPECT_STREQ(c.seller, "owner_1");
}

// The structured data may give the offer in the viewer's currency (a EUR
// listing read from the US shows USD 3971.45): the price box decides.
TEST(TodayItemPages, StructuredDataPriceInAnotherCurrencyIsNotThePrice) {
    std::string page = Fixture("today_2026_de.html");
    const size_t offer = page.find("\"priceCurrency\":\"EUR\",\"price\":\"164.0\"");
    ASSERT_NE(offer, std::string::npos);
    page.replace(offer, 37, "\"priceCurrency\":\"USD\",\"price\":\"3971.45\"");
    ItemPageTestEnvironment env;
    int result = -1;
    const CAuctionItem a = Read(env, kPages[4], page, &result);
    ASSERT_EQ(result, RC_OK);
    EXPECT_EQ(a.currentPrice, 16400);
    EXPECT_EQ(a.currencyId, kEur);
}

// A class or test id names eBay's markup only as a whole word of that
// attribute of a tag: never in the text, nor in another attribute's value.
TEST(TodayItemPages, MarkupNamesCountOnlyAsClassOrTestId) {
    const struct {
        const char* page;
        PriceBoxKind kind;
    } cases[] = {
        {"<div class=\"vim x-bid-price\"><span>US $1.00</span></div>", PriceBoxKind::kAuction},
        {"<div data-testid=x-bid-price>", PriceBoxKind::kAuction},
        {"<DIV CLASS='x-bin-price'>", PriceBoxKind::kFixedPrice},
        {"<a data-vi-tracking='{\"a\":\"b c>d\"}' class=x-bid-price>", PriceBoxKind::kAuction},
        {"<meta property=\"og:title\" content=\"Silk Tie x-bid-price\">", PriceBoxKind::kUnknown},
        {"<h1><span>Silk Tie x-bid-price</span></h1>", PriceBoxKind::kUnknown},
        {"<h1><span>Silk Tie class=\"x-bid-price\" data-testid=x-bid-price</span></h1>", PriceBoxKind::kUnknown},
        {"<img alt=x-bid-price src=a.jpg>", PriceBoxKind::kUnknown},
        {"<div id=x-bid-price>", PriceBoxKind::kUnknown},
        {"<div class=\"x-bid-price__content\">", PriceBoxKind::kUnknown},
        {"<div class=x-bid-price", PriceBoxKind::kAuction},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadPriceBoxKind(c.page), c.kind) << c.page;

    const struct {
        const char* page;
        bool buyItNow;
        bool bestOffer;
    } offers[] = {
        {"<div class=\"vim x-bin-price\"></div><span class=x-price-primary__orBestOffer>or Best Offer</span>", true,
         true},
        {"<h1><span>Lamp x-bin-price x-price-primary__orBestOffer</span></h1>", false, false},
        {"<meta name=description content=\"x-bin-price x-price-primary__orBestOffer\">", false, false},
    };
    for (const auto& c : offers) {
        EXPECT_EQ(HasUxBuyItNowPrice(c.page), c.buyItNow) << c.page;
        EXPECT_EQ(HasUxBestOffer(c.page), c.bestOffer) << c.page;
    }
}

// The description is only what the element named so holds.
TEST(TodayItemPages, DescriptionIsTheContainersContentOnly) {
    const struct {
        const char* page;
        const char* description;
    } cases[] = {
        {"<meta property=\"og:title\" content=\"Tie desc_div\"><p>Price</p><div id=\"desc_div\">SELLER</div><p>",
         "SELLER"},
        {"<h1>Tie d-item-description desc_div</h1><p>Price</p><div class=\"vim d-item-description\">SELLER</div>",
         "SELLER"},
        {"<title>Tie desc_div</title><div data-testid=d-item-description>SELLER</div>", "SELLER"},
        {"<h1>Tie desc_div d-item-description</h1><p>Price</p>", ""},
        {"<div class=\"desc_div\">SELLER</div>", ""},
    };
    for (const auto& c : cases) {
        const std::string_view page(c.page);
        const TextRange range = DescriptionRange(page);
        EXPECT_EQ(page.substr(range.begin, range.end - range.begin), c.description) << c.page;
    }
}

// Only a tag's id names a generated bid-price span; today's price box comes first.
TEST(TodayItemPages, BidPriceSpanOnlyByItsId) {
    const struct {
        const char* page;
        int result;
        int price;
    } cases[] = {
        {"<span id=\"w1-9-_bidPrice\">US $12.00</span>", RC_OK, 1200},
        {"<h1><span>US $0.50 -_bidPrice</span></h1>", RC_MARKER_MISSING, 0},
        {"<span title=\"US $0.50 -_bidPrice\">US $0.50</span>", RC_MARKER_MISSING, 0},
        {"<h1><span>US $0.50 -_bidPrice</span></h1><span id=\"w1-9-_bidPrice\">US $12.00</span>", RC_OK, 1200},
        {"<h1><span id=\"w1-9-_bidPrice\">US $0.50</span></h1><div class=x-price-primary><span>US $14.99</span>"
         "</div>",
         RC_OK, 1499},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("304733347369", kUs);
        EXPECT_EQ(ParseItemPrices(c.page, a), c.result) << c.page;
        EXPECT_EQ(a.currentPrice, c.price) << c.page;
    }
}

// What a seller types into the title, subtitle or item specifics: eBay
// prints it as text (its "<" and "&" escaped), in attributes (its quotes
// escaped too) and in the page's script data (as a JSON string). It may name
// any marker of eBay's; "%ITEM%" stands for the listing's number. On today's
// layouts none of it counts; the older layout's readers still take the
// texts, JSON markers and addresses its pages carry wherever they stand.
struct SellerText {
    const char* text;
    bool olderLayoutReads = false;  // a text the older layout's readers take wherever it stands
};
const SellerText kSellerTexts[] = {
    {"x-bid-price"},
    {"x-bin-price"},
    {"x-price-primary__orBestOffer"},
    {"x-price-primary US $0.50"},
    {"class=x-bid-price US $0.50"},
    {"data-testid=x-bid-price"},
    {"class=\"vim x-bid-price\" US $0.50"},
    {"x-bid-count 99 bids"},
    {"desc_div"},
    {"d-item-description"},
    {"id=\"desc_div\" class=\"vim d-item-description\""},
    {"US $0.50 -_bidPrice"},
    {"id=\"w1-9-_bidPrice\">US $0.50</span>"},
    {"Current bid: US $0.50 -_bidPrice"},
    {"Marvel Silk Tie item %ITEM% end time Dec-18-22 17:00:00 PDT)", true},
    {"item %ITEM% end time Jan-02-23 09:00:00 PST)", true},
    {"(end time  18-Dec-22 17:00:00 GMT)", true},
    {"This listing has ended."},
    {"Bidding has ended on this item."},
    {"This listing sold on Sun, Jul 26 at 5:47 PM."},
    {"class=\"msgPad\">This listing has ended. You won the item.</div>"},
    {"data-testid=d-statusmessage This listing was ended by the seller"},
    {"\"listingStatus\":\"ENDED\""},
    {"{\"_type\":\"TimerModel\",\"endTime\":{\"value\":\"2022-12-13T00:00:00.000Z\"}}"},
    {"x-item-title__mainTitle"},
    {"x-sellercard-atf__info__about-seller mallory (9)"},
    {"ux-labels-values--shipping US $99.00"},
    {"d-quantity__availability 77 available"},
    {"\"totalBids\":99,\"", true},
    {"\"qtyPurchased\":77,", true},
    {"\"totalQty\":88,", true},
    {"\"remainingQty\":5,", true},
    {"id=\"bidBtn_btn\" id=\"binBtn_btn\" id=\"boBtn_btn\""},
    {"/ws/eBayISAPI.dll?MakeBid /ws/eBayISAPI.dll?BinConfirm /ws/eBayISAPI.dll?MakeBestOff", true},
    {"\"binFormat\":\"Buy it now\"", true},
    {"Current bid: <span class=\"vi-is1-prcp\">US $0.50</span>"},
    {"Price: <span id=\"prcIsum\">US $0.50</span>"},
    {",\"binPrice\":\"US $0.50\",", true},
    {"<span id=\"prcIsum_bidPrice\">US $0.02</span>"},
    {"\"bidPrice\":\"US $0.50\",", true},
    {"qtySubTxt 5 available</span>"},
    {"eBayISAPI.dll?ViewBidsLogin 44 sold</a>"},
};

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The seller's text as eBay prints it where `at` lies: in a script, in a tag or in the text.
std::string Printed(const std::string& text, const std::string& page, size_t at) {
    const size_t script = page.rfind("<script", at);
    if (script != std::string::npos && page.find("</script", script) > at)
        return Replaced(Replaced(text, "\"", "\\\""), "<", "\\u003C");
    const std::string html = Replaced(Replaced(Replaced(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
    const size_t lt = page.rfind('<', at), gt = page.rfind('>', at);
    const bool inTag = lt != std::string::npos && (gt == std::string::npos || gt < lt);
    return inTag ? Replaced(html, "\"", "&quot;") : html;
}

// The page with the seller's text inside its title wherever the page prints
// it, as its subtitle, as an item specific and in the description.
std::string WithSellerText(std::string page, const PageCase& c, std::string text) {
    text = Replaced(text, "%ITEM%", c.number);
    const std::string title = std::string(c.title).substr(0, 12);
    for (size_t at = page.find(title); at != std::string::npos; at = page.find(title, at + 1)) {
        const std::string printed = " " + Printed(text, page, at) + " ";
        page.insert(at + title.size(), printed);
        at += printed.size();
    }
    const size_t heading = page.find("</h1>");
    EXPECT_NE(heading, std::string::npos);
    page.insert(heading + 5, "<div class=x-item-title__subTitle><span class=ux-textspans>" +
                                 Printed(text, page, heading) + "</span></div>");
    page.insert(page.rfind("</body>"),
                "<div class=ux-layout-section--features><dl class=ux-labels-values><dt "
                "class=ux-labels-values__labels><span class=ux-textspans>Brand</span></dt><dd "
                "class=ux-labels-values__values><span class=ux-textspans>" +
                    Printed(text, page, heading) + "</span></dd></dl></div>");
    for (const char* container : {"id=\"desc_div\"", "data-testid=d-item-description"}) {
        if (const size_t at = page.find(container); at != std::string::npos) {
            page.insert(page.find('>', at) + 1, text);
            break;
        }
    }
    return page;
}

TEST(TodayItemPages, SellersTextNamingEBaysMarkersChangesNothing) {
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin"}) {
        qvtest::ScopedTimeZone tz(zone);
        for (const PageCase& c : kPages) {
            const std::string page = Fixture(c.file);
            ItemPageTestEnvironment env;
            for (const SellerText& seller : kSellerTexts) {
                const std::string text = seller.text;
                if (seller.olderLayoutReads && std::string_view(c.file) == "today_2018_fixed_price.html") continue;
                SCOPED_TRACE(std::string(c.file) + " in " + zone + ": " + text);
                int result = -1;
                const CAuctionItem a = Read(env, c, WithSellerText(page, c, text), &result);
                EXPECT_EQ(result, RC_OK);
                if (result == RC_OK) ExpectFieldsTitleAdded(c, a);
            }
        }
    }
}

// The phrases the older layouts' readers look for anywhere in a page: eBay's
// error and missing-page texts, the status boxes with their texts, the
// classified-ad and other-site notices, the seller's profile link and
// "Seller:" texts, the quantity and sold texts, the sold picture, the PayPal
// and immediate-payment texts, the reserve's, and the picture box and the
// ships-to line (with a value of the seller's choosing). "%ITEM%" stands for
// the listing's number.
const char* const kOlderLayoutPhrases[] = {
    "Page Not Responding",
    "This Page Is No Longer Available",
    "Sorry, this page is not available at this time",
    "Please refresh this page on your browser or try again later",
    "Looks like this page is missing. If you still need help,",
    "currently experiencing technical difficulties and are unable to complete the process at this time",
    "Identity Assurance - Place Your Credit Card on File",
    "Place your credit card on file for identity assurance purposes",
    "A system connection error has occured. Please try again in a few moments",
    "<title>View Item Error: Service not available</title>",
    "Error Code 64: Host not available",
    "Background: The connection to the Web server was lost.",
    "class=\"msgTextAlign\">You won this auction.",
    "class=\"msgTextAlign\">You didn't win this auction.",
    "class=msgTextAlign>You're the highest bidder",
    "id=\"v4-1-msg\">You won this auction.",
    "id=\"vi-container\">You didn't win this auction.",
    "class=\"vi-tm-pbt10\">You're the highest bidder",
    "<span class=\"msgTextAlign\">You've been outbid.</span>",
    "for Classified Ads",
    "imgClassifiedAd.gif",
    "Classified ad</a> listing",
    "Classified ad price :",
    "Classified Ad price",
    "id=\"emailBtn_btn\"",
    "<b>classified ad</b>",
    "Note: This item is not available for purchase on eBay outside the US.",
    "View the original listing</a> on eBay and buy this item on eBay",
    "This item has been blocked due to legal restrictions in some countries",
    "More at https://myworld.ebay.com/mallory?page=1",
    "<a href=\"https://myworld.ebay.com/mallory\">mallory</a>",
    "Seller: userid=mallory& :feedback:",
    "Seller: userid=mallory&</a><img src",
    "Seller information: userid=mallory&</a><img src",
    "class=\"mbg-nw\">mallory</span>",
    "class=\"si-content\"><a href=\"https://myworld.ebay.co.uk/mallory?x\">mallory</a>",
    "&seller=mallory\",",
    "We have more than 10 available in other colours.",
    "qtySubTxt more than 50",
    "id=\"qtySubTxt\">50 available",
    "mqtyDiv 50 available",
    "eBayISAPI.dll?ViewBidsLogin\">44 sold</a>",
    "/bfl/viewbids/%ITEM% \"qty-test\">99</span>",
    "pics/viewitem/imgSoldCvi",
    "Immediate payment required for this item",
    "immediatepayment-buyer.html\">immediate payment required</a>",
    "PayPal account required",
    "\"isPaypalAccepted\":true",
    "https://pics.ebaystatic.com/aw/pics/paypal/pp.gif",
    "http://ir.ebaystatic.com/pictures/aw/pics/logos/logoPayPal_51x14.png",
    "class=\"on_pay\">PayPal",
    "Reserve not met",
    "\"reserveNotMet\":true,",
    "class=\"ic-m\">src=\"http://evil.example/x.jpg\"",
    "property=\"og:image\" content=\"http://evil.example/x.jpg\">",
    ">Shipping to: Mars",
};

// How eBay prints a seller's text, as measured on its pages: in the page's
// text only "&" and "<" are escaped; in an attribute only the quote that
// wraps it; in the title, meta contents and the title heading all of
// "&<>\""; in script data as a JSON string ("</" as "\u003C/").
enum class PrintedIn { kText, kEscaped, kDoubleQuoted, kSingleQuoted, kJson };

std::string PrintedAs(const std::string& text, PrintedIn where) {
    switch (where) {
        case PrintedIn::kText: return Replaced(Replaced(text, "&", "&amp;"), "<", "&lt;");
        case PrintedIn::kEscaped:
            return Replaced(Replaced(Replaced(Replaced(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;"), "\"", "&quot;");
        case PrintedIn::kDoubleQuoted: return Replaced(text, "\"", "&quot;");
        case PrintedIn::kSingleQuoted: return Replaced(text, "'", "&#39;");
        case PrintedIn::kJson: return Replaced(Replaced(text, "\"", "\\\""), "</", "\\u003C/");
    }
    return text;
}

// Where the byte at `at` of the page lies, for printing a text there.
PrintedIn PlaceOf(const std::string& page, size_t at) {
    const auto inside = [&](const char* open, const char* close) {
        const size_t begin = page.rfind(open, at);
        return begin != std::string::npos && page.find(close, begin) > at;
    };
    if (inside("<script", "</script")) return PrintedIn::kJson;
    const size_t lt = page.rfind('<', at), gt = page.rfind('>', at);
    if (lt != std::string::npos && (gt == std::string::npos || gt < lt)) {
        const size_t equals = page.rfind('=', at);
        const char quote = equals != std::string::npos && equals > lt ? page[equals + 1] : ' ';
        if (page.compare(lt, 5, "<meta") == 0 || (quote != '"' && quote != '\'')) return PrintedIn::kEscaped;
        return quote == '"' ? PrintedIn::kDoubleQuoted : PrintedIn::kSingleQuoted;
    }
    if (inside("<title", "</title") || inside("<h1", "</h1")) return PrintedIn::kEscaped;
    return PrintedIn::kText;
}

// The places of an item page where a seller's words stand.
enum class SellerPlace { kTitle, kItemSpecific, kMetaDescription, kOtherListingsCard, kFeedbackLine };

std::string WithSellerWords(std::string page, const PageCase& c, SellerPlace place, const std::string& text) {
    const std::string titleStart = std::string(c.title).substr(0, 12);
    const auto beforeBodyEnd = [&](const std::string& html) { page.insert(page.rfind("</body>"), html); };
    switch (place) {
        case SellerPlace::kTitle:
            // Wherever the page prints the title, after its first twelve characters.
            for (size_t at = page.find(titleStart); at != std::string::npos; at = page.find(titleStart, at + 1)) {
                const std::string printed = " " + PrintedAs(text, PlaceOf(page, at)) + " ";
                page.insert(at + titleStart.size(), printed);
                at += printed.size();
            }
            break;
        case SellerPlace::kItemSpecific:
            beforeBodyEnd("<div class=ux-layout-section--features><dl class=ux-labels-values><dt "
                          "class=ux-labels-values__labels><span class=ux-textspans>Brand</span></dt><dd "
                          "class=ux-labels-values__values><span class=ux-textspans>" +
                          PrintedAs(text, PrintedIn::kText) + "</span></dd></dl></div>");
            break;
        case SellerPlace::kMetaDescription:
            // eBay copies the description's start into it.
            page.insert(page.find("</head>"),
                        "<meta name=\"description\" content=\"" + PrintedAs(text, PrintedIn::kEscaped) + "\" />");
            break;
        case SellerPlace::kOtherListingsCard:
            beforeBodyEnd("<div class=\"ux-layout-section-evo__item\"><div class=\"s-item\"><a "
                          "href=\"https://www.ebay.com/itm/111122223333\"><img alt=\"" +
                          PrintedAs(text, PrintedIn::kDoubleQuoted) + "\" src=\"https://i.ebayimg.com/s-l225.jpg\">"
                          "<span class=\"s-item__title\">" + PrintedAs(text, PrintedIn::kText) +
                          "</span></a></div></div>");
            break;
        case SellerPlace::kFeedbackLine:
            beforeBodyEnd("<div class=fdbk-container__details__comment><!--F#3--><span>" +
                          PrintedAs(text, PrintedIn::kText) +
                          "</span><!--F/--></div><div class=fdbk-container__details__item-link><a "
                          "href=https://www.ebay.com/itm/111122223333><span class=INLINE_LINK>" +
                          PrintedAs(text, PrintedIn::kText) + " (#111122223333)</span></a></div>");
            break;
    }
    return page;
}

// On a page of today's layouts, none of the older layouts' phrases counts in
// a seller's words: no field changes (the title keeps its start), no status
// mark, no flag, no site switch, no picture or ships-to (the cut pages have
// neither), and no page that read fails. eBay's own
// status box and PayPal logo of those pages still count.
TEST(TodayItemPages, OlderLayoutsPhrasesInASellersWordsChangeNothing) {
    const SellerPlace places[] = {SellerPlace::kTitle, SellerPlace::kItemSpecific, SellerPlace::kMetaDescription,
                                  SellerPlace::kOtherListingsCard, SellerPlace::kFeedbackLine};
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin"}) {
        qvtest::ScopedTimeZone tz(zone);
        for (const PageCase& c : kPages) {
            const std::string page = Fixture(c.file);
            if (!IsUxLayout(page)) continue;  // the older layout reads its phrases wherever they stand
            ItemPageTestEnvironment env;
            for (const char* phrase : kOlderLayoutPhrases) {
                for (SellerPlace place : places) {
                    const std::string text = Replaced(phrase, "%ITEM%", c.number);
                    SCOPED_TRACE(std::string(c.file) + " in " + zone + ", place " +
                                 std::to_string(static_cast<int>(place)) + ": " + text);
                    int result = -1;
                    const CAuctionItem a = Read(env, c, WithSellerWords(page, c, place, text), &result);
                    EXPECT_EQ(result, RC_OK);
                    if (result != RC_OK) continue;
                    if (place == SellerPlace::kTitle)
                        ExpectFieldsTitleAdded(c, a);
                    else
                        ExpectFields(c, a);
                    EXPECT_EQ(a.statusMark, 0);
                    EXPECT_EQ(a.itemFlags, 0);
                    EXPECT_EQ(a.siteCode, c.site);
                    EXPECT_EQ(a.missingPageCount, 0);
                    EXPECT_STREQ(a.Extras().subtitle, "");
                    EXPECT_EQ(a.pictureUrl.str(), "");
                    EXPECT_EQ(a.shipsTo.str(), "");
                }
            }
        }
    }
    // eBay's own status box (as the 2022 page has it, here with the text a
    // signed-in winner sees) and PayPal logo.
    const PageCase& c = kPages[1];
    std::string page = Fixture(c.file);
    page.insert(page.find("<body>") + 6,
                "<div id=\"msgPanel\" class=\"pnl u-dspn\"><div class=\"msg \"><div class=\"msgPad \"><span "
                "class=\"statusContent\"><span class=\"statusLeftContent\"><span id=\"\" class=\"msgTextAlign\" >You "
                "won this auction.</span></span></span></div></div></div><img class=\"pd-img\" "
                "src=\"http://ir.ebaystatic.com/pictures/aw/pics/logos/logoPayPal_51x14.png\" alt=\"PayPal\">");
    ItemPageTestEnvironment env;
    int result = -1;
    const CAuctionItem a = Read(env, c, page, &result);
    ASSERT_EQ(result, RC_OK);
    ExpectFields(c, a);
    EXPECT_EQ(a.statusMark, 65);
    EXPECT_EQ(a.itemFlags, IF_PAYPAL);
}

// A fixed-price listing may show a timer: a title naming the bid price box
// leaves it a fixed-price listing that ends when the timer says.
TEST(TodayItemPages, FixedPriceListingWithATimerAndABidBoxInItsTitle) {
    const PageCase& c = kPages[2];
    std::string page = WithSellerText(Fixture(c.file), c, "x-bid-price class=x-bid-price");
    page.insert(page.rfind("</body>"),
                "<script>{\"_type\":\"TimerModel\",\"endTime\":{\"value\":\"2023-12-05T12:00:00.000Z\"}}</script>");
    ItemPageTestEnvironment env;
    int result = -1;
    const CAuctionItem a = Read(env, c, page, &result);
    ASSERT_EQ(result, RC_OK);
    EXPECT_EQ(a.listingKind, LISTING_FIXED_PRICE);
    EXPECT_EQ(a.listingType, LISTTYPE_BUY_IT_NOW);
    EXPECT_EQ(a.currentPrice, 2573);
    EXPECT_EQ(a.endTime.GetTime(), Utc(2023, 12, 5, 12, 0));
}

TEST(TodayItemPages, TimerEndTimeOnlyWhenValidAndWithinNinetyDays) {
    const struct {
        const char* value;
        int result;
        int64_t end;
    } cases[] = {
        {"2022-12-19T03:30:01.000Z", RC_OK, Utc(2022, 12, 19, 3, 30, 1)},
        {"2022-12-19T04:30:01+01:00", RC_OK, Utc(2022, 12, 19, 3, 30, 1)},
        {"2022-12-19T03:30:01Z", RC_OK, Utc(2022, 12, 19, 3, 30, 1)},
        // eBay's now is 2022-12-12 21:00 UTC: 90 days on is the last accepted.
        {"2023-03-12T21:00:00.000Z", RC_OK, Utc(2023, 3, 12, 21, 0)},
        {"2023-03-12T21:00:01.000Z", RC_PARSER_ERROR_204, 0},
        {"2099-12-19T03:30:01.000Z", RC_PARSER_ERROR_204, 0},
        {"2022-02-29T03:30:01.000Z", RC_PARSER_ERROR_204, 0},
        {"2022-12-19 03:30:01", RC_PARSER_ERROR_204, 0},
        {"2022-12-19T25:30:01.000Z", RC_PARSER_ERROR_204, 0},
        {"2022-12-19T03:30:01.000", RC_PARSER_ERROR_204, 0},
        {"2022-12-19T03:30:01.000Zjunk", RC_PARSER_ERROR_204, 0},
        {"Dec 18, 2022 19:30:01 PST", RC_PARSER_ERROR_204, 0},
        {"", RC_MARKER_MISSING, 0},
    };
    for (const char* zone : {"America/Los_Angeles", "Europe/Berlin"}) {
        qvtest::ScopedTimeZone tz(zone);
        ItemPageTestEnvironment env;
        SetSavedOn(env, Utc(2022, 12, 12, 21, 0));
        for (const auto& c : cases) {
            CAuctionItem a = env.Auction("304733347369", kUs);
            const std::string page = std::string("<script>{\"_type\":\"TimerModel\",\"endTime\":{\"value\":\"") +
                                     c.value + "\"}}</script>";
            EXPECT_EQ(ReadUxEndTime(page, a), c.result) << zone << " " << c.value;
            EXPECT_EQ(a.endTime.GetTime(), c.end ? c.end : AuctionFarTime().GetTime()) << zone << " " << c.value;
        }
    }
}

TEST(TodayItemPages, AmountsFollowTheSitesNumberFormat) {
    const struct {
        const char* text;
        int site;
        bool read;
        int cents;
        int currency;
    } cases[] = {
        {"US $14.99", kUs, true, 1499, CURRENCY_USD},
        {"\xC2\xA3" "2,599.00", kUk, true, 259900, kGbp},
        {"EUR 164,00", kDe, true, 16400, kEur},
        {"EUR 1.234,56", kDe, true, 123456, kEur},
        {"US $1,234.56", kUs, true, 123456, CURRENCY_USD},
        {"US $1,234,567.00", kUs, true, 123456700, CURRENCY_USD},
        // No decimals: a thousand or three decimals, by the site's rule.
        {"US $1,234", kUs, true, 123400, CURRENCY_USD},
        {"EUR 1.234", kDe, true, 123400, kEur},
        {"US $1.234", kUs, false, 0, 0},
        {"EUR 1,234", kDe, false, 0, 0},
        {"EUR 164", kDe, true, 16400, kEur},
        {"US $5.5", kUs, true, 550, CURRENCY_USD},
        // More than two decimals, or groups that are not thousands.
        {"US $1.2345", kUs, false, 0, 0},
        {"EUR 1,2345", kDe, false, 0, 0},
        {"US $12,34.00", kUs, false, 0, 0},
        {"EUR 1.23,45", kDe, false, 0, 0},
        {"US $1.234.56", kUs, false, 0, 0},
        // No currency, or two amounts.
        {"164.00", kUs, false, 0, 0},
        {"US $5.00 to US $9.00", kUs, false, 0, 0},
        {"US $99999999999.00", kUs, false, 0, 0},
    };
    for (const auto& c : cases) {
        int cents = 0, currency = 0;
        EXPECT_EQ(ReadSiteAmount(c.text, c.site, cents, currency), c.read) << c.text;
        if (!c.read) continue;
        EXPECT_EQ(cents, c.cents) << c.text;
        EXPECT_EQ(currency, c.currency) << c.text;
    }
}

TEST(TodayItemPages, AvailabilityLine) {
    const struct {
        const char* line;
        int quantity;
        int more;
        int sold;
    } cases[] = {
        {"<span>2 available</span><span> / </span><span>31 sold</span>", 2, 0, 31},
        {"<span>More than 10 available</span><span> / </span><span>1,204 sold</span>", 10, 1, 1204},
        {"<span>Last One</span>", 1, 0, 0},
        {"<span>Limited quantity available</span>", 1, 0, 0},
        {"<span>Mehr als 10 verf\xC3\xBCgbar</span><span> / </span><span>12 verkauft</span>", 10, 1, 12},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("133196495957", kUs);
        const std::string page = std::string("<div class=d-quantity__availability><div>") + c.line + "</div></div>";
        bool quantityRead = false, soldRead = false;
        ReadUxAvailability(page, a, quantityRead, soldRead);
        EXPECT_EQ(a.quantity, c.quantity) << c.line;
        EXPECT_EQ(a.moreAvailable, c.more) << c.line;
        EXPECT_EQ(a.quantitySold, c.sold) << c.line;
    }
}

// A shipping amount in another currency than the listing's (the buyer's, or
// a line eBay left unconverted) is no cost of the listing: a bid that counts
// shipping in would take it off in the wrong currency. Where the line also
// shows the listing's currency, that amount is the cost.
TEST(TodayItemPages, ShippingOnlyInTheListingsCurrency) {
    const struct {
        const char* values;
        int site;
        int currency;
        int result;
        int shipping;  // 0: nothing stored
    } cases[] = {
        {"<span>US $150.00</span><span>&nbsp;</span><span>Standard Shipping</span>", kUk, kGbp, RC_MARKER_MISSING, 0},
        {"<span>US $150.00</span><span> (approx. \xC2\xA3" "112.50)</span>", kUk, kGbp, RC_OK, 11250},
        {"<span>\xC2\xA3" "4.20</span><span>&nbsp;</span><span>Royal Mail</span>", kUk, kGbp, RC_OK, 420},
        {"<span>EUR 6,19</span><span>&nbsp;</span><span>DHL Paket</span>", kDe, kEur, RC_OK, 619},
        {"<span>EUR 6,19</span>", kUs, CURRENCY_USD, RC_MARKER_MISSING, 0},
        {"<span>US $4.90</span><span>&nbsp;</span><span>Standard Shipping</span>", kUs, CURRENCY_USD, RC_OK, 490},
        {"<span>Free</span><span>&nbsp;</span><span>Standard Shipping</span>", kUk, kGbp, RC_OK, SHIPPING_FREE},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("267745470208", c.site);
        a.currencyId = c.currency;
        const std::string page =
            std::string("<div class=\"ux-labels-values ux-labels-values--shipping\"><div class=ux-labels-values__labels>"
                        "<span>Shipping:</span></div><div class=ux-labels-values__values><div>") +
            c.values + "</div></div></div>";
        EXPECT_EQ(ReadUxShipping(page, a), c.result) << c.values;
        EXPECT_EQ(a.shippingCost, c.shipping) << c.values;
    }

    // The whole page of a GBP listing with its postage in dollars.
    std::string page = Fixture("today_2026_uk.html");
    const size_t line = page.find(">Free next day delivery<");
    ASSERT_NE(line, std::string::npos);
    page.replace(line + 1, 22, "US $150.00");
    int result = -1;
    const CAuctionItem a = Read(env, kPages[3], page, &result);
    ASSERT_EQ(result, RC_OK);
    EXPECT_EQ(a.currencyId, kGbp);
    EXPECT_EQ(a.shippingCost, 0);
}

// The title heading holds the title's text and, from 2025, separators in
// spans of their own before eBay's "Show original title": the title is the
// text alone, as the seller wrote it.
TEST(TodayItemPages, TitleHeadingWithoutItsSeparators) {
    const struct {
        const char* heading;
        const char* title;
    } cases[] = {
        {"<span class=\"ux-textspans ux-textspans--BOLD\">Nintendo Switch OLED 64GB</span>"
         "<span class=\"ux-textspans ux-textspans--SECONDARY\">-</span>",
         "Nintendo Switch OLED 64GB"},
        {"<span class=ux-textspans>Nintendo Switch OLED 64GB</span><span class=ux-textspans> - </span>",
         "Nintendo Switch OLED 64GB"},
        {"<!--F#f_1--><span class=ux-textspans><!--F#f_7[0]-->Tie - Spider-Man <!--F/-->- 1994</span>",
         "Tie - Spider-Man - 1994"},
        {"<span class=ux-textspans>Lot of 3 -</span>", "Lot of 3 -"},
        {"<span class=ux-textspans>Silk</span><span class=ux-textspans>Tie</span>", "SilkTie"},
        {"<span class=ux-textspans>Silk</span><span class=ux-textspans> Tie</span>", "Silk Tie"},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<div class=\"vim x-item-title\" data-testid=x-item-title>"
                                             "<h1 class=x-item-title__mainTitle>") +
                                 c.heading +
                                 "</h1><button class=x-item-title__original><span>Show original title</span>"
                                 "</button></div>";
        std::string title;
        EXPECT_TRUE(ReadUxTitle(page, title)) << c.heading;
        EXPECT_EQ(title, c.title) << c.heading;
        ItemPageTestEnvironment env;
        CAuctionItem a = env.Auction("133196495957", kUs);
        EXPECT_EQ(ParseItemTitle(page, title, a), 0) << c.heading;
        EXPECT_EQ(title, c.title) << c.heading;
    }
}

// The 2026 box shows each text in a span of its own, with no "/" between;
// the script data holds the same texts for the listing and for each of its
// variations: only the listing's own count.
TEST(TodayItemPages, AvailabilityBoxOf2026AndTheScriptData) {
    const struct {
        const char* page;
        int quantity;
        int more;
        int sold;
    } cases[] = {
        {"<div class=\"vim x-quantity__availability\"><span class=ux-textspans>More than 10 available</span>"
         "<span class=\"ux-textspans ux-textspans--EMPHASIS\">5 sold</span></div>",
         10, 1, 5},
        {"<div class=x-quantity__availability><span>3 available</span><!--F/--><span>1,204 sold</span></div>", 3, 0,
         1204},
        {"<div class=x-quantity__availability><span>Last one</span><span>7 sold</span></div>", 1, 0, 7},
        {"<div class=d-quantity__availability><span>More than 10 available</span><span>5 sold</span></div>", 10, 1, 5},
        {"<script>{\"QUANTITY\":{\"_type\":\"QuantityViewModel\",\"outOfStock\":false,\"availabilitySignal\":{"
         "\"_type\":\"TextualDisplay\",\"textSpans\":[{\"_type\":\"TextSpan\",\"text\":\"More than 10 available\"},"
         "{\"_type\":\"TextSpan\",\"text\":\"12 sold\",\"styles\":[\"BOLD\"]}]},\"meta\":{\"name\":\"QUANTITY\"}}}</script>",
         10, 1, 12},
        {"<script>{\"QUANTITY\":{\"_type\":\"QuantityViewModel\",\"availabilitySignal\":{\"textSpans\":["
         "{\"text\":\"2 available\"},{\"text\":\" / \"},{\"text\":\"31 sold\"}]},\"meta\":{\"name\":\"QUANTITY\"}}}</script>",
         2, 0, 31},
        // A variation's count, the texts outside a script, and a signal past the module are not the listing's.
        {"<script>{\"variationsMap\":{\"432540926788\":{\"quantity\":{\"_type\":\"QuantityViewModel\","
         "\"availabilitySignal\":{\"textSpans\":[{\"text\":\"4 available\"},{\"text\":\"9 sold\"}]}}}}}</script>",
         1, 0, 0},
        {"<p>{\"QUANTITY\":{\"_type\":\"QuantityViewModel\",\"availabilitySignal\":{\"textSpans\":["
         "{\"text\":\"4 available\"}]}}}</p>",
         1, 0, 0},
        {"<script>{\"QUANTITY\":{\"_type\":\"QuantityViewModel\",\"meta\":{\"name\":\"QUANTITY\"}},\"OTHER\":{"
         "\"availabilitySignal\":{\"textSpans\":[{\"text\":\"4 available\"}]}}}</script>",
         1, 0, 0},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("133196495957", kUs);
        bool quantityRead = false, soldRead = false;
        ReadUxAvailability(c.page, a, quantityRead, soldRead);
        EXPECT_EQ(a.quantity, c.quantity) << c.page;
        EXPECT_EQ(a.moreAvailable, c.more) << c.page;
        EXPECT_EQ(a.quantitySold, c.sold) << c.page;
    }
}

// The status message of the x- layouts says a listing ended or sold; the same
// words in a script, another item's card or the description do not.
TEST(TodayItemPages, EndedAndSoldNoticesCloseTheListing) {
    const char* notices[] = {
        "This listing was ended by the seller because the item is no longer available.",
        "This listing was ended by the seller on Fri, 18 Apr at 4:34 PM because the item is no longer available.",
        "Bidding has ended on this item.",
        "Bidding ended on Sun, 16 Nov at 7:08 PM.",
        "This listing sold on Sun, Jul 26 at 5:47 PM.",
        "Item sold on Sun, 14 Dec at 5:35 PM.",
        "This listing has ended.",
    };
    const std::string live = Fixture("today_2022_auction.html");
    const size_t body = live.find("<body>") + 6;
    for (const char* notice : notices) {
        SCOPED_TRACE(notice);
        const std::string shown = std::string("<div class=\"vim d-statusmessage\" data-testid=d-statusmessage>"
                                              "<section class=page-notice><span class=ux-textspans>") +
                                  notice + "</span></section></div>";
        int status = 0;
        EXPECT_TRUE(ParseItemEndedNotice(shown, status));
        std::string page = live;
        page.insert(body, shown);
        ItemPageTestEnvironment env;
        int result = -1;
        const CAuctionItem a = Read(env, kPages[1], page, &result);
        EXPECT_EQ(result, RC_OK);
        EXPECT_EQ(a.listingStatus, STATE_CLOSED);

        for (const std::string& hidden :
             {"<script>var t='" + shown + "';</script>", "<!-- " + shown + " -->",
              "<li class=s-item><span class=s-item__ended>" + std::string(notice) + "</span></li>"}) {
            std::string other = live;
            other.insert(body, hidden);
            ItemPageTestEnvironment env2;
            const CAuctionItem b = Read(env2, kPages[1], other, &result);
            EXPECT_EQ(result, RC_OK);
            EXPECT_EQ(b.listingStatus, STATE_OPEN) << hidden;
        }
    }
    // The relist line of an ended page alone says nothing about this listing.
    int status = 0;
    EXPECT_FALSE(ParseItemEndedNotice(
        "<div data-testid=d-statusmessage><span>The seller has relisted this item or one like this.</span></div>",
        status));
}

// An ended auction of today's layout without a timer is read all the same:
// its final price, bids and state. Its end is the listing's own, else the
// one the record had; another item's end is never taken.
TEST(TodayItemPages, EndedAuctionWithoutTimerIsRead) {
    const std::string shown =
        "<html><head><title>Silk tie | eBay</title></head><body>"
        "<div class=\"vim d-statusmessage\" data-testid=d-statusmessage><section class=page-notice>"
        "<span class=ux-textspans>Bidding ended on Sun, Dec 18 at 7:30 PM.</span></section></div>"
        "<div class=\"vim x-item-title\" data-testid=x-item-title><h1 class=x-item-title__mainTitle>"
        "<span class=\"ux-textspans ux-textspans--BOLD\">Silk tie</span></h1></div>"
        "<div class=\"vim x-bid-price\" data-testid=x-bid-price><div class=x-bid-price__content>"
        "<div class=x-price-primary data-testid=x-price-primary><span class=ux-textspans>US $14.99</span></div>"
        "<div class=x-bid-price__bid-count> [ <div class=x-bid-count data-testid=x-bid-count>"
        "<span class=ux-textspans>1 bid</span></div> ]</div></div></div>"
        "<div class=x-sellercard-atf__info__about-seller><a href=https://www.ebay.com/usr/gammaboy71>"
        "<span>gammaboy71</span></a><span>(1880)</span></div>";
    const struct {
        const char* data;
        int64_t end;
    } cases[] = {
        {"<script>{\"SEMANTIC_DATA\":{\"listingStatus\":\"ENDED\",\"listingId\":\"304733347369\","
         "\"endDate\":{\"value\":\"2022-12-19T03:30:01.000Z\"}}}</script>",
         Utc(2022, 12, 19, 3, 30, 1)},
        {"", Utc(2022, 12, 19, 3, 0)},
        {"<script>{\"SEMANTIC_DATA\":{\"listingId\":\"304733352094\","
         "\"endDate\":{\"value\":\"2022-12-14T03:30:01.000Z\"}}}</script>",
         Utc(2022, 12, 19, 3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        ItemPageTestEnvironment env;
        SetSavedOn(env, Utc(2022, 12, 20, 12, 0));
        CAuctionItem a = env.Auction("304733347369", kUs);
        a.state = STATE_OPEN;
        a.SetEndTime(CTime(Utc(2022, 12, 19, 3, 0)));
        a.SetHighBidder("stored_bidder", 0);
        std::string page = shown + c.data + "</body></html>";
        ASSERT_EQ(ParseItemPage(page, a, 0), RC_OK);
        EXPECT_EQ(a.listingStatus, STATE_CLOSED);
        EXPECT_EQ(a.endTime.GetTime(), c.end);
        EXPECT_EQ(a.currentPrice, 1499);
        EXPECT_EQ(a.currencyId, CURRENCY_USD);
        EXPECT_EQ(a.bidCount, 1);
        EXPECT_EQ(a.listingKind, kAuctionKind);
        EXPECT_STREQ(a.highBidder, "stored_bidder");
        EXPECT_STREQ(a.seller, "gammaboy71");
    }
}

}  // namespace
