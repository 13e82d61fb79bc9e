#include "ebay/Forms.h"

#include <gtest/gtest.h>

#include "core/QVArray.h"

namespace {

CImputValue* At(const CQVArray& list, int i) { return dynamic_cast<CImputValue*>(list.GetAt(i)); }

TEST(CleanPageText, ControlBytesDroppedNbspBecomesBlank) {
    std::string page = "a\r\n\tb\xC2\xA0" "c\x1E" "d\x1F" "e";
    CleanPageText(page);
    EXPECT_EQ("ab  cd\x1F" "e", page);  // 0x1F (31) is kept, 1-30 go
    char buf[] = "x\ny\xA0z";
    EXPECT_STREQ("xy z", CleanTextBuffer(buf));
    std::string empty;
    EXPECT_EQ("", CleanPageText(empty));
}

TEST(PreparePageText, RemovesHiddenBlocksNestedRepeatedAndAdjacent) {
    std::string page =
        "A<div class=\"dspn\">h1<div>inner</div>h2</div>B"
        "<div class=\"dspn\">x</div><div class=\"dspn\">y</div>C"
        "<div class=\"dspn\">h1<div>inner</div>h2</div>D\n";
    PreparePageText(page);
    EXPECT_EQ("ABCD", page);
}

const char* kTwoForms =
    "<form name=\"other\" action=\"https://www.ebay.com/no\"><input type=\"hidden\" name=\"skip\" value=\"1\">"
    "</form>"
    "<form name=\"big-signin-form-x\" action=\"https://signin.ebay.com/ws?a=1&amp;b=2\">"
    "<input type=\"hidden\" name=\"cmd\" value=\"Buy It Now\">"
    "<input type=\"hidden\" name=\"plus\" value=\"a+b&c\">"
    "<input type=\"text\" name=\"UserId\" value=\"me\">"
    "<input type=\"password\" name=\"PASS\" value=\"\">"
    "<input name=\"notype\" value=\"1\">"
    "<input type=\"hidden\" value=\"noname\">"
    "</form>";

TEST(ParseHtmlForm, PicksFormBySubstringOfNameAndEncodesValues) {
    CQVArray list(true);
    std::string action, body, captured;
    int pos = 0;
    ASSERT_EQ(0, ParseHtmlForm("signin-form", kTwoForms, action, body, &pos, "cmd", &captured, &list));
    EXPECT_EQ("https://signin.ebay.com/ws?a=1&b=2", action);
    EXPECT_EQ("&cmd=Buy+It+Now&plus=a%2Bb%26c", body);  // credentials left out, real "+" encoded
    EXPECT_EQ("Buy It Now", captured);                  // captured before the blank replacement
    ASSERT_EQ(2, list.GetSize());                        // the first form's inputs never reach the list
    EXPECT_EQ("Buy+It+Now", At(list, 0)->value);
    EXPECT_EQ(static_cast<int>(std::string(kTwoForms).size()), pos);

    ASSERT_EQ(0, ParseHtmlForm("signin-form", kTwoForms, action, body, nullptr, nullptr, nullptr, nullptr,
                               nullptr, true));
    EXPECT_EQ("&cmd=Buy+It+Now&plus=a%2Bb%26c&UserId=me&PASS=", body);
}

TEST(ParseHtmlForm, MissingFormActionOrInputs) {
    std::string action, body;
    EXPECT_EQ(205, ParseHtmlForm("nosuch", kTwoForms, action, body));
    EXPECT_EQ(205, ParseHtmlForm("", "<p>no form</p>", action, body));
    EXPECT_EQ(205, ParseHtmlForm("", "<form name=\"f\"><input type=\"a\" name=\"b\"></form>", action, body));
    EXPECT_EQ(206, ParseHtmlForm("", "<form action=\"/x\"><input value=\"1\"><input name=\"n\"></form>", action,
                                 body));
    EXPECT_EQ("/x", action);
    EXPECT_EQ(0, ParseHtmlForm("", kTwoForms, action, body));  // empty name: first form
    EXPECT_EQ("https://www.ebay.com/no", action);
    EXPECT_EQ(0, ParseHtmlForm("sign", "<form id=\"sign1\" action=\"/a\"><input type=\"h\" name=\"k\" ></form>",
                               action, body, nullptr, nullptr, nullptr, nullptr, "id"));
}

TEST(FillSignInCredentials, Table) {
    struct Case {
        const char* form;
        const char* body;
        int result;
    } cases[] = {
        // Plain form: password and user id appended, both URL-encoded.
        {"<form action=\"/s\"><input type=\"hidden\" name=\"keepMeSignInOption\" value=\"0\" ></form>",
         "&keepMeSignInOption=1&pass=p%40ss%20w%2Bd%C3%A9&userid=me%26you", 0},
        // A filled recgUser suppresses the appended user id; the password still goes in.
        {"<form action=\"/s\"><input type=\"hidden\" name=\"recgUser\" value=\"me\" ></form>",
         "&recgUser=me&pass=p%40ss%20w%2Bd%C3%A9", 1},
        // Password-type input and an "email or username" text box are filled in place.
        {"<form action=\"/s\"><input type=\"password\" name=\"pwd\" value=\"\" >"
         "<input type=\"text\" name=\"login\" placeholder=\"Email or username\" value=\"\" >"
         "<input type=\"hidden\" name=\"javascriptenabled\" value=\"1\" ></form>",
         "&pwd=p%40ss%20w%2Bd%C3%A9&login=me%26you&javascriptenabled=0&pass=p%40ss%20w%2Bd%C3%A9&userid=me%26you",
         0},
    };
    for (const Case& c : cases) {
        CQVArray list(true);
        std::string action, body;
        ASSERT_EQ(0, ParseHtmlForm("", c.form, action, body, nullptr, nullptr, nullptr, &list)) << c.form;
        EXPECT_EQ(c.result, FillSignInCredentials(list, body, "me&you", "p@ss w+d\xC3\xA9"));
        EXPECT_EQ(c.body, body) << c.form;
    }
}

TEST(FindBidForm, FindsFormByCommandInputAndFillsAccount) {
    const std::string page =
        "<form action=\"/nothing\"><input type=\"hidden\" name=\"x\" value=\"y\"></form>"
        "<form action=\"https%3A//offer.ebay.com/ws/eBayISAPI.dll?x=1&amp;y=2\">"
        "<input type=\"hidden\" name=\"MfcISAPICommand\" value=\"MakeBid\">"
        "<input type=\"hidden\" name=\"maxbid\" value=\"10.00\">"
        "<input type=\"text\" name=\"userid\" value=\"\"></form>";
    std::string action, body;
    ASSERT_EQ(0, FindBidForm(page, action, body, "me", "secret"));
    EXPECT_EQ("https://offer.ebay.com/ws/eBayISAPI.dll?x=1&y=2", action);
    EXPECT_EQ("&MfcISAPICommand=MakeBid&maxbid=10.00&pass=secret&userid=me", body);
    EXPECT_EQ(205, FindBidForm("<p>none</p>", action, body, "me", "secret"));
}

TEST(FindPlaceBidForm, FillsEmptyMaxBidAndRebuildsBody) {
    const std::string page =
        "<form name=\"reviewbid\" action=\"/bid\"><input type=\"hidden\" name=\"maxbid\" value=\"\">"
        "<input type=\"hidden\" name=\"t\" value=\"a&b\"></form>";
    std::string action, body;
    ASSERT_EQ(0, FindPlaceBidForm(page, 1234, action, body));
    EXPECT_EQ("&maxbid=12.34&t=a%26b", body);
    EXPECT_EQ(205, FindPlaceBidForm("<form name=\"PlaceBid\" action=\"/b\"><input type=\"h\" name=\"q\"></form>",
                                    1234, action, body));
}

TEST(IsSignInPage, MarkersAndTitles) {
    struct Case {
        const char* page;
        bool signIn;
    } cases[] = {
        {"<p>To continue, register or sign in</p>", true},
        {"Please Sign in to your account", true},
        {"please sign in to your account", true},
        {"<form id=\"SignInForm\" action=\"x\">", true},
        {"<title>Security Measure</title>", true},
        {"<title>eBay: Sign in or Register</title>", true},
        {"<title>Item</title> nothing here", false},
        {"no title, no markers", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.signIn, IsSignInPage(c.page)) << c.page;

    EXPECT_FALSE(NeedsSignInForWatchList("<title>My eBay - Watch list</title>"));
    EXPECT_TRUE(NeedsSignInForWatchList("<title>My eBay - Summary</title>"));
    EXPECT_TRUE(NeedsSignInForWatchList("no title"));
}

TEST(ParseSignInSecurityPage, ClassifiesLongPages) {
    auto longPage = [](const std::string& marker) { return marker + "\r\n" + std::string(2100, 'x'); };
    struct Case {
        std::string page;
        int result;
        int code;
        int plain;
    } cases[] = {
        {longPage("<label>x>Verification code</label>"), 260, 260, 0},
        {longPage("<title>Reset your password</title>"), 285, 285, 0},
        {longPage("Please verify yourself to continue"), 288, 288, 0},
        {longPage("Validating JavaScript Engine"), 289, 289, 0},
        {longPage("Oops, that's not a match"), 291, 291, 0},
        {longPage("Keep me signed in for"), 208, 208, 0},
        {longPage("<title>Security Measure</title><form name=\"rtmform\" action=\"/r\">"
                  "<input type=\"hidden\" name=\"a\" value=\"1\"></form>"),
         278, 260, 0},
        {longPage("an ordinary page"), 0, 0, 1},
    };
    for (Case& c : cases) {
        SignInPageState state{7, 7};
        std::string action, body;
        EXPECT_EQ(c.result, ParseSignInSecurityPage(c.page, state, action, body)) << c.page.substr(0, 40);
        EXPECT_EQ(c.code, state.pageCode);
        EXPECT_EQ(c.plain, state.plainPage);
        EXPECT_EQ(std::string::npos, c.page.find('\r'));
    }
    std::string shortPage(1999, 'x');
    shortPage += "\r\n";
    shortPage.resize(1999);
    SignInPageState state{7, 7};
    std::string action, body;
    EXPECT_EQ(221, ParseSignInSecurityPage(shortPage, state, action, body));
    EXPECT_EQ(7, state.pageCode);
    EXPECT_EQ(7, state.plainPage);
}

TEST(AdultAndVerifiedPages, KeptHelpers) {
    EXPECT_TRUE(IsAdultContentPage("<td class=\"sectiontitle\">Adult Login</td>"));
    EXPECT_FALSE(IsAdultContentPage("<td class=\"sectiontitle\">Other</td>"));
    std::string action, body;
    ASSERT_EQ(0, FindAdultContentForm("<form name=\"AdultSigninAccepted\" action=\"/a%3Fb=1&amp;c\">"
                                      "<input type=\"hidden\" name=\"k\" value=\"v\"></form>",
                                      action, body));
    EXPECT_EQ("/a?b=1&c", action);
    EXPECT_EQ("&k=v&Submit=submit", body);
    EXPECT_TRUE(IsInformationVerifiedPage("<span class=\"pagetitle\">Information Verified</span>"));
}

}  // namespace
