// The item page reader on a realistic item page of about 300 KB, side by side
// with a full HTML5 parse of the same bytes by gumbo. Prints the ratio, and
// the same ratio on a second corpus of eBay's own pages: the item pages of
// 2018 to 2026 cut for the tests, or, when QV_REAL_PAGES names a folder,
// every .html page in it (whole saved pages of 300 KB to 1 MB).
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AuctionCopyRead.h"
#include "core/AuctionItem.h"
#include "core/EbayTime.h"
#include "core/Globals.h"
#include "ebay/ItemPage.h"
#include "ebay/ItemPagePrices.h"
#include "platform/AtomicFile.h"

namespace {

// The item itself, as the 2014 layout shows it.
const char kItemBlock[] =
    "<div id=\"mainContent\"><b class=\"g-hdn\">Item information</b>\n"
    "<h1 class=\"it-ttl\" itemprop=\"name\" id=\"itemTitle\"><span class=\"g-hdn\">Details about  "
    "&nbsp;</span>"
    "Nikon F3 35mm SLR Film Camera Body</h1>\n"
    "<div class=\"vi-price-box\"><div class=\"u-flL lable\">Current bid:</div>\n"
    "<div class=\"u-flL w29 vi-price\"><span class=\"notranslate vi-VR-cvipPrice\" id=\"prcIsum_bidPrice\" "
    "itemprop=\"price\" content=\"152.5\">US $152.50</span></div>\n"
    "<div class=\"vi-bids\"><a "
    "href=\"https://www.ebay.com/bfl/viewbids/256012345678?item=256012345678&amp;rt=nc\" "
    "class=\"vi-bidC\"><span id=\"qty-test\">12</span> <span>bids</span></a></div>\n"
    "<a href=\"https://offer.ebay.com/ws/eBayISAPI.dll?MakeBid&amp;item=256012345678\" id=\"bidBtn_btn\" "
    "class=\"btn btn-prim\">Place bid</a></div>\n"
    "<div class=\"vi-tm-box\"><span class=\"vi-tm-left\"><span id=\"bb_tlft\">Dec 20, 2026</span> "
    "<span>18:30:00 PST</span></span></div>\n"
    "<div class=\"vi-buybox-watchcount-box\"><span class=\"vi-buybox-watchcount\">37</span> watchers</div>\n"
    "<div class=\"sh-box\"><span id=\"fshippingCost\" class=\"notranslate "
    "sh-cst\"><span>$12.95</span></span></div>\n"
    "<div class=\"vi-shp-pdg-rt\">United States and many other countries</div>\n"
    "<div class=\"u-flL\">Item location:</div><div class=\"iti-eu-bld-gry\"><span "
    "itemprop=\"availableAtOrFrom\">"
    "Portland, OR, United States</span></div>\n"
    "<div class=\"pay-box\"><img src=\"https://pics.ebaystatic.com/aw/pics/logos/logoPayPal_51x14.gif\" "
    "alt=\"PayPal\"></div>\n"
    "<div class=\"pic-box\"><img id=\"icImg\" class=\"img img500\" itemprop=\"image\" "
    "src=\"https://i.ebayimg.com/images/g/OgAAAOSw/s-l500.jpg\" alt=\"Nikon F3\"/></div>\n"
    "</div>\n"
    "<div class=\"si-cnt\"><div class=\"si-inner\"><div class=\"si-content\"><div class=\"bdg-90\"><div "
    "class=\"mbg\">"
    "<a href=\"https://myworld.ebay.com/camera_world_99?_trksid=p2047675.l2559\"><span class=\"mbg-nw\">"
    "camera_world_99</span></a> <span class=\"mbg-l\">(<a href=\"https://feedback.ebay.com/ws/eBayISAPI.dll?"
    "ViewFeedback&amp;userid=camera_world_99&amp;iid=256012345678\" title=\"feedback score: "
    "4821\">4821</a>)</span>"
    "</div></div><div id=\"si-fb\">99.7%&nbsp;Positive feedback</div><div class=\"si-pd\"><a "
    "href=\"https://www.ebay.com/sch/camera_world_99/m.html?_nkw=&amp;_armrs=1&amp;_ipg=&amp;_from=\">See "
    "other "
    "items</a></div></div></div></div>\n";

// Appends make(0) through make(n - 1) in order; for n of zero or less the result is empty.
std::string Repeat(int n, const auto& make) {
    std::string out;
    for (int i = 0; i < n; ++i) out += make(i);
    return out;
}

// About 300 KB shaped like an item page: head with styles and scripts, the
// site's navigation, the item, its specifics, the seller's description,
// carousels of other items and the page's closing scripts.
std::string MakeItemPage() {
    // The head is built first: the title, 30 stylesheet links, 400 style rules and 250 script
    // functions.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<title>Nikon F3 35mm SLR Film Camera Body | eBay</title>\n";
    page += Repeat(30, [](int i) {
        return "<link rel=\"stylesheet\" href=\"https://ir.ebaystatic.com/rs/c/vi-" + std::to_string(i) +
               ".css\">\n";
    });
    page += "<style>" +
            Repeat(400,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return ".vi-c" + n + " .x-" + n + "{margin:0 " + n +
                              "px;padding:2px;color:#333;font:13px Arial}\n";
                   }) +
            "</style>\n";
    // The script text holds '>', "&&", '|' and quoted strings that are not markup, between the
    // head's opening and closing tags.
    page += "<script>" +
            Repeat(250,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return "function f" + n + "(a,b){if(a&&b.length>" + n + "){return a.split('|')[" + n +
                              "%3]}var s=\"q" + n + "\";return s+b;}\n";
                   }) +
            "</script></head>\n<body class=\"vi-contv2\">\n";
    // A header of 220 category links comes before any of the item's own content.
    page += "<header id=\"gh\"><ul class=\"gh-eb\">" +
            Repeat(220,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return "<li class=\"gh-eb-li\"><a href=\"https://www.ebay.com/b/Category-" + n + "/" +
                              n + "/bn_" + n + "\" class=\"gh-eb-li-a\">Category " + n + "</a></li>\n";
                   }) +
            "</ul></header>\n";
    // The last string opens the Body div, which is closed by the first string of the footer step
    // below.
    page += "<nav class=\"vi-bc\"><ol>" +
            Repeat(5,
                   [](int i) {
                       return "<li><a href=\"https://www.ebay.com/b/c/" + std::to_string(i) +
                              "\"><span>Cameras &amp; "
                              "Photo</span></a></li>";
                   }) +
            "</ol></nav>\n<div id=\"Body\" itemscope itemtype=\"https://schema.org/Product\">\n";
    // Only this block carries the figures main checks: the price US $152.50, 12 bids and the
    // seller camera_world_99.
    page += kItemBlock;
    page += "<div class=\"itemAttr\"><table>" +
            Repeat(40,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return "<tr><td class=\"attrLabels\">Attribute " + n +
                              ":</td><td width=\"50.0%\"><span>Value " + n + "</span></td></tr>\n";
                   }) +
            "</table></div>\n";
    // 440 description blocks, each a table with a paragraph and a numbered div, make up the bulk
    // of the page.
    page += "<div id=\"desc_div\"><div class=\"desc\">" +
            Repeat(440,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return "<table width=\"100%\" border=\"0\"><tr><td><font face=\"Verdana\" "
                              "size=\"2\"><p>Paragraph " +
                              n +
                              " of the seller's description &amp; condition notes: the shutter fires at all "
                              "speeds, the "
                              "meter reads within half a stop, light wear on the base plate.<br><br>Ships "
                              "within one "
                              "business day.</p></font></td></tr></table>\n<div class=\"d" +
                              n + "\"><span>note " + n + "</span></div>\n";
                   }) +
            "</div></div>\n";
    // Three carousels of 24 items each; every item shows its own "US $<n>.99" amount, with n = c *
    // 100 + i, so the page holds many prices that are not the item's.
    page += Repeat(3, [](int c) {
        return "<div class=\"merch-carousel\"><h2>Similar sponsored items</h2><ul>" +
               Repeat(
                   24,
                   [c](int i) {
                       const std::string n = std::to_string(c * 100 + i);
                       return "<li class=\"s-item\"><div class=\"s-item__wrapper\"><a "
                              "href=\"https://www.ebay.com/itm/"
                              "3" +
                              n +
                              "00000\"><div class=\"s-item__image\"><img src=\"https://i.ebayimg.com/thumbs/"
                              "images/g/" +
                              n + "/s-l225.jpg\" alt=\"item " + n +
                              "\"></div><h3 class=\"s-item__title\">"
                              "Other camera " +
                              n +
                              "</h3></a><div class=\"s-item__details\"><span "
                              "class=\"s-item__amount\">US $" +
                              n +
                              ".99</span><span class=\"s-item__ship\">+$9.00 "
                              "shipping</span></div></div></li>\n";
                   }) +
               "</ul></div>\n";
    });
    // The leading "</div>" closes the Body div opened after the breadcrumbs.
    page += "</div>\n<footer id=\"glbfooter\">" +
            Repeat(80,
                   [](int i) {
                       return "<a href=\"https://pages.ebay.com/help/" + std::to_string(i) +
                              ".html\">Help topic " + std::to_string(i) + "</a> | ";
                   }) +
            "</footer>\n";
    // The page ends with one script of 300 JSON-like entries.
    page += "<script>$rwidgets([" +
            Repeat(300,
                   [](int i) {
                       const std::string n = std::to_string(i);
                       return "[\"w" + n + "\",{\"id\":" + n + ",\"kind\":\"module\",\"text\":\"module " + n +
                              "\",\"flags\":[1,2,3]}],";
                   }) +
            "]);</script>\n</body></html>\n";
    return page;
}

