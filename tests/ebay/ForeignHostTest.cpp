// An account's cookies, its password and the US site's forced headers against
// a stranger's server, reached directly or through eBay's redirects.
#include "ebay/HttpFixture.h"
#include "ebay/TextUtil.h"
#include "fakes/ForeignHost.h"

namespace {

// The account's jar and the no-account jar both hold eBay cookies and one
// cookie set for the stranger's own domain.
const char kJar[] =
    "# Netscape HTTP Cookie File\n\n"
    ".ebay.com\tTRUE\t/\tTRUE\t4070908800\tebaysession\tS3ss10n\n"
    "#HttpOnly_.ebay.com\tTRUE\t/\tFALSE\t0\tnonsession\tN0ns\n"
    ".evil.test\tTRUE\t/\tFALSE\t4070908800\tplanted\tP1ant\n";

class ForeignHostFixture : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        ASSERT_TRUE(foreign_.Start());
        HttpSettings settings = GetHttpSettings();
        settings.caBundle = (root_ / "both-cas.pem").string();
        ASSERT_TRUE(foreign_.WriteCaBundle(settings.caBundle, site_.CaFile()));
        for (const std::string& entry : foreign_.ConnectToEntries()) settings.connectTo.push_back(entry);
        SetHttpSettings(settings);
        for (const char* method : {"GET", "POST"})
            site_.AddRoute(method, "/go", [](const httplib::Request& req, httplib::Response& res) {
                res.status = std::stoi(req.get_param_value("status"));
                res.set_header("Location", req.get_param_value("to"));
            });
        ResetCookieFileClaims();
    }
    void TearDown() override {
        foreign_.Stop();
        HttpFixture::TearDown();
    }

    fakes::ForeignHost foreign_;
};

TEST_F(ForeignHostFixture, NothingOfTheAccountReachesAStranger) {
    const std::string target = "https://shop.evil.test/collect?x=1";
    enum Route { kDirect, kRedirect, kManualRedirect, kPostRedirect };
    const char* const routeNames[] = {"direct", "302", "manual 302", "307 of a post"};
    for (int json = 0; json < 2; ++json)
        for (Route route : {kDirect, kRedirect, kManualRedirect, kPostRedirect})
            for (bool withPassword : {false, true})
                for (const char* account : {"alice", ""}) {
                    const std::string label = std::string(json ? "json " : "form ") + routeNames[route] +
                                              (withPassword ? " password " : " ") + "account=" + account;
                    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kJar));
                    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("default"), kJar));
                    site_.ClearRequests();
                    foreign_.ClearRequests();
                    refusals_.clear();

                    auto r =
                        Request(route == kDirect ? target
                                                 : "https://www.ebay.com/go?status=" +
                                                       std::string(route == kPostRedirect ? "307" : "302") +
                                                       "&to=" + ebay::UrlEncoded(target),
                                account);
                    r.json = static_cast<unsigned char>(json);
                    r.manualRedirect = route == kManualRedirect ? 1 : 0;
                    if (route == kPostRedirect)
                        r.postData = "a=1";
                    if (withPassword) {
                        r.password = "S3cr%21t";
                        r.postData = json ? "{\"userid\":\"alice\", \"password\" : \"S3cr!t\"}"
                                          : "userid=alice&pass=S3cr%21t";
                    }
                    const int code = http_.Execute(&r);

                    for (const fakes::RecordedRequest& got : foreign_.Requests()) {
                        EXPECT_EQ("", got.Header("Cookie")) << label;
                        EXPECT_EQ("shop.evil.test", got.host) << label;
                        EXPECT_EQ("", got.Header("Origin")) << label;
                        EXPECT_EQ(std::string::npos, got.Header("Referer").find("/itm/")) << label;
                        EXPECT_EQ(std::string::npos, got.body.find("S3cr")) << label;
                    }
                    const bool sent = !foreign_.Requests().empty();
                    const bool refused = withPassword || (route == kDirect && *account);
                    EXPECT_EQ(!refused, sent) << label;
                    if (refused) {
                        EXPECT_EQ(RC_ADDRESS_REFUSED, code) << label;
                        ASSERT_EQ(1u, refusals_.size()) << label;
                        EXPECT_EQ("Refused to send account data to https://shop.evil.test", refusals_[0])
                            << label;
                    } else {
                        EXPECT_EQ(0, code) << label;
                        EXPECT_NE(std::string::npos, r.responseText.find("foreign")) << label;
                    }
                    // The eBay hop itself got the account's eBay cookies, and
                    // nothing the stranger could set is kept.
                    if (route != kDirect) {
                        ASSERT_EQ(1u, site_.RequestsTo("/go").size()) << label;
                        EXPECT_NE(std::string::npos,
                                  site_.RequestsTo("/go")[0].Header("Cookie").find("ebaysession=S3ss10n"))
                            << label;
                        EXPECT_EQ(std::string::npos,
                                  site_.RequestsTo("/go")[0].Header("Cookie").find("planted"))
                            << label;
                    }
                }
}

