// Search and seller result pages, the paging rules and the page loop, the My
// eBay list pages, the import filter and the run texts.
#include <gtest/gtest.h>

#include <map>

#include "core/Sites.h"
#include "ebay/ImportFilter.h"
#include "ebay/ImportSearchParser.h"
#include "ebay/MyEbayPages.h"

namespace {

// A result page in the current layout: one link block per item.
std::string Layout2Item(const std::string& number, const std::string& title) {
    // The title appears both in the address path and after a "New listing" highlight span, so the
    // tests can check that the span text stays out of the label and that the number comes from the
    // last path part.
    return "<li><a class=\"s-item__link\" href=\"https://www.ebay.com/itm/" + title + "/" + number +
           "?hash=item1\"><h3 class=\"s-item__title\"><span class=\"LIGHT_HIGHLIGHT\">New listing</span>" +
           title +
           "</h3></a><div class=\"s-item__details\"><span class=\"s-item__price\">$1</span></div></li>\n";
}

// The price is built from the first two digits of the number, so "123456789012" prices at
// "$12.00". An empty bids text leaves out the bids element altogether.
std::string Layout5Item(const std::string& number, const std::string& title, const std::string& bids) {
    std::string block = "<div class=\"s-item__info clearfix\"><a href=\"https://www.ebay.com/itm/" + number +
                        "?_trksid=p1\" class=\"x\"><h3 class=\"s-item__title\">" + title +
                        "</h3></a><div class=\"s-item__details\"><div class=\"s-item__price\">$" +
                        number.substr(0, 2) + ".00</div>";
    if (!bids.empty())
        block += "<div class=\"s-item__bids\">" + bids + "</div>";
    return block + "</div></div>\n";
}

// Item numbers in list order, so a whole list can be compared in one expectation.
std::vector<std::string> Numbers(const ImportItemList& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.emplace_back(item->itemNumber);
    return out;
}

// bids of -1 marks an entry the filter treats as fixed price, as the filter test's "fixed price"
// entry shows.
std::unique_ptr<CImportItem> Item(const char* number, int bids = 3, const char* title = "t") {
    auto item = std::make_unique<CImportItem>();
    item->SetItemNumber(number);
    item->bidCount = bids;
    item->label = title;
    return item;
}

}  // namespace

