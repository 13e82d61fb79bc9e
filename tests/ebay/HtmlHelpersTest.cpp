#include "ebay/HtmlHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/QVArray.h"

namespace {

TEST(TextBetween, EndPositionAndMissingMarkers) {
    const std::string src = "x<b>42</b>y";
    std::string out;
    int end = 99;
    EXPECT_EQ(0, TextBetween(src, out, "<b>", "</b>", &end));
    EXPECT_EQ("42", out);
    EXPECT_EQ(6, end);

    end = 99;
    EXPECT_EQ(205, TextBetween(src, out, "<b>", "</i>", &end));
    EXPECT_EQ(-1, end);
    EXPECT_TRUE(out.empty());

    end = 99;
    EXPECT_EQ(205, TextBetween(src, out, "<i>", "</b>", &end));
    EXPECT_EQ(99, end);

    EXPECT_EQ(205, TextBetween(src, out, "<b>", "</b>", &end, 100));  // start beyond the text
    EXPECT_EQ(205, TextBetween(src, out, nullptr, "</b>", &end));
    EXPECT_EQ(0, TextBetween(src, out, "<b>", "</b>", &end, -5));  // negative start counts as 0
}

TEST(TextBetween, BackOffTakesInTextBeforeTheMarker) {
    const std::string src = "0123456789abcdefghij<tr class=\"row\">cell</tr>";
    const int marker = static_cast<int>(src.find("class="));
    const int end = static_cast<int>(src.find("</tr>"));
    std::string out;
    // The output begins backOff + strlen(begin) bytes before the begin marker.
    EXPECT_EQ(0, TextBetween(src, out, "class=\"row\">", "</tr>", nullptr, 0, 5));
    const int from = marker - 5 - 12;
    EXPECT_EQ(src.substr(from, end - from), out);
    // Too close to the start of the text: no back-off at all.
    EXPECT_EQ(0, TextBetween(src, out, "class=\"row\">", "</tr>", nullptr, 0, 50));
    EXPECT_EQ("cell", out);
}

TEST(TextBetweenToBuffer, RefusesLongerTextAndCutsExactFit) {
    char buf[3];
    EXPECT_EQ(205, TextBetweenToBuffer("[abcd]", buf, "[", "]", 3));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, TextBetweenToBuffer("[abc]", buf, "[", "]", 3));
    EXPECT_STREQ("ab", buf);
}

TEST(TextBetweenFittingBuffer, WalksAlongAnAddress) {
    char buf[16];
    const std::string url = "https://www.ebay.com/itm/a-very-long-title-here/123456789012?_trksid=1";
    EXPECT_EQ(0, TextBetweenFittingBuffer(url, buf, "/", "?_", 16));
    EXPECT_STREQ("123456789012", buf);
    EXPECT_EQ(205, TextBetweenFittingBuffer(url, buf, "/", "?none", 16));
}

TEST(TextBetweenFittingBuffer, TriesLaterBeginMarkersAgainstTheRightEndMarker) {
    const struct {
        const char* source;
        int result;
        const char* text;
        int endPos;
    } cases[] = {
        // Later begin markers before the same end marker: the last one fits.
        {"[aaaaaaaa[bbbbbbb[ok]", 0, "ok", 20},
        // The first end marker is too far from every begin marker before it;
        // a begin marker beyond it has an end marker of its own.
        {"[aaaaaaaaaaaa] [bbbbbbbbbbbb] [ok] [zz]", 0, "ok", 33},
        // No end marker after any begin marker.
        {"[a [b [c [d", 205, "", -7},
        // End markers only before the begin markers.
        {"]] [aaaa [bbbb", 205, "", -7},
        // Nothing fits.
        {"[aaaaaaaaaa] [bbbbbbbbbb]", 205, "", -7},
    };
    for (const auto& c : cases) {
        char buf[4] = "xx";
        int endPos = -7;
        EXPECT_EQ(c.result, TextBetweenFittingBuffer(c.source, buf, "[", "]", 4, &endPos)) << c.source;
        EXPECT_STREQ(c.text, buf) << c.source;
        if (c.result == 0) {
            EXPECT_EQ(c.endPos, endPos) << c.source;
        }
    }
}

