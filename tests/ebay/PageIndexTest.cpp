// The page index finds every marker exactly where a direct search does.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "PageFixtures.h"
#include "ebay/PageIndex.h"
#include "ebay/ParserText.h"

namespace {

TEST(PageIndexTest, FindsWhatADirectSearchFinds) {
    const std::string page = ReadPageFixture("item/auction_bids_2014.html") + "aaaaaaaaaaaaaaaaaaaaaa<tail-marker>";
    ASSERT_FALSE(page.empty());
    const ebay::PageIndex index(page);
    const std::string_view view(page);
    const char* markers[] = {
        "<!DOCTYPE html>",         // at the very start
        "<tail-marker>",           // at the very end
        "id=\"prcIsum_bidPrice\"", "class=\"si-content", "Positive feedback", "/bfl/viewbids/256012345678",
        "aaaaaaaaaaaa",            // overlapping occurrences
        "not in this page at all", "<span",  // absent; short
        "<", "",                   // shorter than a window
    };
    for (const char* m : markers) {
        for (size_t from : {size_t{0}, size_t{1}, page.size() / 2, page.size() - 13, page.size(), page.size() + 1}) {
            const size_t expected = from > page.size() ? std::string_view::npos : view.find(m, from);
            EXPECT_EQ(index.Find(m, from), expected) << m << " from " << from;
        }
    }
}

TEST(PageIndexTest, OnlyTheIndexedPageIsSearchedThroughIt) {
    const std::string page = "<div class=\"x\">one</div><div class=\"y\">two</div>";
    const std::string copy = page;
    const ebay::PageIndex index(page);
    const ebay::ScopedPageIndex scope(index);
    EXPECT_EQ(ebay::ActivePageIndex(page), &index);
    EXPECT_EQ(ebay::ActivePageIndex(copy), nullptr);
    EXPECT_EQ(ebay::ActivePageIndex(std::string_view(page).substr(1)), nullptr);
    std::string out;
    EXPECT_EQ(ebay::text::PageElement(page, out, "class=\"y\"", "</div>"), 0);
    EXPECT_EQ(out, "<div class=\"y\">two</div>");
    EXPECT_EQ(ebay::text::PageElement(page, out, "class=\"z\"", "</div>"), 205);
    EXPECT_EQ(out, "");
}

}  // namespace