// Each case gives a pager form, the page's own address, the expected return, the next address and
// the page counters. Every case that yields a next address returns 1, and those without one return
// 0.
TEST(FindNextPageTest, EveryPagerFormGivesTheNextAddress) {
    struct Case {
        const char* name;
        std::string page;
        std::string address;
        int result;
        std::string next;
        int current;
        int total;
    };
    const std::string search = "https://www.ebay.com/sch/i.html?_nkw=lens&_sop=12";
    // In the page-text cases "Page 3 of 7" makes the next page 4, either by rewriting an existing
    // _pgn or by appending one in the address's own form (&_pgn=4, or QQ_pgnZ4). With no pager,
    // the first-item offset case steps frtsZ100 to frtsZ150. In the redirect case the relative
    // link resolves against the 302 Location, so the host becomes the co.uk one.
    const std::vector<Case> cases = {
        {"pagination link",
         "<a class=\"pagination__next\" href=\"https://www.ebay.com/sch/i.html?_pgn=2\">Next</a>", search, 1,
         "https://www.ebay.com/sch/i.html?_pgn=2", 0, 0},
        {"paging cell",
         "<div id=\"paging\"><table><td>Page <b>3</b> of 7</td></table><span class=\"next\">"
         "<a href=\"/sch/i.html?_pgn=4\">Next</a></span></div>",
         search, 1, "https://www.ebay.com/sch/i.html?_pgn=4", 3, 7},
        {"paging cell on the last page",
         "<div id=\"paging\"><table><td>Page <b>1,207</b> of 1,207</td></table></div>", search, 0, "", 1207,
         1207},
        {"redirected page resolves against its Location",
         "HTTP/1.1 302 Found\r\nLocation: https://www.ebay.co.uk/sch/m.html\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"
         "<div id=\"paging\"><table><td>Page <b>1</b> of 2</td></table><span class=\"next\">"
         "<a href=\"/sch/m.html?_pgn=2\">Next</a></span></div>",
         search, 1, "https://www.ebay.co.uk/sch/m.html?_pgn=2", 1, 2},
        {"pgn cells",
         "<td class=\"pgn-td-l\"><span><b>2</b> of 5</span></td><td class=\"pgn-td-c\">"
         "<span class=\"pgn-n\"><a href=\"https://www.ebay.com/p3\">3</a></span></td>",
         search, 1, "https://www.ebay.com/p3", 2, 5},
        {"page text rewrites _pgn", "<div class=\"page\">Page <b>3</b> of <span>7</span></div>",
         search + "&_pgn=3", 1, search + "&_pgn=4", 3, 7},
        {"page text appends _pgn", "<div class=\"page\">Page <b>3</b> of <span>7</span></div>", search, 1,
         search + "&_pgn=4", 3, 7},
        {"page text appends the QQ form", "<div class=\"page\">Page 3 of 7</div>",
         "https://www.ebay.com/sch/i.htmlQQ_nkwZlensQQ_sopZ12", 1,
         "https://www.ebay.com/sch/i.htmlQQ_nkwZlensQQ_sopZ12QQ_pgnZ4", 3, 7},
        {"first-item offset", "<html>no pager</html>", "https://www.ebay.com/sch/lensQfrtsZ100QQx", 1,
         "https://www.ebay.com/sch/lensQfrtsZ150QQx", 0, 0},
        {"older next link", "<a class=\"gspr next\" href=\"https://www.ebay.com/n2\">&gt;</a>", search, 1,
         "https://www.ebay.com/n2", 0, 0},
        {"no pager at all", "<html><body>12 results</body></html>", search, 0, "", 0, 0},
    };
    CImportSearchParser parser;
    for (const Case& c : cases) {
        // next starts as "stale", so the cases that expect an empty address prove that
        // FindNextPage clears it rather than leaving it alone.
        std::string next = "stale";
        int current = 0, total = 0;
        // The counters come from "Page X of Y" texts with the separators dropped, so "1,207 of
        // 1,207" gives 1207 and 1207 and a return of 0 on the last page. Forms without such text
        // leave both counters at 0.
        EXPECT_EQ(c.result, parser.FindNextPage(c.page, c.address, next, current, total)) << c.name;
        EXPECT_EQ(c.next, next) << c.name;
        EXPECT_EQ(c.current, current) << c.name;
        EXPECT_EQ(c.total, total) << c.name;
    }
}

TEST(ResolvePageAddressTest, RelativeLinksJoinThePageAndOtherSchemesAreRefused) {
    const std::string base = "https://www.ebay.com/sch/i.html?_nkw=a";
    // A link that is only a query keeps the base's path and replaces its query.
    EXPECT_EQ("https://www.ebay.com/sch/i.html?_pgn=2", ResolvePageAddress(base, "?_pgn=2"));
    // &amp; is decoded to &, and a leading slash keeps only the base's scheme and host.
    EXPECT_EQ("https://www.ebay.com/x?a=1&b=2", ResolvePageAddress(base, "/x?a=1&amp;b=2"));
    // A bare name replaces the last path part of the base.
    EXPECT_EQ("https://www.ebay.com/sch/m.html", ResolvePageAddress(base, "m.html"));
    // A link starting with // takes the base's scheme and its own host.
    EXPECT_EQ("https://evil.example/x", ResolvePageAddress(base, "//evil.example/x"));
    // A javascript: link yields an empty address.
    EXPECT_EQ("", ResolvePageAddress(base, "javascript:alert(1)"));
}