TEST(TextBetweenWithMarkers, IncludesMarkersOnRequest) {
    std::string out;
    EXPECT_EQ(0, TextBetweenWithMarkers("a[x b[y]", out, "[", "]", nullptr, 0, true));
    EXPECT_EQ("[x b[y]", out);
    EXPECT_EQ(0, TextBetweenWithMarkers("a[x] b", out, "[", "]", nullptr, 0, false));
    EXPECT_EQ("x", out);
    int endPos = 0;
    EXPECT_EQ(205, TextBetweenWithMarkers("a[x [y [z", out, "[", "]", &endPos, 0, true));
    EXPECT_EQ("", out);
    EXPECT_EQ(0, TextBetweenWithMarkers("a[x] [y]", out, "[", "]", &endPos, 4, true));
    EXPECT_EQ("[y]", out);
    EXPECT_EQ(7, endPos);
}

TEST(ExtractHtmlElement, SkipsNestedElementsOfTheSameTag) {
    const std::string page = "<p><div id=\"outer\">a<div>b</div>c</div>tail</p>";
    std::string out;
    int end = 0, begin = 0;
    ASSERT_EQ(0, ExtractHtmlElement(page, out, "id=\"outer\"", "</div>", &end, 0, true, &begin));
    EXPECT_EQ("<div id=\"outer\">a<div>b</div>c</div>", out);
    EXPECT_EQ(static_cast<int>(page.find("tail")), end);
    EXPECT_EQ(8, begin);

    // Without the include flag the content counts from the "<", not the marker.
    ASSERT_EQ(0, ExtractHtmlElement(page, out, "<div id", "</div>", &end, 0, false));
    EXPECT_EQ("=\"outer\">a<div>b</div>c", out);
    EXPECT_EQ(static_cast<int>(page.find("</div>tail")), end);
}

TEST(ExtractHtmlElement, SpanWithAttributesIsNotNestedUnderBareSpanMarker) {
    const std::string page = "<span>one <span class=\"x\">two</span> three</span>";
    std::string out;
    ASSERT_EQ(0, ExtractHtmlElement(page, out, "<span>", "</span>"));
    EXPECT_EQ("<span>one <span class=\"x\">two</span>", out);
}

TEST(ExtractHtmlElement, FailuresAndWalking) {
    std::string out;
    EXPECT_EQ(205, ExtractHtmlElement("<div id=\"a\">open", out, "id=\"a\"", "</div>"));
    EXPECT_EQ(205, ExtractHtmlElement("<div id=\"a\"><div>x</div>", out, "id=\"a\"", "</div>"));  // unbalanced
    EXPECT_EQ(205, ExtractHtmlElement("abc", out, "b", "</div>", nullptr, 10));

    const std::string list = "<li class=\"i\">1</li><li class=\"i\">2</li>";
    std::vector<std::string> got;
    int pos = 0;
    while (ExtractHtmlElement(list, out, "class=\"i\"", "</li>", &pos, pos) == 0) got.push_back(out);
    EXPECT_EQ((std::vector<std::string>{"<li class=\"i\">1</li>", "<li class=\"i\">2</li>"}), got);
}

TEST(ExtractElementOfTag, MatchingTagOnlyAndRemoval) {
    const std::string page = "<span class=\"t\">no</span><div class=\"t\">yes</div>";
    std::string out;
    ASSERT_EQ(0, ExtractElementOfTag(page, out, "class=\"t\"", "</div>"));
    EXPECT_EQ("<div class=\"t\">yes</div>", out);

    int end = -7;
    EXPECT_EQ(205, ExtractMatchingElement(page, out, "class=\"t\"", "</div>", &end));
    EXPECT_EQ(0, end);  // the "<" of the span
    ASSERT_EQ(0, FindMatchingElement(page, out, "class=\"t\"", "</div>"));
    EXPECT_EQ("<div class=\"t\">yes</div>", out);

    std::string text = "A<i class=\"h\">x</i>B<i class=\"h\">x</i>C";
    EXPECT_EQ(0, RemoveMatchingElement(text, "class=\"h\"", "</i>"));
    EXPECT_EQ("ABC", text);
    EXPECT_EQ(205, RemoveMatchingElement(text, "class=\"h\"", "</i>"));
}

