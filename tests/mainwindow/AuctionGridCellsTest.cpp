// What the auction grid shows of an auction: cells, colours, tooltips, sort
// keys and the find match, on fixture auctions.
#include <gtest/gtest.h>

#include <memory>

#include "core/AuctionItem.h"
#include "core/TempHome.h"
#include "mainwindow/AuctionGridCells.h"
#include "mainwindow/GridColumns.h"

namespace {

// Builds a heap auction with only its item number and title set; every other field keeps its
// default, so each test sets just the fields its checks read.
std::unique_ptr<CAuctionItem> MakeAuction(const char* number, const char* title) {
    auto a = std::make_unique<CAuctionItem>();
    a->SetItemNumber(number);
    a->SetTitle(title);
    return a;
}

// Fills one cell at row 0 with value-initialised options unless given others, and fails the test
// when FillAuctionCell returns false for the column.
CGridItem Fill(const CAuctionItem& a, int column, const AuctionCellOptions& options = {}) {
    CGridItem cell(0, column);
    EXPECT_TRUE(FillAuctionCell(a, column, cell, options));
    return cell;
}

// One auction chosen to hit the edge cases of many columns at once: zero bids, 3 listed with 5
// sold, watchers at -1, two competing flags and a feedback percentage under 100.
TEST(AuctionGridCells, CellTable) {
    TempHome home;
    auto a = MakeAuction("123456789", "Pocket watch");
    a->bidCount = 0;
    a->quantity = 3;
    a->moreAvailable = 1;
    a->quantitySold = 5;
    a->watchers = -1;
    a->SetNotes("my notes");
    a->itemFlags = IF_RESERVE_NOT_MET | IF_HIGH_BIDDER_HIDDEN;
    a->currentPrice = 1250;
    a->SetSellerPositiveFeedback(97.25);
    a->seller = "bob";
    a->sellerFeedback = 12;

    EXPECT_FALSE(Fill(*a, COL_FLAG).mask & GIF_IMAGE) << "no flag mark";
    EXPECT_TRUE(Fill(*a, COL_FLAG).text.isEmpty()) << "not even the text 0";
    EXPECT_EQ(Fill(*a, COL_HIGH_BID).image, IMG_RESERVE_NOT_MET)
        << "reserve not met wins over unknown bidder";
    a->itemFlags = IF_HIGH_BIDDER_HIDDEN;
    EXPECT_EQ(Fill(*a, COL_HIGH_BID).image, IMG_UNKNOWN_BIDDER);
    EXPECT_EQ(Fill(*a, COL_BIDS).text, "0");
    // Quantity 3 less 5 sold is -2, and a negative count leaves the cell blank instead of showing
    // a number.
    EXPECT_TRUE(Fill(*a, COL_AVAILABLE).text.isEmpty()) << "quantity less sold is negative";
    EXPECT_TRUE(Fill(*a, COL_WATCHERS).text.isEmpty());
    // With moreAvailable set, the total quantity 3 is shown with a trailing plus.
    EXPECT_EQ(Fill(*a, COL_TOTAL_QTY).text, "3+");
    EXPECT_EQ(Fill(*a, COL_BIDS).format, 2u) << "right-aligned column";

    const CGridItem description = Fill(*a, COL_DESCRIPTION);
    EXPECT_EQ(description.text, "Pocket watch");
    EXPECT_EQ(description.text2, "my notes") << "notes stand in for an empty subtitle";
    EXPECT_TRUE(description.format & GIF_WRAP);
    EXPECT_EQ(description.image, IMG_NOTES);
    a->EditExtras().subtitle = "with chain";
    EXPECT_EQ(Fill(*a, COL_DESCRIPTION).text2, "with chain");

    const CGridItem seller = Fill(*a, COL_SELLER);
    // The name and the feedback count share the first line, the percentage goes to the second, and
    // 97.25 gets the low-feedback image.
    EXPECT_EQ(seller.text, "bob (12)");
    EXPECT_EQ(seller.text2, "Feedback: 97.25");
    EXPECT_EQ(seller.image, IMG_LOW_FEEDBACK);

    // A web snipe not yet synced shows the unsynced image with the web snipe overlay on top of the
    // item number.
    a->itemFlags = IF_WEB_SNIPE | IF_WEB_SNIPE_UNSYNCED;
    a->state = STATE_PENDING_BID;
    const CGridItem number = Fill(*a, COL_ITEM_NUMBER);
    EXPECT_EQ(number.text, "123456789");
    EXPECT_EQ(number.image, IMG_UNSYNCED);
    EXPECT_EQ(number.overlay, IMG_WEB_SNIPE_OVERLAY);

    // A column index equal to kGridColumnCount lies outside the column table, so FillAuctionCell
    // must return false for it.
    CGridItem unknown(0, kGridColumnCount);
    EXPECT_FALSE(FillAuctionCell(*a, kGridColumnCount, unknown, {}));
}

// The code given to SetStatusMessage picks the framed column: 9 frames Available and 4 frames High
// Bid, and the message text becomes that column's tooltip.
TEST(AuctionGridCells, StatusMessageFramesItsColumnAndIsItsTooltip) {
    TempHome home;
    auto a = MakeAuction("123456789", "Lamp");
    a->quantity = 2;
    a->SetStatusMessage(9, "Only one left", 0);
    EXPECT_TRUE(Fill(*a, COL_AVAILABLE).state & GIS_FRAMED);
    EXPECT_FALSE(Fill(*a, COL_DESCRIPTION).state & GIS_FRAMED);
    EXPECT_EQ(AuctionCellToolTip(*a, COL_AVAILABLE, false, false), "Only one left");
    a->SetStatusMessage(4, "Outbid by the web service", 0);
    EXPECT_TRUE(Fill(*a, COL_HIGH_BID).state & GIS_FRAMED);
    EXPECT_EQ(AuctionCellToolTip(*a, COL_HIGH_BID, false, false), "Outbid by the web service");
}

// The picture cell's text is a path under /Data/ named by the item number; a number with anything
// but digits, as with the relative path here, yields empty text and no path is built.
TEST(AuctionGridCells, PicturePathOnlyForDigitNumbers) {
    TempHome home;
    auto good = MakeAuction("123456789", "x");
    good->pictureUrl = "https://i.ebayimg.com/x.jpg";
    auto bad = MakeAuction("../../etc/passwd", "x");
    bad->pictureUrl = "https://i.ebayimg.com/x.jpg";
    const CGridItem cell = Fill(*good, COL_PICTURE);
    EXPECT_TRUE(cell.mask & GIF_PICTURE);
    EXPECT_TRUE(cell.text.endsWith("/Data/123456789"));
    EXPECT_TRUE(Fill(*bad, COL_PICTURE).text.isEmpty());
}

// Each case sets state and runtime flags and checks the description cell's background from the
// colour table; without options.colors the background is not tested here.
TEST(AuctionGridCells, RowColoursByStatus) {
    AuctionStatusColors colors;
    AuctionCellOptions options;
    options.colors = &colors;
    auto a = MakeAuction("123456789", "x");
    struct Case {
        int state, runtime;
        GridColor background;
    } cases[] = {
        {STATE_HIGH_BIDDER, 0, 0x1EE145},
        {STATE_HIGH_BIDDER | STATE_BIT_DELETED, 0, 0x1EE145},  // deleted bit ignored
        {STATE_WON, 0, 0x8CFDA3},
        {STATE_HIGH_BIDDER, RF_NEW, 0xCAEEF8},  // newly added
        {77, 0, 0xFCF2F2},                      // no row: the open item's
    };
    for (const Case& c : cases) {
        a->state = c.state;
        a->runtimeFlags = c.runtime;
        const CGridItem cell = Fill(*a, COL_DESCRIPTION, options);
        EXPECT_TRUE(cell.mask & GIF_BKCOLOR);
        EXPECT_EQ(cell.bkColor, c.background) << c.state;
    }
}

// Tooltips depend on the column and, for My Bid, on whether the pointer is over the image; the
// description tip joins its lines with CRLF.
TEST(AuctionGridCells, Tooltips) {
    TempHome home;
    auto a = MakeAuction("123456789", "Chair");
    a->EditExtras().subtitle = "oak";
    struct Case {
        int column;
        bool onImage, leftmost;
        std::string tip;
    } cases[] = {
        {COL_DESCRIPTION, false, false, "Place a bid\r\nChair\r\noak"},
        {COL_ITEM_NUMBER, false, false, "Open auction page"},
        {COL_FLAG, false, false, "Flag item"},
        {COL_NOTES, false, false, "Write a note"},
        {COL_BID_GROUP, false, false, "Bid group properites"},
        {COL_BIDS, false, false, "View Bid History"},
        {COL_MY_BID, true, false, "Web bid"},
        {COL_TIME_ADDED, false, false, "Place Bid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuctionCellToolTip(*a, c.column, c.onImage, c.leftmost), c.tip) << c.column;
    // AuctionNotesText gives the subtitle when one is set and a fixed placeholder text for a null
    // auction.
    EXPECT_EQ(AuctionNotesText(a.get()), "oak");
    EXPECT_EQ(AuctionNotesText(nullptr), "Acution Notes or Subtitle");
}

// The fixture owns its auctions in owned and hands raw pointers to list, which is the order
// SortAuctions rearranges.
class SortFixture : public ::testing::Test {
protected:
    // Every auction gets the same item number, so only the field under test separates them.
    CAuctionItem* Add(const char* title, int price, int currency, int feedback = 0) {
        owned.push_back(MakeAuction("100000000", title));
        CAuctionItem* a = owned.back().get();
        a->currentPrice = price;
        a->currencyId = currency;
        a->sellerFeedback = feedback;
        list.push_back(a);
        return a;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (CAuctionItem* a : list) out.push_back(a->title.str());
        return out;
    }
    std::vector<std::unique_ptr<CAuctionItem>> owned;
    std::vector<CAuctionItem*> list;
};

// Descending by price gives 500, 300, 200, 100; with the last argument 1 the two currency-1
// auctions (100, 200) come before the currency-2 ones (300, 500); by seller feedback B and a tie
// at 3 and keep their order, then b at 7, then ab at 9.
TEST_F(SortFixture, SortKeys) {
    Add("b", 500, 2, 7);
    Add("B", 100, 1, 3);
    Add("ab", 300, 2, 9);
    Add("a", 200, 1, 3);
    SortAuctions(list, COL_DESCRIPTION, true, 0, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "a", "ab", "b"})) << "bytes, a prefix first";
    SortAuctions(list, COL_HIGH_BID, false, 0, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "ab", "a", "B"}));
    SortAuctions(list, COL_HIGH_BID, true, 0, 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "a", "ab", "b"})) << "currency blocks, each by amount";
    SortAuctions(list, COL_SELLER, true, 1, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "a", "b", "ab"}))
        << "by feedback, equal keys keep order";
    SortAuctions(list, COL_SELLER, true, 1, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "a", "b", "ab"})) << "sorting again changes nothing";
}