TEST(SearchPageTest, CurrentLayoutDropsTheItemsAfterRelatedItems) {
    std::string page = "<html><ul>" + Layout2Item("123456789012", "Canon lens") +
                       Layout2Item("223456789012", "Nikon lens") + "<h2>More items related to lens</h2>" +
                       Layout2Item("323456789012", "Related") + "</ul></html>";
    CImportSearchParser parser;
    CImportItems job;
    ImportItemList list;
    // Only the two items before the "More items related" heading count, and the "New listing" span
    // is kept out of the label.
    EXPECT_EQ(2, parser.ParsePage(page, list, job));
    EXPECT_EQ((std::vector<std::string>{"123456789012", "223456789012"}), Numbers(list));
    EXPECT_EQ("Canon lens", list[0]->label);
    // The item block has no bid text, so bidCount is -1.
    EXPECT_EQ(-1, list[0]->bidCount);
}

TEST(SearchPageTest, InfoLayoutReadsBidsAndPricesUpToTheStatedCount) {
    std::string page = "<div class=\"srp-controls__count\"><h1>2 results</h1></div>" +
                       Layout5Item("123456789012", "Lens", "3 bids") +
                       Layout5Item("223456789012", "Body", "") +
                       Layout5Item("323456789012", "Beyond the count", "1 bids");
    CImportSearchParser parser;
    CImportItems job;
    ImportItemList list;
    // The "2 results" header caps the read at two, so the third block is left out even though it
    // is well formed.
    ASSERT_EQ(2, parser.ParsePage(page, list, job));
    EXPECT_EQ("Lens", list[0]->label);
    // "3 bids" gives 3, while the second block has no bids element and gets -1.
    EXPECT_EQ(3, list[0]->bidCount);
    EXPECT_EQ("$12.00", list[0]->price);
    EXPECT_EQ(-1, list[1]->bidCount);

    // The same entries as the browser serialises its document.
    ImportItemList serialised;
    // The tag names here are lower case, as a browser writes the document back, and they are
    // matched just like the mixed-case actionParam form.
    EXPECT_EQ(
        1, ParseMyEbayContainerItems("<body><container><entry><actionparam><url>https://www.ebay.com/itm/"
                                     "323456789012</url><label>X</label></actionparam></entry></container>",
                                     serialised));
}

TEST(SearchPageTest, ListingIdLayoutValidatesTheNumber) {
    std::string page =
        "<ul><li listingId=\"123456789012\" class=\"sresult\"><h3><a class=\"vip\" href=\"#\"><span "
        "class=\"newly\">New listing</span>Tripod</a></h3><ul><li class=\"lvprice prc\"><b>$5.00</b></li>"
        "<li class=\"lvformat\"><b>4</b> bids</li></ul></li>"
        "<li listingId=\"12; DROP\" class=\"sresult\"><a class=\"vip\">Bad</a></li>"
        "<li listingId=\"223456789012\" class=\"sresult\"><a class=\"vip\">Flash</a><ul><li "
        "class=\"lvformat\">"
        "Buy It Now</li></ul></li></ul>";
    CImportSearchParser parser;
    CImportItems job;
    ImportItemList list;
    // The listingId "12; DROP" is not all digits, so that entry is skipped and only two are
    // returned.
    ASSERT_EQ(2, parser.ParsePage(page, list, job));
    EXPECT_EQ("Tripod", list[0]->label);
    EXPECT_EQ(4, list[0]->bidCount);
    EXPECT_EQ("$5.00", list[0]->price);
    EXPECT_EQ("223456789012", std::string(list[1]->itemNumber));
    // A format cell reading Buy It Now sets buyItNow and gives no bid count.
    EXPECT_EQ(1, list[1]->buyItNow);
}