TEST(ExtractElementOfTag, WalksBeginMarkersUpToTheLastEndMarker) {
    const struct {
        const char* page;
        int result;
        const char* element;
    } cases[] = {
        // Elements of other tags first, the wanted one after them.
        {"<p class=\"t\">a</p><span class=\"t\">b</span><div class=\"t\">c</div>", 0, "<div class=\"t\">c</div>"},
        // An element of the tag whose begin marker comes after the last end marker has no end.
        {"<div class=\"t\">a</div><div class=\"t\">b<div class=\"t\">c", 0, "<div class=\"t\">a</div>"},
        {"</div><span class=\"t\">a</span><div class=\"t\">b<div class=\"t\">c", 205, ""},
        {"<div class=\"t\"><div class=\"t\"><div class=\"t\">", 205, ""},
        // The first element is not closed (its end marker closes the nested
        // one); the nested one, sharing that end marker, is the answer.
        {"<div class=\"t\" a><div class=\"t\" b></div>", 0, "<div class=\"t\" b></div>"},
        // The content starting right at the last end marker still finds it.
        {"<span class=\"t\">a</span><div class=\"t\"></div>", 0, "<div class=\"t\"></div>"},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(c.result, ExtractElementOfTag(c.page, out, "class=\"t\"", "</div>")) << c.page;
        EXPECT_EQ(c.element, out) << c.page;
        EXPECT_EQ(c.result, FindMatchingElement(c.page, out, "class=\"t\"", "</div>")) << c.page;
        EXPECT_EQ(c.element, out) << c.page;
    }
}

TEST(EnclosingTagText, TagAroundMarker) {
    std::string out = "keep";
    EXPECT_EQ(0, EnclosingTagText("x<a href=\"u\" id=\"m\">t</a>", out, "id=\"m\""));
    EXPECT_EQ("<a href=\"u\" id=\"m\"", out);
    out = "keep";
    EXPECT_EQ(205, EnclosingTagText("no tag id=\"m\"", out, "id=\"m\""));
    EXPECT_EQ("keep", out);
}