// Built once on first use and shared by the benchmarks and the side-by-side rounds in main.
const std::string& ItemPage() {
    static const std::string page = MakeItemPage();
    return page;
}

// The item number matches the one in the page's links.
CAuctionItem FreshAuction() {
    CAuctionItem a(false);
    a.SetItemNumber("256012345678");
    return a;
}

// ParseItemPage gets a copy of the page, and the copy is part of each timing; the price is passed
// to DoNotOptimize so the parse's result is kept.
int ParseOnce() {
    std::string page = ItemPage();
    CAuctionItem a = FreshAuction();
    const int r = ParseItemPage(page, a, 0);
    benchmark::DoNotOptimize(a.currentPrice);
    return r;
}

// gumbo reads the shared page without a copy, and its output is destroyed on every call so memory
// does not build up between rounds.
void GumboOnce() {
    const std::string& page = ItemPage();
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    benchmark::DoNotOptimize(out->root);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
}

void BM_ParseItemPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseOnce());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ItemPage().size()));
}
BENCHMARK(BM_ParseItemPage)->Unit(benchmark::kMillisecond);

void BM_GumboParse(benchmark::State& state) {
    for (auto _ : state) GumboOnce();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ItemPage().size()));
}
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);

// Pages built to make the price search slow: price elements that never close
// and long runs of bid labels.
std::string RepeatText(const std::string& text, int n) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Builds n price elements that never close, each padded with 'x' to bytes / n bytes. For n =
// 20,000 and 1,000,000 bytes, each gets 50 bytes: the 26-byte tag for i = 0 gets 24 x's, and the
// 30-byte tag for i = 19,999 gets 20.
std::string UnclosedBidPrices(int n, size_t bytes) {
    std::string out;
    const size_t each = bytes / static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        const size_t start = out.size();
        out += "<span id=\"w1-" + std::to_string(i) + "-_bidPrice\">";
        // When a tag is already longer than its share, no padding is added; the comparison keeps
        // the subtraction from going below zero.
        out.append(each > out.size() - start ? each - (out.size() - start) : 0, 'x');
    }
    return out;
}