TEST(SearchPageTest, ClassicRowsReadThroughTwoUnreadableRowsAndStopAtThree) {
    // Each row is padded with 48 spaces after its closing tag.
    auto row = [](const std::string& number) {
        return "<tr class=\"single\"><td><a href=\"https://cgi.ebay.com/wsQQitemZ" + number +
               "\">x</a></td><td class=\"ebcBid\">-</td><td class=\"ebcPr\">$1.00</td></tr>" +
               std::string(48, ' ');
    };
    const std::string junk = "<tr class=\"single\"><td>advert</td></tr>" + std::string(48, ' ');
    // The order is item, two junk rows, item, three junk rows, item. Two unreadable rows are read
    // through, but the third in a row ends the read, so the last item is never reached.
    std::string page = "<table>" + row("123456789012") + junk + junk + row("223456789012") + junk + junk +
                       junk + row("323456789012") + "</table>";
    CImportSearchParser parser;
    CImportItems job;
    ImportItemList list;
    ASSERT_EQ(2, parser.ParsePage(page, list, job));
    EXPECT_EQ((std::vector<std::string>{"123456789012", "223456789012"}), Numbers(list));
    // A bid cell of "-" reads as 0 bids, not the -1 of fixed-price entries.
    EXPECT_EQ(0, list[0]->bidCount);
    EXPECT_EQ("$1.00", list[0]->price);

    // Title cells name the rows directly.
    std::string titled =
        "<html><head><title>Results</title></head><body><table class=\"results\"><tr><td class=\"ebcTtl\"><a "
        "href=\"https://cgi.ebay.com/wsQQitemZ423456789012\">"
        "Old <b>camera</b></a></td><td class=\"ebcBid\">4</td></tr></table>";
    // The list from the first page is passed in again. list[0] being the new row shows that
    // ParsePage does not keep the earlier two ahead of it.
    ASSERT_EQ(1, parser.ParsePage(titled, list, job));
    // Markup inside the title cell is stripped, so "Old <b>camera</b>" gives "Old camera".
    EXPECT_EQ("Old camera", list[0]->label);
    EXPECT_EQ(4, list[0]->bidCount);
}

TEST(SearchPageTest, EmptyResultMarkersAndUnknownPagesYieldNothing) {
    CImportSearchParser parser;
    ImportItemList list;
    CImportItems manual;
    std::string none = "<h3 class=\"srp-save-null-search__heading\">No exact matches found</h3>" +
                       Layout2Item("123456789012", "Suggested");
    // The no-matches heading ends the read even though a suggested item follows it.
    EXPECT_EQ(0, parser.ParsePage(none, list, manual));
    std::string zero =
        "<div class=\"msg\">We found >0 results</div>" + Layout2Item("123456789012", "Suggested");
    // The ">0 results" message still lets a manual run take the suggested item.
    EXPECT_EQ(1, parser.ParsePage(zero, list, manual));
    CImportItems scheduled;
    scheduled.sheduled = 1;
    // With sheduled set, the same page gives nothing.
    EXPECT_EQ(0, parser.ParsePage(zero, list, scheduled));
    std::string unknown = "<html><body><div class=\"whatever\">nothing we know" + std::string(5000, 'x');
    // A long page in no known layout gives 0.
    EXPECT_EQ(0, parser.ParsePage(unknown, list, manual));
    std::string truncated =
        "<html>" + Layout2Item("123456789012", "Whole") + "<li><a class=\"s-item__link\" href=";
    // The block cut off inside its link is not counted, but the whole item before it is.
    EXPECT_EQ(1, parser.ParsePage(truncated, list, manual));
}

TEST(MyEbayPagesTest, ContainerBlocksGiveEachItemOnce) {
    const std::string page =
        "<r><actionParam><url>https://www.ebay.com/itm/123456789012</url><label>Lens</label></actionParam>"
        "<actionParam><url>https://www.ebay.com/itm/123456789012</url><label>Lens again</label></actionParam>"
        "<actionParam><url>https://www.ebay.com/sch/i.html?_nkw=123456789012</url><label>Search</label>"
        "</actionParam><actionParam><url>https://www.ebay.co.uk/itm/223456789012</url></actionParam>"
        "<actionParam><label>No address</label></actionParam></r>";
    ImportItemList list;
    // Five blocks give two items. The repeated number is kept once with its first label, a search
    // address with a number in its query is not taken as an item, another site's itm address is
    // accepted, and a block without a url is skipped.
    EXPECT_EQ(2, ParseMyEbayContainerItems(page, list));
    EXPECT_EQ((std::vector<std::string>{"123456789012", "223456789012"}), Numbers(list));
    EXPECT_EQ("Lens", list[0]->label);
    // A block without a label gives an empty label and bidCount -1.
    EXPECT_EQ("", list[1]->label);
    EXPECT_EQ(-1, list[1]->bidCount);
}

