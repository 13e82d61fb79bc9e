// The page index finds every marker exactly where a direct search does.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PageFixtures.h"
#include "ebay/PageIndex.h"
#include "ebay/ParserText.h"

namespace {

TEST(PageIndexTest, FindsWhatADirectSearchFinds) {
    // Large enough to be indexed.
    std::string page = ReadPageFixture("item/auction_bids_2014.html");
    ASSERT_FALSE(page.empty());
    while (page.size() < 100 * 1024) page += "<div class=\"filler\"><span>text &amp; more</span></div>\n";
    page += "aaaaaaaaaaaaaaaaaaaaaa<tail-marker>";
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

// A page big enough to be indexed, of filler whose windows recur often.
std::string FillerPage(size_t size) {
    std::string page;
    while (page.size() < size) page += "<div class=\"f\"><span>text</span></div>\n";
    page.resize(size);
    return page;
}

// Only some of a page's windows are indexed: a marker must be found whatever
// its position's remainder, at the shortest length the index takes and around
// it, and from every start near it.
TEST(PageIndexTest, FindsMarkersAtEveryAlignment) {
    const size_t shortest = ebay::PageIndex::kMinIndexedMarker;
    const std::string letters = "QWERTYUIOPASDFGHJKLZ";
    for (size_t length : {shortest - 1, shortest, shortest + 1, size_t{16}}) {
        for (size_t shift = 0; shift < 2 * ebay::PageIndex::kStride; ++shift) {
            std::string page = FillerPage(40 * 1024);
            const std::string marker = letters.substr(0, length);
            const size_t at = 20 * 1024 + shift;
            page.replace(at, marker.size(), marker);
            page.replace(page.size() - marker.size() - shift, marker.size(), marker);  // near the end too
            const ebay::PageIndex index(page);
            const std::string_view view(page);
            for (size_t from : {size_t{0}, at - 1, at, at + 1, page.size() - marker.size() - shift,
                                page.size() - marker.size()})
                EXPECT_EQ(index.Find(marker, from), view.find(marker, from))
                    << "length " << length << " shift " << shift << " from " << from;
            // Present but one byte off, and windows that are everywhere.
            const std::string near = marker.substr(0, length - 1) + "!";
            EXPECT_EQ(index.Find(near, 0), std::string_view::npos) << near;
            EXPECT_EQ(index.Find("</span></div>\n<div", 0), view.find("</span></div>\n<div"));
            EXPECT_EQ(index.Find("</span></div>\n<div", at), view.find("</span></div>\n<div", at));
        }
    }
}

// A worker reads page after page, of any size, and an index may be made
// while another is alive: the memory one leaves behind never answers for
// the next page.
TEST(PageIndexTest, ASmallerOrNestedPageAfterALargerOne) {
    std::string large = FillerPage(200 * 1024);
    large.replace(150 * 1024, 13, "<only-large/>");
    std::string small = FillerPage(40 * 1024);
    small.replace(30 * 1024, 13, "<only-small/>");
    {
        const ebay::PageIndex index(large);
        EXPECT_EQ(index.Find("<only-large/>", 0), size_t{150 * 1024});
    }
    for (int round = 0; round < 2; ++round) {
        const ebay::PageIndex outer(small);
        {
            const ebay::PageIndex inner(large);
            EXPECT_EQ(inner.Find("<only-large/>", 0), size_t{150 * 1024});
            EXPECT_EQ(inner.Find("<only-small/>", 0), std::string_view::npos);
        }
        EXPECT_EQ(outer.Find("<only-small/>", 0), size_t{30 * 1024});
        EXPECT_EQ(outer.Find("<only-large/>", 0), std::string_view::npos);
        const ebay::PageIndex next(small);
        EXPECT_EQ(next.Find("<only-small/>", 0), size_t{30 * 1024});
        EXPECT_EQ(next.Find("<only-large/>", 0), std::string_view::npos);
    }
}

// Workers read pages at the same time and pass the kept memory between them.
TEST(PageIndexTest, WorkersIndexingAtOnce) {
    constexpr int kWorkers = 4;
    std::vector<std::thread> workers;
    std::vector<int> wrong(kWorkers, 0);
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([w, &wrong] {
            for (int round = 0; round < 20; ++round) {
                std::string page = FillerPage((40 + 60 * static_cast<size_t>((w + round) % 4)) * 1024);
                const std::string marker = "<worker-" + std::to_string(w) + "/>";
                const size_t at = page.size() - 1000 - static_cast<size_t>(round);
                page.replace(at, marker.size(), marker);
                const ebay::PageIndex index(page);
                if (index.Find(marker, 0) != at || index.Find(marker, at + 1) != std::string_view::npos) ++wrong[w];
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(wrong, std::vector<int>(kWorkers, 0));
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