TEST(HtmlElementText, FirstTextRun) {
    struct Case {
        const char* element;
        const char* text;
    } cases[] = {
        {"<td><b>12.50</b></td>", "12.50"},
        {"<span class=\"a\">hello &amp; bye</span>", "hello &amp; bye"},
        {"no tags at all", ""},
        {"before<b>x</b>", "x"},
        {"<b>runs to the end", ""},
        {"<b></b>", ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(static_cast<int>(strlen(c.text)), HtmlElementText(c.element, out)) << c.element;
        EXPECT_EQ(c.text, out) << c.element;
    }
    std::string el = "<h1>Long<wbr>Title<wbr/>Here</wbr></h1>";
    std::string out;
    HtmlElementTextNoWbr(el, out);
    EXPECT_EQ("LongTitleHere", out);
}

TEST(HtmlAttributeValue, Table) {
    struct Case {
        const char* tag;
        const char* name;
        int result;
        const char* value;
    } cases[] = {
        {"<input name=\"a b\" value=\"\">", "name", 0, "a b"},
        {"<input NAME=\"up\">", "name", 0, "up"},
        {"<input type=text name=\"x\">", "type", 0, "text"},
        {"<input name=last>", "name", 205, ""},          // unquoted last value: no blank before ">"
        {"<input value=\"\" name=\"x\">", "value", 0, ""},  // empty quoted value
        {"<input value='q' >", "value", 0, "'q'"},        // single quotes are not quotes
        {"<input name=\"open", "name", 205, ""},
        {"<input id=\"x\">", "name", 205, ""},
        {"<input name=", "name", 205, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(c.result, HtmlAttributeValue(c.tag, c.name, out)) << c.tag;
        EXPECT_EQ(c.value, out) << c.tag;
    }
}

TEST(ReadInputAttributes, FillsRecordAndReportsMissingParts) {
    CImputValue in;
    EXPECT_EQ(0, ReadInputAttributes("<input type=\"text\" id=\"i\" name=\"n\" value=\"v\" class=\"c\" "
                                     "placeholder=\"Email or Username\" >",
                                     in));
    EXPECT_EQ("text", in.type);
    EXPECT_EQ("i", in.id);
    EXPECT_EQ("n", in.name);
    EXPECT_EQ("v", in.value);
    EXPECT_EQ("c", in.cls);
    EXPECT_EQ("email or username", in.placeholder);

    CImputValue sized;
    EXPECT_EQ(0, ReadInputAttributes("<input size=\"4\" name=\"q\" >", sized));
    EXPECT_EQ("text", sized.type);
    CImputValue none;
    EXPECT_EQ(410, ReadInputAttributes("<input id=\"x\" >", none));
    EXPECT_EQ(205, ReadInputAttributes("<input type=\"hidden\" >", none));
}

TEST(BuildPostData, ValuesCannotInjectFields) {
    CQVArray list(true);
    auto add = [&](const char* name, const char* value) {
        auto* in = new CImputValue;
        in->name = name;
        in->value = value;
        list.Add(in);
    };
    add("a", "Buy+It+Now");         // blanks already turned into "+"
    add("b", "x&admin=1");          // from the page: must stay one field
    add("c", "caf\xC3\xA9 100%");   // UTF-8 and a percent sign
    std::string body;
    const int length = BuildPostData(list, body);
    EXPECT_EQ(static_cast<int>(body.size()), length);
    EXPECT_EQ("&a=Buy+It+Now&b=x%26admin%3D1&c=caf%C3%A9+100%25", body);
}

TEST(QueryParamValue, FoldsKeyCaseKeepsValueCase) {
    std::string out = "old";
    EXPECT_EQ(5, QueryParamValue("https://x.com/p?Item=AbCdE&y=1", "item", out));
    EXPECT_EQ("AbCdE", out);
    EXPECT_EQ(3, QueryParamValue("href=\"/p?k=abc\" x", "K", out));
    EXPECT_EQ("abc", out);
    out = "old";
    EXPECT_EQ(0, QueryParamValue("/p?a=1", "b", out));
    EXPECT_EQ("old", out);
    EXPECT_EQ(0, QueryParamValue("/p?a=&b=2", "a", out));
    EXPECT_EQ("", out);
}

TEST(HrefValue, QuotedThenFallbacks) {
    std::string out;
    EXPECT_EQ(0, HrefValue("<a href=\"https://a/b\">x</a>", out));
    EXPECT_EQ("https://a/b", out);
    EXPECT_EQ(0, HrefValue("<a href=/x/y class=z>", out));
    EXPECT_EQ("/x/y", out);
    EXPECT_EQ(0, HrefValue("<a href=/x/y>t</a> more", out));
    EXPECT_EQ("/x/y", out);
    EXPECT_EQ(205, HrefValue("<a name=x>", out));
    char buf[4];
    EXPECT_EQ(0, HrefValueToBuffer("<a href=\"abcdef\">", buf, 4));
    EXPECT_STREQ("abc", buf);
}

TEST(UrlSchemeAndHost, Table) {
    struct Case {
        const char* url;
        bool keep;
        int size;
        const char* out;
    } cases[] = {
        {"http://www.ebay.com/itm/1", false, 64, "www.ebay.com"},
        {"http://www.ebay.com/itm/1", true, 64, "http://www.ebay.com"},
        {"https://www.ebay.co.uk/x", false, 64, "https://www.ebay.co.uk"},
        {"www.ebay.com", false, 64, "www.ebay.com"},
        {"http://www.ebay.com/itm/1", false, 10, ""},  // host does not fit
    };
    for (const Case& c : cases) {
        char buf[64] = "junk";
        UrlSchemeAndHost(c.url, buf, c.size, c.keep);
        EXPECT_STREQ(c.out, buf) << c.url;
    }
}

TEST(DetectQuerySeparators, HighestCountEarlierRowOnTie) {
    EXPECT_STREQ("QQ", DetectQuerySeparators("http://x/plain").parameter);
    EXPECT_STREQ("&", DetectQuerySeparators("/p?a=1&b=2").parameter);
    EXPECT_STREQ("QQ", DetectQuerySeparators("/pQQitemZ1QQcmdZ2?x=1&y=2").parameter);  // tie 2:1:1 -> QQ wins
    EXPECT_STREQ("QQ", DetectQuerySeparators("QQQ&&").parameter);                         // overlapping hits count
    EXPECT_STREQ("?", DetectQuerySeparators("/a?b?c").parameter);
}

TEST(FirstNumberInText, Table) {
    EXPECT_DOUBLE_EQ(1.0, FirstNumberInText("US $1,234.00"));
    EXPECT_DOUBLE_EQ(12.5, FirstNumberInText("12.50 EUR"));
    EXPECT_DOUBLE_EQ(0.0, FirstNumberInText("none"));
    EXPECT_DOUBLE_EQ(-3.0, FirstNumberInText("x -3 y"));
    EXPECT_DOUBLE_EQ(0.0, FirstNumberInText(""));
}

TEST(ItemNumbers, AfterKeyAndFromUrl) {
    char buf[32];
    EXPECT_EQ(0, ItemNumberAfterKey("...&ITEM=123456789&x", buf, 32, "&item="));
    EXPECT_STREQ("123456789", buf);
    EXPECT_EQ(205, ItemNumberAfterKey("?item=12345", buf, 32, "?item="));  // five digits are too few
    int pos = 0;
    EXPECT_EQ(0, ItemNumberAfterKey("iid=1234567 iid=7654321", buf, 32, "IID=", &pos));
    EXPECT_EQ(4, pos);
    EXPECT_EQ(0, ItemNumberAfterKey("iid=1234567 iid=7654321", buf, 32, "IID=", &pos));
    EXPECT_STREQ("7654321", buf);

    struct Case {
        const char* url;
        int result;
        const char* item;
    } cases[] = {
        {"https://www.ebay.com/itm/Some-Title-Here/123456789012?hash=item1", 0, "123456789012"},
        {"https://www.ebay.com/itm/123456789012", 0, "123456789012"},
        {"https://www.ebay.com/itm/123456789012?nordt=true&rt=nc", 0, "123456789012"},
        {"http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=230012345678&x=1", 0, "230012345678"},
        {"http://cgi.ebay.com/Title_W0QQitemZ110012345678QQcmdZViewItem", 0, "110012345678"},
        {"https://www.ebay.com/itm/-/123456789012?cmd=x", 0, "123456789012"},
        {"https://www.ebay.com/sch/i.html?_nkw=123456789012", 205, nullptr},
        {"https://www.ebay.com/SCH/x/ITM/123456789012", 0, "123456789012"},
        {"https://www.ebay.com/itm/12345", 205, nullptr},
    };
    for (const Case& c : cases) {
        char out[32];
        EXPECT_EQ(c.result, ItemNumberFromUrl(c.url, out, 32)) << c.url;
        if (c.item) {
            EXPECT_STREQ(c.item, out) << c.url;
        }
    }
}

TEST(SiteIndexFromUrl, SiteTableOrder) {
    // The default site table: the US site first, the UK site second.
    EXPECT_EQ(1, SiteIndexFromUrl("https://WWW.EBAY.CO.UK/itm/1"));
    EXPECT_EQ(0, SiteIndexFromUrl("https://www.ebay.com/itm/1"));
    EXPECT_EQ(0, SiteIndexFromUrl("https://www.example.org/x"));  // no preferred site: 0
    int site = -1;
    char buf[32];
    EXPECT_EQ(0, ItemNumberFromUrl("https://www.ebay.de/itm/123456789012", buf, 32, &site));
    EXPECT_GT(site, 1);
}

}  // namespace

#include "core/AuctionItem.h"
#include "core/Sites.h"

namespace {

TEST(GetBidderCredentials, AuctionAccountThenUserRecordBounded) {
    CAuctionItem auction;
    auction.snipeAccount = "auction_user";
    auction.EditExtras().snipePassword = "auction_pw";
    char user[64], password[64];
    EXPECT_EQ(0, GetBidderCredentials(user, password, &auction, nullptr, sizeof user));
    EXPECT_STREQ("auction_user", user);
    EXPECT_STREQ("auction_pw", password);

    CUsers record;
    record.userName = "record_user";
    record.password = "record_pw";
    EXPECT_EQ(0, GetBidderCredentials(user, password, &auction, &record, sizeof user));
    EXPECT_STREQ("record_user", user);
    EXPECT_STREQ("record_pw", password);

    char small[5];
    EXPECT_EQ(0, GetBidderCredentials(small, nullptr, &auction, &record, sizeof small));
    EXPECT_STREQ("reco", small);
}

}  // namespace