TEST(MyEbayPagesTest, ThousandsOfBlocksAreReadOnceEach) {
    std::string page = "<container>";
    // i % 5000 makes the last 1000 blocks repeats of the first 1000, and the unfinished final
    // block is not counted.
    for (int i = 0; i < 6000; ++i)
        page += "<actionParam><url>https://www.ebay.com/itm/" + std::to_string(400000000000LL + i % 5000) +
                "</url><label>x</label></actionParam>";
    page += "<actionParam><url>https://www.ebay.com/itm/499999999999";  // cut off
    ImportItemList list;
    EXPECT_EQ(5000, ParseMyEbayContainerItems(page, list));
    CImportItems job;
    job.limit = 100;
    // With limit 100 the filter takes exactly 100 and returns false once the limit is reached.
    EXPECT_FALSE(FilterImportedItems(IMPORT_WATCH, list, job, nullptr));
    EXPECT_EQ(100u, job.items.size());
}

TEST(MyEbayPagesTest, JsonReadersByType) {
    const std::string entries =
        "\"title\":\"All (2)\",\"entryId\":123456789012,\"label\":\"Lens\",\"itemId\":1,"
        "\"entryId\":9x9,\"label\":\"Bad\",\"itemId\":2";
    ImportItemList list;
    int total = 0;
    // The second entry has entryId 9x9, which is not a number, so only the first is read. "All
    // (2)" fills total with 2.
    EXPECT_EQ(1, ParseMyEbayJsonItems(IMPORT_BIDS, entries, list, &total));
    EXPECT_EQ(2, total);
    EXPECT_EQ("Lens", list[0]->label);

    list.clear();
    const std::string cards =
        "\"MyebayActivityItemCard\",\"listingId\":\"223456789012\",\"title\":[{\"text\":"
        "\"Tripod\"}],\"action\":{}";
    // Watch cards take the number from listingId and the label from the first title text.
    EXPECT_EQ(1, ParseMyEbayJsonItems(IMPORT_WATCH, cards, list, nullptr));
    EXPECT_EQ("Tripod", list[0]->label);

    list.clear();
    const std::string searches =
        "\"keyword\":\"a\",\"searchTitle\":\"Lenses\",\"searchUrl\":\"https:\\u002F\\u002Fwww.ebay."
        "com\\u002Fsch\","
        "\"rowActions\":1,\"keyword\":\"b\",\"searchTitle\":\"lenses\",\"searchUrl\":\"x\",\"rowActions\":2";
    EXPECT_EQ(2, ParseMyEbayJsonItems(IMPORT_SAVED_SEARCHES, searches, list, nullptr));
    EXPECT_EQ("https://www.ebay.com/sch", list[0]->secondText);
    EXPECT_EQ(IMPORT_KIND_SAVED_SEARCH, list[0]->kind);
    // The filter then keeps the first of the two titles.
    CImportItems job;
    // The two search titles differ only in case, so the second counts as a duplicate.
    EXPECT_TRUE(FilterImportedItems(IMPORT_SAVED_SEARCHES, list, job, nullptr));
    EXPECT_EQ(1u, job.items.size());
    EXPECT_EQ(1, job.dublicateAuctions);

    list.clear();
    // The entry form used for the bids list gives nothing when read as the sold list.
    EXPECT_EQ(0, ParseMyEbayJsonItems(IMPORT_SOLD, entries, list, &total));
}