struct HostileCase {
    const char* name;
    std::string page;
};

// Built once; main walks the list twice, for the price search and then for the lock timings.
const std::vector<HostileCase>& HostilePages() {
    static const std::vector<HostileCase> cases = [] {
        // A closed price element, appended after the hostile part as the one real price.
        const std::string price = "<span id=\"w9-1-_bidPrice\">US $12.34</span>";
        std::vector<HostileCase> v;
        v.push_back({"20,000 unclosed price elements in 1 MB, a real one last",
                     UnclosedBidPrices(20'000, 1'000'000) + price});
        // A single closing tag follows all 20,000 open elements, then 400,000 bytes of filler.
        v.push_back({"20,000 unclosed price elements in 1 MB, one end marker, 400 KB filler",
                     UnclosedBidPrices(20'000, 1'000'000) + "</span>" + std::string(400'000, 'y')});
        // The same 20,000 elements spread over 6 MB, so each is padded to 300 bytes.
        v.push_back({"20,000 unclosed price elements in 6 MB", UnclosedBidPrices(20'000, 6'000'000) + price});
        v.push_back({"300,000 \"Current bid:\" labels, a priced one last",
                     RepeatText("Current bid:", 300'000) +
                         "Current bid: <span class=\"vi-is1-prcp\">US $5.00</span>"});
        // Every label is followed by an open price element, and the only closing tag is at the
        // very end.
        v.push_back({"300,000 labels each with an unclosed price element",
                     RepeatText("Current bid: <span id=\"w1-9-_bidPrice\">", 300'000) + "</span>"});
        v.push_back({"300,000 \"Price:\" labels, a priced one last",
                     RepeatText("Price:", 300'000) + "Price: <span class=\"vi-is1-prcp\">US $15.00</span>"});
        return v;
    }();
    return cases;
}

// Sorts in place and returns the middle element, the upper of the two middles for an even count;
// the vector must not be empty.
double MedianMs(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of one call of f, in milliseconds.
template <typename F>
double TimeMs(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct RealPage {
    std::string name;
    std::string bytes;
};

// The second corpus, in name order.
std::vector<RealPage> RealPages() {
    namespace fs = std::filesystem;
    // With QV_REAL_PAGES set, that folder is read; otherwise the test pages under the source tree
    // are.
    const char* folder = std::getenv("QV_REAL_PAGES");
    const fs::path dir = folder ? fs::path(folder) : fs::path(QV_SOURCE_DIR) / "tests/ebay/pages/item";
    std::vector<RealPage> pages;
    // With an error code, a missing or unreadable folder yields no pages instead of throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Only .html files count; from the default folder only names starting with "today_" are
        // taken, from a named folder every .html page.
        if (entry.path().extension() != ".html" || (!folder && name.rfind("today_", 0) != 0)) continue;
        RealPage page{name, {}};
        // A page that cannot be read is left out of the corpus.
        if (qv::ReadWholeFile(entry.path(), page.bytes)) pages.push_back(std::move(page));
    }
    // Directory order is unspecified, so the pages are sorted by name for a stable order of
    // output.
    std::sort(pages.begin(), pages.end(), [](const RealPage& a, const RealPage& b) { return a.name < b.name; });
    return pages;
}

// Each page is copied before it is read, as in ParseOnce, and the copy is inside the timing.
void ParseRealPages(const std::vector<RealPage>& pages) {
    for (const RealPage& p : pages) {
        std::string page = p.bytes;
        CAuctionItem a = FreshAuction();
        benchmark::DoNotOptimize(ParseItemPage(page, a, 0));
    }
}

void GumboRealPages(const std::vector<RealPage>& pages) {
    for (const RealPage& p : pages) {
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, p.bytes.data(), p.bytes.size());
        benchmark::DoNotOptimize(out->root);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
}

// An auction that measures how long its items lock is held.
class LockTimedAuction : public CAuctionItem {
public:
    // The clock starts only when the base lock succeeds and this is the outermost lock, so nested
    // holds count once; a failed lock leaves the depth as it was.
    bool Lock(int ignored = 0) override {
        if (!CAuctionItem::Lock(ignored)) return false;
        if (depth_++ == 0) since_ = std::chrono::steady_clock::now();
        return true;
    }
    // Only the outermost unlock adds the elapsed time, and it is measured before the base lock is
    // released.
    void Unlock() override {
        if (--depth_ == 0)
            heldMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since_).count();
        CAuctionItem::Unlock();
    }

    // Milliseconds summed over every outermost hold of this auction.
    double heldMs = 0;

private:
    int depth_ = 0;
    std::chrono::steady_clock::time_point since_;
};

// A page read as the refresh reads it, into a copy of the auction: the whole
// read, and how long of it the items lock was held (the whole read, when the
// page was read under the lock).
struct LockedRead {
    double wholeMs;
    double heldMs;
};

// The whole time covers ReadIntoAuction with the copy and parse done in its callback; the held
// time is what a's lock overrides recorded during that call.
LockedRead ReadAsTheRefreshDoes(const std::string& bytes) {
    LockTimedAuction a;
    a.SetItemNumber("256012345678");
    const double whole = TimeMs([&] {
        ReadIntoAuction(a, [&](CAuctionItem& record) {
            std::string page = bytes;
            benchmark::DoNotOptimize(ParseItemPage(page, record, 0));
        });
    });
    return {whole, a.heldMs};
}

// Runs the read rounds times and prints the medians, the held time in microseconds.
void PrintLockedRead(const char* name, const std::string& bytes, int rounds) {
    std::vector<double> whole, held;
    for (int round = 0; round < rounds; ++round) {
        const LockedRead r = ReadAsTheRefreshDoes(bytes);
        whole.push_back(r.wholeMs);
        held.push_back(r.heldMs);
    }
    std::printf("items lock per item page, %s (%zu bytes): whole read %.3f ms, lock held %.1f us (medians of %d)\n",
                name, bytes.size(), MedianMs(whole), MedianMs(held) * 1000, rounds);
}

// A page grown past any real one: copies of it up to the size, the last cut
// off in the middle (unclosed).
std::string GrownPage(const std::string& page, size_t bytes) {
    // Appends whole copies of page until the size is reached, then cuts to exactly bytes, so the
    // last copy is left unclosed unless bytes is a multiple of the page's size.
    std::string out;
    while (out.size() < bytes) out += page;
    out.resize(bytes);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The options and the eBay clock the reader consults, with a data folder of their own.
    char folder[] = "/tmp/qv-bench-parse-XXXXXX";
    // mkdtemp fills in the XXXXXX; if it fails, XDG_DATA_HOME is left as it was.
    if (mkdtemp(folder))
        setenv("XDG_DATA_HOME", folder, 1);
    // Static, so both last for the whole run, the benchmarks and the rounds after them included.
    static CGlobals globals;
    static CEbayTime ebayTime;

    {
        // Checks the built page before any timing: prices are held in hundredths, so US $152.50 on
        // the page must give 15250, along with 12 bids and the seller's name.
        std::string page = ItemPage();
        CAuctionItem a = FreshAuction();
        const int r = ParseItemPage(page, a, 0);
        if (r != 0 || a.currentPrice != 15250 || a.bidCount != 12 || a.seller.str() != "camera_world_99") {
            std::fprintf(stderr, "the benchmark page does not parse as expected (result %d)\n", r);
            return 1;
        }
    }

    // The benchmark library takes its own flags from the command line here.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Side by side in one run, alternating so that both see the same machine load.
    std::vector<double> ours, gumbo;
    // 40 rounds, each timing one read of our own and then one gumbo parse.
    for (int round = 0; round < 40; ++round) {
        ours.push_back(TimeMs(ParseOnce));
        gumbo.push_back(TimeMs(GumboOnce));
    }
    // Only the price search runs on the hostile pages, five rounds each; a fresh auction is built
    // inside each timing.
    for (const HostileCase& c : HostilePages()) {
        std::vector<double> times;
        for (int round = 0; round < 5; ++round)
            times.push_back(TimeMs([&] {
                CAuctionItem a = FreshAuction();
                benchmark::DoNotOptimize(ParseItemPrices(c.page, a));
            }));
        std::printf("price search, %s (%zu bytes): %.3f ms (median of 5)\n", c.name, c.page.size(),
                    MedianMs(times));
    }

    PrintLockedRead("the 300 KB page", ItemPage(), 40);
    for (const RealPage& p : RealPages()) PrintLockedRead(p.name.c_str(), p.bytes, 40);
    // Fewer rounds for the 6 MB page, as for the hostile pages below.
    PrintLockedRead("the 300 KB page grown to 6 MB, cut", GrownPage(ItemPage(), 6'000'000), 5);
    for (const HostileCase& c : HostilePages()) PrintLockedRead(c.name, c.page, 5);

    // The ratio is gumbo's median over ParseItemPage's median, so a figure above 1 means
    // ParseItemPage is faster.
    const double oursMs = MedianMs(ours), gumboMs = MedianMs(gumbo);
    std::printf(
        "item page of %zu bytes: ParseItemPage %.3f ms, gumbo %.3f ms (medians of 40): "
        "gumbo / ParseItemPage = %.1fx (goal >= 10x)\n",
        ItemPage().size(), oursMs, gumboMs, gumboMs / oursMs);

    // The same on eBay's own pages: every page once per round.
    const std::vector<RealPage> real = RealPages();
    // With no real pages, the run ends after this line and the second ratio is not printed.
    if (real.empty()) {
        std::printf("real pages: none found\n");
        return 0;
    }
    // The corpus's total size, printed with the per-pass times.
    size_t bytes = 0;
    for (const RealPage& p : real) bytes += p.bytes.size();
    std::vector<double> realOurs, realGumbo;
    // Each of the 20 rounds reads every page once with each reader, alternating as above.
    for (int round = 0; round < 20; ++round) {
        realOurs.push_back(TimeMs([&] { ParseRealPages(real); }));
        realGumbo.push_back(TimeMs([&] { GumboRealPages(real); }));
    }
    const double realOursMs = MedianMs(realOurs), realGumboMs = MedianMs(realGumbo);
    // The goal is for whole pages; on the test data's cuts of a few kilobytes
    // the reader's fixed cost per page weighs as much as gumbo's whole parse.
    const bool whole = std::getenv("QV_REAL_PAGES") != nullptr;
    std::printf(
        "%s (%zu pages, %zu bytes): ParseItemPage %.3f ms, gumbo %.3f ms per pass (medians of 20): "
        "gumbo / ParseItemPage = %.1fx%s\n",
        whole ? "real pages" : "real pages cut for the tests (set QV_REAL_PAGES for whole pages)", real.size(), bytes,
        realOursMs, realGumboMs, realGumboMs / realOursMs, whole ? " (goal >= 10x)" : "");
    return 0;
}