// JSON requests on eBay's hosts name the US site as their origin, while the
// Host and with it the cookies sent are always the address's own.
TEST_F(ForeignHostFixture, JsonRequestsSendTheCookiesOfTheirOwnHost) {
    const std::string jar = std::string(kJar) + ".ebay.co.uk\tTRUE\t/\tTRUE\t4070908800\tuksession\tUK\n";
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), jar));
    site_.SetPage("/bid", "ok");
    struct Case {
        const char* address;
        const char* host;
        const char* cookie;
        const char* notCookie;
    } cases[] = {
        {"https://www.ebay.com/bid", "www.ebay.com", "ebaysession=S3ss10n", "uksession"},
        {"https://offer.ebay.com/bid", "offer.ebay.com", "ebaysession=S3ss10n", "uksession"},
        {"https://offer.ebay.co.uk/bid", "offer.ebay.co.uk", "uksession=UK", "ebaysession"},
    };
    for (const Case& c : cases) {
        site_.ClearRequests();
        auto r = Request(c.address);
        r.json = 1;
        ASSERT_EQ(0, http_.Execute(&r)) << c.address;
        const auto got = site_.RequestsTo("/bid");
        ASSERT_EQ(1u, got.size()) << c.address;
        EXPECT_EQ(c.host, got[0].host) << c.address;
        EXPECT_EQ("https://www.ebay.com", got[0].Header("Origin")) << c.address;
        EXPECT_EQ("https://www.ebay.com/itm/194133643983?&LH_Auction=1", got[0].Header("Referer"))
            << c.address;
        EXPECT_NE(std::string::npos, got[0].Header("Cookie").find(c.cookie)) << c.address;
        EXPECT_EQ(std::string::npos, got[0].Header("Cookie").find(c.notCookie)) << c.address;
        EXPECT_EQ(std::string::npos, got[0].Header("Cookie").find("planted")) << c.address;
    }
}

// Two accounts whose names come out as one file name never share a session;
// neither does an account that would use the no-account jar.
TEST_F(ForeignHostFixture, AccountsThatWouldShareACookieFileAreRefused) {
    site_.SetPage("/p", "ok");
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("abcc"), kJar));
    auto first = Request("https://www.ebay.com/p", "abcc");
    ASSERT_EQ(0, http_.Execute(&first));

    auto second = Request("https://www.ebay.com/p", "ab*c");
    EXPECT_EQ(RC_COOKIE_FILE_SHARED, http_.Execute(&second));
    ASSERT_EQ(1u, refusals_.size());
    EXPECT_NE(std::string::npos, refusals_[0].find("\"ab*c\"")) << refusals_[0];
    EXPECT_NE(std::string::npos, refusals_[0].find("\"abcc\"")) << refusals_[0];
    EXPECT_EQ(1u, site_.RequestsTo("/p").size());  // the second was never sent

    for (const char* name : {"default", "de>ault"}) {
        refusals_.clear();
        auto jar = Request("https://www.ebay.com/p", name);
        EXPECT_EQ(RC_COOKIE_FILE_SHARED, http_.Execute(&jar)) << name;
        ASSERT_EQ(1u, refusals_.size());
        EXPECT_NE(std::string::npos, refusals_[0].find("without an account")) << refusals_[0];
    }

    struct Case {
        const char* account;
        std::vector<std::string> accounts;
        std::optional<std::string> rival;
    } cases[] = {
        {"ab*c", {"abcc", "ab*c"}, "abcc"},    {"abcc", {"abcc", "ab*c"}, "ab*c"},
        {"ab/c", {"abcc", "x"}, std::nullopt}, {"bob", {"bob"}, std::nullopt},
        {"", {"default"}, std::nullopt},       {"default", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rival, FindCookieFileRival(c.account, c.accounts)) << c.account;
}

}  // namespace