TEST(ImportFilterTest, RepeatsOldFixedPriceUnsoldAndLimit) {
    std::map<std::string, int> loaded = {{"100000000001", 0},
                                         {"100000000002", 1}};  // 1 = in the deleted list
    // isNew answers from the loaded map. Unknown numbers are new; known ones are not, and those
    // marked 1 also add to the deleted count.
    IsNewItemNumberFn isNew = [&](const char* number, int* deleted) {
        auto it = loaded.find(number);
        if (it == loaded.end())
            return true;
        if (it->second && deleted)
            ++*deleted;
        return false;
    };
    CImportItems job;
    job.importNoFixed = 1;
    job.items.push_back(Item("100000000009"));
    ImportItemList page;
    page.push_back(Item("100000000009"));      // taken before
    page.push_back(Item("100000000001"));      // in the list
    page.push_back(Item("100000000002"));      // deleted
    page.push_back(Item("100000000003", -1));  // fixed price
    page.push_back(Item("100000000004"));
    // Trace: 009 is already in job.items (duplicate); 001 and 002 are loaded (oldLoaded 2, and 002
    // is also counted as deleted); 003 has bids -1 with importNoFixed set (fixed). That leaves
    // only 004, added after the existing 009.
    EXPECT_TRUE(FilterImportedItems(IMPORT_SEARCH, page, job, isNew));
    EXPECT_EQ(1, job.dublicateAuctions);
    EXPECT_EQ(2, job.oldLoadedAuctions);
    EXPECT_EQ(1, job.deletedCount);
    EXPECT_EQ(1, job.fixedAuctions);
    EXPECT_EQ((std::vector<std::string>{"100000000009", "100000000004"}), Numbers(job.items));
    // page ends empty whether its entries were taken or rejected.
    EXPECT_TRUE(page.empty());

    CImportItems unsold;
    page.push_back(Item("100000000001"));
    // For the unsold list, a number already loaded is still taken.
    FilterImportedItems(IMPORT_UNSOLD, page, unsold, isNew);
    EXPECT_EQ(1u, unsold.items.size());

    CImportItems limited;
    limited.limit = 5;
    for (int i = 0; i < 12; ++i)
        page.push_back(Item(("20000000000" + std::to_string(i % 10) + std::to_string(i / 10)).c_str()));
    // The run stops at five and returns false, and page is still emptied.
    EXPECT_FALSE(FilterImportedItems(IMPORT_SEARCH, page, limited, isNew));
    EXPECT_EQ(5u, limited.items.size());
    EXPECT_TRUE(page.empty());
}

TEST(ImportTextsTest, FailureTextsKeepPercentSigns) {
    // The address's % is doubled to %%, and code 205 leaves the parentheses empty.
    EXPECT_EQ("Import failed ()\r\nhttps://www.ebay.com/sch/i.html?_nkw=a%%20b\r\n",
              FormatImportFailure(205, false, "", "https://www.ebay.com/sch/i.html?_nkw=a%20b"));
    EXPECT_EQ("Import failed (eBay CAPTCHA security measure)\r\nx\r\n",
              FormatImportFailure(260, false, "", "x"));
    // For a sign-in failure the user name goes in the heading, and the second line is a reason
    // text instead of the address.
    EXPECT_EQ("Sign in for user bob failed\r\nsignin canceled\r\n",
              FormatImportFailure(294, true, "bob", "x"));
    EXPECT_EQ("Sign in failed\r\n\r\n", FormatImportFailure(208, true, "", "x"));
    // Only the start of the text is checked for this code.
    EXPECT_EQ(0u, FormatImportFailure(7006, false, "", "x").find("Import failed (Comunication error "));
}