// SplitFindWords upper-cases and splits on single spaces, so a doubled space gives an empty word
// while trailing spaces give none; a match needs every word in one field, a part of the item
// number also matches, and empty text matches everything.
TEST(AuctionGridFind, WordsAndFields) {
    EXPECT_EQ(SplitFindWords("red  lamp  "), (std::vector<std::string>{"RED", "", "LAMP"}));
    auto a = MakeAuction("123456789", "Red table lamp");
    a->seller = "lampshop";
    struct Case {
        const char* text;
        bool match;
    } cases[] = {
        {"red lamp", true}, {"red  lamp", true},     {"LAMP", true},
        {"123456", true},   {"red lampshop", false},  // words in two different fields
        {"lampshop", true}, {"blue", false},         {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(AuctionMatchesFind(*a, SplitFindWords(c.text)), c.match) << c.text;
}

// CompareTextValues returns -1, 0 or 1, a prefix sorts first, and bytes compare as unsigned so a
// byte above 0x7F sorts after 'z'.
TEST(AuctionGridFind, CompareFunctions) {
    EXPECT_EQ(CompareTextValues("ab", "abc"), -1);
    EXPECT_EQ(CompareTextValues("\xC3\xA9", "z"), 1) << "unsigned bytes";
    EXPECT_EQ(CompareTextValues("x", "x"), 0);
    EXPECT_EQ(CompareIntValues(-5, 3), -1);
}

}  // namespace
