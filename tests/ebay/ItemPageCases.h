/*
 * Holds the table of stored item pages and the values each must yield, plus the check that
 * compares a parsed CAuctionItem against one entry. Each ItemCase names a fixture file and item
 * number, and its defaulted members give the expected value wherever a case leaves a field out.
 * ExpectItemFields compares field by field and turns the case's end-time text into a CTime through
 * the ItemPageTestEnvironment; a case without one expects the environment's initial end time for
 * its kind. It then checks the marks every good parse leaves: no missed pages, lastUpdate at the
 * environment's Now, the update request cleared and retryCount 1.
 */
#pragma once
// The stored item pages with the result and the fields each must give, shared
// by the tests that parse them from disk and those that fetch them from the
// fake eBay first.
#include <gtest/gtest.h>

#include "ItemPageTestSupport.h"
#include "core/AuctionItem.h"

namespace itempages {

// One stored page and what parsing it must give. Unset members keep the defaults below, which are
// the values expected when the page does not show that field.
struct ItemCase {
    const char* file;
    const char* itemNumber;
    int site = 0;
    int result = 0;
    const char* title = "";
    int kind = 0;
    int typeFlags = 0;
    int price = 0;
    int currency = 0;
    int buyItNow = 0;
    int bids = 0;
    // Pages that state no quantity expect 1.
    int quantity = 1;
    int more = 0;
    int sold = 0;
    const char* seller = "";
    int sellerFeedback = 0;
    int positive = 0;
    int topRated = 0;
    const char* highBidder = "";
    // Cases without a high bidder expect -1 here.
    int highBidderFeedback = -1;
    const char* location = "";
    const char* shipsTo = "";
    const char* picture = "";
    int flags = 0;  // reserve (1), immediate payment (4), PayPal (0x200)
    int watchers = -1;
    int shipping = 0;
    // The default expects 1. The ended case expects 4096 both here and in statusMark.
    int listingStatus = 1;
    int statusMark = 0;
    const char* endTime = nullptr;  // "US:Mmm-dd-yy hh:mm:ss", "UK:dd-Mmm-yy hh:mm:ss" or null (not read)
};

// Designated initializers must follow ItemCase's member order, so a new field is set in that order
// within each entry. No entry sets result, so every page is expected to return 0, and only the UK
// case uses site 1.
inline const ItemCase kItemCases[] = {
    {.file = "auction_bids_2014.html", .itemNumber = "256012345678", .title = "Nikon F3 35mm SLR Film Camera Body",
     .kind = 1, .typeFlags = 1, .price = 15250, .currency = 1, .bids = 12, .seller = "camera_world_99",
     .sellerFeedback = 4821, .positive = 9970, .topRated = 1, .location = "Portland, OR, United States",
     .shipsTo = "United States and many other countries",
     .picture = "https://i.ebayimg.com/images/g/OgAAAOSw/s-l500.jpg", .flags = 0x200, .watchers = 37,
     .shipping = 1295, .endTime = "US:Dec-20-26 18:30:00"},
    {.file = "bin_sale_2014.html", .itemNumber = "256098765432", .title = "USB-C Charger 65W GaN Fast Wall Adapter",
     .kind = 2, .typeFlags = 6, .price = 2499, .currency = 1, .buyItNow = 2499, .quantity = 10, .more = 1,
     .sold = 37, .seller = "gadget.outlet", .sellerFeedback = 15230, .positive = 9990,
     .location = "Shenzhen, China", .shipsTo = "Worldwide",
     .picture = "https://i.ebayimg.com/images/g/ChgAAOSw/s-l1600.jpg", .flags = 4, .watchers = 152},
    {.file = "auction_bin_2011.html", .itemNumber = "110123456789", .title = "Vintage Omega Seamaster Automatic 1965",
     .kind = 1, .typeFlags = 3, .price = 4500, .currency = 1, .buyItNow = 12000, .bids = 3,
     .seller = "omega_vintage_uk", .sellerFeedback = 312, .positive = 9920, .location = "London, United Kingdom",
     .shipsTo = "Worldwide", .picture = "https://i.ebayimg.com/00/s/MTAwMFg3NTA=/z/omega/$_12.JPG?set_id=8800005007",
     .flags = 1, .endTime = "US:Dec-21-26 10:00:00"},
    {.file = "ended_sold_2014.html", .itemNumber = "251234567890",
     .title = "First Edition The Hobbit 1966 Ballantine Paperback", .kind = 1, .typeFlags = 1, .price = 8700,
     .currency = 1, .bids = 14, .sold = 1, .seller = "rare.books.shop", .sellerFeedback = 2210,
     .listingStatus = 4096, .statusMark = 4096, .endTime = "US:Dec-10-26 09:12:44"},
    {.file = "out_of_stock_2019.html", .itemNumber = "133987654321",
     .title = "LEGO 42115 Technic Lamborghini Sian FKP 37", .kind = 2, .typeFlags = 2, .price = 1999,
     .currency = 1, .buyItNow = 1999, .quantity = 25, .sold = 25, .seller = "brickhaus_de",
     .picture = "https://i.ebayimg.com/images/g/lego42115/s-l500.jpg", .flags = 0x200},
    {.file = "classified_2011.html", .itemNumber = "180111222333", .title = "2004 Airstream Safari 25ft Travel Trailer",
     .kind = 6},
    {.file = "uk_auction_2014.html", .itemNumber = "264555666777", .site = 1,
     .title = "Royal Albert Old Country Roses TeaSet 21 Pieces", .kind = 1, .typeFlags = 1, .price = 2350,
     .currency = 2, .bids = 5, .seller = "teatime_treasures", .sellerFeedback = 640,
     .location = "Manchester, United Kingdom", .shipsTo = "United Kingdom", .flags = 0x200,
     .endTime = "UK:20-Dec-26 20:00:00"},
    {.file = "json_2019.html", .itemNumber = "275555444333", .title = "Apple iPhone 13 Pro 128GB Graphite Unlocked",
     .kind = 1, .typeFlags = 1, .price = 31000, .currency = 1, .bids = 21, .seller = "phone%2Dcity",
     .picture = "https://i.ebayimg.com/images/g/iphone13/s-l500.jpg", .flags = 1, .watchers = 68,
     .endTime = "US:Dec-22-26 19:45:10"},
    {.file = "classic_2008.html", .itemNumber = "110012345678", .title = "Antique Brass Ship Telescope 1890", .kind = 1,
     .typeFlags = 1, .price = 7500, .currency = 1, .bids = 1, .seller = "oldsalt_antiques", .sellerFeedback = 1503,
     .highBidder = "j***e", .highBidderFeedback = 88, .location = "Plymouth, MA, United States",
     .shipsTo = "United States",
     .picture = "https://i.ebayimg.com/00/$(KGrHqJ,!jEE5tO7w!TWBP2bWz7Nyw~~_1.JPG", .flags = 0x200, .watchers = 42,
     .endTime = "US:Dec-23-26 16:00:00"},
};

// The fields of a record parsed from the case's page.
inline void ExpectItemFields(const ItemCase& c, const CAuctionItem& a, const ItemPageTestEnvironment& env) {
    EXPECT_STREQ(a.title, c.title);
    EXPECT_EQ(a.listingKind, c.kind);
    EXPECT_EQ(a.listingType, c.typeFlags);
    EXPECT_EQ(a.currentPrice, c.price);
    EXPECT_EQ(a.currencyId, c.currency);
    EXPECT_EQ(a.buyItNowPrice, c.buyItNow);
    EXPECT_EQ(a.bidCount, c.bids);
    EXPECT_EQ(a.quantity, c.quantity);
    EXPECT_EQ(a.moreAvailable, c.more);
    EXPECT_EQ(a.quantitySold, c.sold);
    EXPECT_STREQ(a.seller, c.seller);
    EXPECT_EQ(a.sellerFeedback, c.sellerFeedback);
    EXPECT_EQ(a.sellerPositiveFeedback, c.positive);
    EXPECT_EQ(a.topRatedSeller, c.topRated);
    EXPECT_STREQ(a.highBidder, c.highBidder);
    EXPECT_EQ(a.highBidderFeedback, c.highBidderFeedback);
    EXPECT_STREQ(a.location, c.location);
    EXPECT_STREQ(a.shipsTo, c.shipsTo);
    EXPECT_STREQ(a.pictureUrl, c.picture);
    // Only these three bits are compared, so other item flags a page sets do not affect the case.
    EXPECT_EQ(a.itemFlags & (IF_RESERVE_NOT_MET | IF_IMMEDIATE_PAYMENT | IF_PAYPAL), c.flags);
    EXPECT_EQ(a.watchers, c.watchers);
    EXPECT_EQ(a.shippingCost, c.shipping);
    EXPECT_EQ(a.listingStatus, c.listingStatus);
    EXPECT_EQ(a.statusMark, c.statusMark);
    // A null endTime means the page's end time is not read and the record keeps the initial end
    // time for its kind.
    EXPECT_EQ(a.endTime, c.endTime ? env.ExpectedEndTime(c.endTime) : env.InitialEndTime(c.kind)) << c.file;
    // A good page stamps the refresh and clears the miss count.
    EXPECT_EQ(a.missingPageCount, 0);
    EXPECT_EQ(a.lastUpdate, env.Now());
    EXPECT_EQ(a.runtimeFlags & RF_UPDATE_REQUESTED, 0);
    EXPECT_EQ(a.retryCount, 1);
}

}  // namespace itempages