TEST(ImportTextsTest, ReportListsSettingsCountersAndLogButNeverThePassword) {
    CImportItems job;
    job.name = "Cameras";
    job.type = 3;
    job.timeHour = 2;
    job.url = "seller%1";
    job.groupId = 4;
    job.groupName = "G";
    job.user = "bob";
    job.pass = "secret";
    job.limit = 10;
    job.found = 7;
    job.items.push_back(Item("123456789012"));
    job.oldLoadedAuctions = 2;
    job.sheduled = 1;
    job.allPage = 3;
    job.lastPage = 3;
    std::string log = "https://www.ebay.com/sch/x\r\n";
    job.log = &log;
    // Keys come out in a fixed order, with defaults shown for unset fields. ToImport is the item
    // count (1), and the log text comes last. Pass shows 6, the length of "secret", never the text
    // itself.
    EXPECT_EQ(
        "QV import:\r\nName=Cameras\r\nFavorite=\r\nType=3\r\nTimeHour=2\r\nTimeMin=0\r\nImportOnStart=0\r\n"
        "NoFixedPrice=0\r\nAlertOnNewItems=0\r\nBlockSeller=1\r\nUrl=seller%1\r\nGroupID=4\r\nGroupName=G\r\n"
        "Login=0\r\nUser=bob\r\nPass=6\r\nLimit=10\r\nFound=7\r\nToImport=1\r\nFixedAuctions=0\r\n"
        "OldLoadedAuctions=2\r\nDublicateAuctions=0\r\nAddedAuctions=0\r\nMessage=0\r\nSheduled=1\r\n"
        "CurrentPageOnly=0\r\nAllPage=3\r\nLastPage=3\r\nhttps://www.ebay.com/sch/x\r\n",
        FormatImportReport(job));
}

// ---- the page loop over injected pages ----

namespace {

// Serves pages from a map by exact address, recording each address asked for and whether an
// account came with the request.
struct FakePages {
    std::map<std::string, std::string> pages;
    std::vector<std::string> fetched;
    std::vector<bool> withAccount;
    ImportPageServices Services(CUsers* account) {
        ImportPageServices s;
        // One lambda serves both fetch routes. An unknown address returns 7022, and a known one
        // gets a minimal HTTP 200 header ahead of its body.
        auto serve = [this](ImportPageRequest& r) {
            fetched.push_back(r.address);
            withAccount.push_back(r.account != nullptr);
            auto it = pages.find(r.address);
            if (it == pages.end())
                return 7022;
            r.page = "HTTP/1.1 200 OK\r\n\r\n" + it->second;
            return 0;
        };
        s.getImportData = serve;
        s.fetchPage = serve;
        s.isNewItemNumber = [](const char*, int*) { return true; };
        s.account = account;
        s.isEbayAddress = [](const std::string& a) {
            return a.rfind("https://www.ebay.com/", 0) == 0 || a.rfind("http://www.ebay.com/", 0) == 0;
        };
        return s;
    }
};

// Builds a result page of current-layout items, with a next link only when next is non-empty.
std::string Page(std::initializer_list<const char*> numbers, const std::string& next) {
    std::string page = "<ul>";
    for (const char* n : numbers) page += Layout2Item(n, "T");
    if (!next.empty())
        page += "<a class=\"pagination__next\" href=\"" + next + "\">Next</a>";
    return page + "</ul>";
}

}  // namespace

TEST(ImportPageLoopTest, FollowsNextLinksUntilTheyStopAndHonoursTheLimitRules) {
    const std::string p1 = "https://www.ebay.com/sch/s/m.html";
    FakePages site;
    // The first next link is relative and resolves to p1 + "?_pgn=2", the second is absolute, and
    // the third page has none. The run therefore ends after three fetches.
    site.pages[p1] = Page({"100000000001", "100000000002"}, "/sch/s/m.html?_pgn=2");
    site.pages[p1 + "?_pgn=2"] = Page({"100000000003"}, p1 + "?_pgn=3");
    site.pages[p1 + "?_pgn=3"] = Page({"100000000004"}, "");
    CUsers account;
    CImportSearchParser parser;
    CImportItems job;
    job.url = p1;
    job.limit = 100;
    std::string log;
    job.log = &log;
    EXPECT_EQ(1, parser.LoadPages(job, true, site.Services(&account)));
    EXPECT_EQ((std::vector<std::string>{"100000000001", "100000000002", "100000000003", "100000000004"}),
              Numbers(job.items));
    EXPECT_EQ(3u, site.fetched.size());
    EXPECT_EQ(3, job.lastPage);
    EXPECT_EQ(4, job.found);
    // All three pages are https, so each request carries the account.
    EXPECT_EQ(std::vector<bool>(3, true), site.withAccount);

    // Limit 0 reads only the first page.
    CImportItems once;
    once.url = p1;
    site.fetched.clear();
    EXPECT_EQ(1, parser.LoadPages(once, true, site.Services(&account)));
    // once leaves limit unset, and that reads just the first page.
    EXPECT_EQ(1u, site.fetched.size());
    EXPECT_EQ(2u, once.items.size());
}

