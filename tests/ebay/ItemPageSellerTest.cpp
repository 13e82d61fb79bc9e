// The descriptive readers of the item page: seller, transaction id, ships-to,
// picture, payment and reserve flags, watchers.
#include <gtest/gtest.h>

#include <string>

#include "ItemPageTestSupport.h"
#include "core/AuctionItem.h"
#include "ebay/ItemPageSeller.h"

namespace {

// The si-content block is taken even though an older mbg-nw marker comes first in the page; the
// feedback score 77 comes from that block's feedback link text.
TEST(ItemPageSellerTest, SellerBlockOfTheNewestLayoutWins) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    const std::string page =
        "<span class=\"mbg-nw\">older_marker</span>"
        "<div class=\"si-content\"><a href=\"https://myworld.ebay.com/new_seller?t=1\"><span class=\"mbg-nw\">"
        "new_seller</span></a> (<a href=\"https://feedback.ebay.com/ws/eBayISAPI.dll?ViewFeedback&amp;userid="
        "new_seller\">77</a>)</div>";
    EXPECT_EQ(ParseSellerInfo(page, a), 0);
    EXPECT_STREQ(a.seller, "new_seller");
    EXPECT_EQ(a.sellerFeedback, 77);
}

// %5F is decoded to an underscore. A myworld link gives the path segment before "?", and a userid=
// parameter is read up to the next &amp;.
TEST(ItemPageSellerTest, SellerIdForms) {
    const struct {
        const char* page;
        int result;
        const char* seller;
    } cases[] = {
        {"<span class=\"mbg-nw\">tea%5Fshop</span>", 0, "tea_shop"},
        {"<a href=\"https://myworld.ebay.com/usr_one?x=1\">usr_one</a>", 0, "usr_one"},
        {"<a href=\"https://myworld.ebay.co.uk/uk_one?x=1\"><img src=\"a.gif\"></a>", 0, "uk_one"},
        {"Seller: <a href=\"/ws/eBayISAPI.dll?ViewFeedback&amp;userid=old_one&amp;ssPageName=VIP:feedback:1\">", 0,
         "old_one"},
        {"Seller information: <a href=\"x?userid=info_one&amp;y=1\">info_one</a><img src=\"s.gif\">", 0, "info_one"},
        {"<p>no seller</p>", 205, "keep"},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // Seeded with "keep" because a failed read (205) must leave the seller as it was, unlike
        // the title reader, which clears it.
        CopyFieldText(a.seller, kLongTextSize, "keep");
        EXPECT_EQ(ParseSellerId(c.page, a), c.result) << c.page;
        EXPECT_STREQ(a.seller, c.seller) << c.page;
    }
}

// The percentage is read either before a "Positive feedback" label or from an s-gray span inside
// s-details; with neither, the result is 0.
TEST(ItemPageSellerTest, PositiveFeedbackForms) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"Positive feedback: 98.5%<span><a href=\"#\">", 98.5},
        {"<div class=\"s-details\"><span class=\"s-gray\">97.1%</span></div>", 97.1},
        {"<p>none</p>", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParsePositiveFeedback(c.text), c.value) << c.text;
    // The label form needs room after it; a marker near the start takes what is there.
    const std::string block = "<div class=\"si-fb\">96.4%&#160;Positive feedback</div>" + std::string(130, ' ');
    // Here the percent comes before the label inside si-fb, and 130 trailing spaces give the
    // reader the room it needs after the label.
    EXPECT_DOUBLE_EQ(ParsePositiveFeedback(block), 96.4);
}

// The first payment link names item 111111111111, so its transId 900 is passed over for the link
// of this record's number.
TEST(ItemPageSellerTest, TransactionIdOfAnotherItemIsSkipped) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    const std::string page =
        "<a href=\"/ws/eBayISAPI.dll?ViewPaymentStatus&amp;itemId=111111111111&amp;transId=900\">Pay</a>"
        "<a href=\"/ws/eBayISAPI.dll?ViewPaymentStatus&amp;itemid=256012345678&amp;transid=1234567\">Pay</a>";
    // Nothing is checked of the return; only the transaction id stored in the record's extras is
    // checked.
    ParseTransactionId(page, a);
    EXPECT_STREQ(a.Extras().transactionId, "1234567");
}

// Each reader both sets and clears its flag, so a page without the text drops a flag left from an
// earlier refresh.
TEST(ItemPageSellerTest, FlagsFollowTheCurrentPage) {
    ItemPageTestEnvironment env;
    CAuctionItem a = env.Auction("256012345678", 0);
    a.itemFlags = IF_PAYPAL | IF_IMMEDIATE_PAYMENT | IF_RESERVE_NOT_MET;
    const std::string plain = "<p>nothing said about payment</p>";
    ParsePayPalAccepted(plain, a);
    ParseImmediatePayment(plain, a);
    ParseReserveNotMet(plain, a);
    EXPECT_EQ(a.itemFlags, 0);

    // The reserve text still matches with a hidden <b> element between "Reserve" and "price".
    const std::string marked =
        "\"isPaypalAccepted\":true Immediate payment required for this item >Reserve <b class=\"g-hdn\">price</b> "
        "not met<";
    ParsePayPalAccepted(marked, a);
    ParseImmediatePayment(marked, a);
    ParseReserveNotMet(marked, a);
    EXPECT_EQ(a.itemFlags, IF_PAYPAL | IF_IMMEDIATE_PAYMENT | IF_RESERVE_NOT_MET);
}

// Sources in order: watchcount, then a BasicStyle span of five digits (00042 gives 42, while a
// bare 42 is not read), then a why2buy head followed by "watchers". A watchcount span that is not
// a number keeps the old 5 and stops the later sources.
TEST(ItemPageSellerTest, Watchers) {
    const struct {
        const char* page;
        int watchers;
    } cases[] = {
        {"<span class=\"vi-buybox-watchcount\">12</span>", 12},
        {"<span class=\"vi-buybox-watchcount\">many</span><span class=\"BasicStyle\">00042</span>", 5},
        {"<span class=\"BasicStyle\">00042</span>", 42},
        {"<span class=\"BasicStyle\">42</span>", 5},
        {"<div id=\"why2buy\"><div class=\"w2b-brdr\"><span class=\"w2b-head\">9</span> watchers</div></div>", 9},
        {"<div id=\"why2buy\"><div class=\"w2b-brdr\"><span class=\"w2b-head\">9</span> sold</div></div>", 5},
        {"<div id=\"why2buy\"><div class=\"w2b-brdr\"><span class=\"w2b-head\">9</span> watchers</div>"
         "<div class=\"w2b-brdr\"><span class=\"w2b-head\">31</span> sold</div></div>",
         9},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        // Seeded with 5 so that a case not read shows as unchanged.
        a.watchers = 5;
        ParseWatchers(c.page, a);
        EXPECT_EQ(a.watchers, c.watchers) << c.page;
    }
}

// Sources in order: a titlePurchase cell, "Shipping to:", the sh-DlvryDtl "Post to:" text past an
// empty span, then vi-shp-pdg-rt. Tabs and line ends are trimmed, and a failure returns 205 and
// keeps the old text.
TEST(ItemPageSellerTest, ShipsToSourcesInOrder) {
    const struct {
        const char* page;
        int result;
        const char* shipsTo;
    } cases[] = {
        {"<td class=\"titlePurchase\">Ships to:</td><td>\tUnited States\r\n</td>", 0, "United States"},
        {"<div>Shipping to: Europe</div>", 0, "Europe"},
        {"<div class=\"sh-DlvryDtl\">Post to: <span></span>United Kingdom</div>", 0, "United Kingdom"},
        {"<div class=\"vi-shp-pdg-rt\">Worldwide</div>", 0, "Worldwide"},
        {"<p>nowhere</p>", 205, "keep"},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        CopyFieldText(a.shipsTo, kLongTextSize, "keep");
        EXPECT_EQ(ParseShipsTo(c.page, a), c.result) << c.page;
        EXPECT_STREQ(a.shipsTo, c.shipsTo) << c.page;
    }
}

// An ic-m image wins over og:image. &amp; in the address is decoded to &, the script variable is
// read between single quotes, and no picture keeps the old address.
TEST(ItemPageSellerTest, PictureSourcesInOrder) {
    const struct {
        const char* page;
        const char* picture;
    } cases[] = {
        {"<div class=\"ic-m\"><img src=\"https://i.ebayimg.com/a.jpg\"></div><meta property=\"og:image\" "
         "content=\"https://i.ebayimg.com/b.jpg\">",
         "https://i.ebayimg.com/a.jpg"},
        {"<meta property=\"og:image\" content=\"https://i.ebayimg.com/b.jpg?x=1&amp;y=2\">",
         "https://i.ebayimg.com/b.jpg?x=1&y=2"},
        {"var selfHostedIMAGEURL = 'https://i.ebayimg.com/c.jpg';var x", "https://i.ebayimg.com/c.jpg"},
        {"<div class=\"ItemPreviewBox_img\"><img src=\"https://i.ebayimg.com/d.jpg\"></div>",
         "https://i.ebayimg.com/d.jpg"},
        {"\"imgData\":{\"src\":\"https://i.ebayimg.com/e.jpg\",\"alt\":1}", "https://i.ebayimg.com/e.jpg"},
        {"<p>no picture</p>", "keep"},
    };
    ItemPageTestEnvironment env;
    for (const auto& c : cases) {
        CAuctionItem a = env.Auction("256012345678", 0);
        CopyFieldText(a.pictureUrl, kLongTextSize, "keep");
        ParsePictureAddress(c.page, a);
        EXPECT_STREQ(a.pictureUrl, c.picture) << c.page;
    }
}

}  // namespace