TEST(ImportPageLoopTest, SelfPointingPagerRepeatsAndForeignPagersEndTheRunWithItsItems) {
    const std::string p1 = "https://www.ebay.com/sch/i.html?_nkw=a";
    FakePages site;
    // The page's next link is its own address.
    site.pages[p1] = Page({"100000000001"}, p1);
    CImportSearchParser parser;
    CImportItems job;
    job.url = p1;
    job.limit = 50;
    EXPECT_EQ(1, parser.LoadPages(job, true, site.Services(nullptr)));
    EXPECT_EQ(2u, site.fetched.size());  // the second reading is all repeats
    EXPECT_EQ(1u, job.items.size());

    site.pages[p1] = Page({"100000000001"}, "https://evil.example/sch?_pgn=2");
    site.fetched.clear();
    CImportItems foreign;
    foreign.url = p1;
    foreign.limit = 50;
    std::string log;
    foreign.log = &log;
    // A next link off eBay is refused without a fetch. The run still returns 1, keeps the item and
    // notes the refusal in the log.
    EXPECT_EQ(1, parser.LoadPages(foreign, true, site.Services(nullptr)));
    EXPECT_EQ(1u, site.fetched.size());
    EXPECT_NE(std::string::npos, log.find("Import failed (Comunication error address refused")) << log;

    // A start address off eBay is never fetched.
    CImportItems offsite;
    offsite.url = "https://evil.example/sch";
    site.fetched.clear();
    EXPECT_EQ(0, parser.LoadPages(offsite, true, site.Services(nullptr)));
    EXPECT_TRUE(site.fetched.empty());

    // Plain http pages are read without the account's cookies.
    CUsers account;
    site.pages["http://www.ebay.com/sch/x"] = Page({"100000000005"}, "");
    CImportItems plain;
    plain.url = "http://www.ebay.com/sch/x";
    site.withAccount.clear();
    EXPECT_EQ(1, parser.LoadPages(plain, true, site.Services(&account)));
    EXPECT_EQ(std::vector<bool>{false}, site.withAccount);
}

TEST(ImportPageLoopTest, FailedFirstPageAndCancelKeepWhatWasTaken) {
    const std::string p1 = "https://www.ebay.com/sch/i.html?_nkw=b";
    FakePages site;
    CImportSearchParser parser;
    CImportItems job;
    job.url = p1;
    std::string log;
    job.log = &log;
    // No page is in the map, so the first fetch returns 7022 and the run returns 0 with the
    // failure in the log.
    EXPECT_EQ(0, parser.LoadPages(job, true, site.Services(nullptr)));
    EXPECT_NE(std::string::npos, log.find("Import failed (Comunication error")) << log;

    struct Cancel : ImportProgress {
        bool Cancelled() override { return true; }
    } cancel;
    site.pages[p1] = Page({"100000000001"}, "");
    CImportItems cancelled;
    cancelled.url = p1;
    cancelled.progress = &cancel;
    // A progress object that reports cancelled makes the run return -1.
    EXPECT_EQ(-1, parser.LoadPages(cancelled, true, site.Services(nullptr)));
}
