#include <curl/curl.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "core/Syncronize.h"
#include "ebay/HttpFixture.h"
#include "fakes/TestCertificates.h"
#include "platform/FileLock.h"

namespace {

std::set<std::string> CookieSet(const std::string& header) {
    std::set<std::string> out;
    std::stringstream in(header);
    std::string part;
    while (std::getline(in, part, ';')) {
        part.erase(0, part.find_first_not_of(' '));
        if (!part.empty())
            out.insert(part);
    }
    return out;
}

TEST_F(HttpFixture, GetAndPostSendStoredCookiesAndStoreNewOnes) {
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
    AddSetCookieRoute("/c", "fresh=1");

    auto get = Request("https://www.ebay.com/c?x=1");
    ASSERT_EQ(0, http_.Execute(&get));
    EXPECT_NE(std::string::npos, get.responseText.find("HTTP/1.1 200"));  // headers in front of the body
    EXPECT_NE(std::string::npos, get.responseText.find("\r\n\r\nok"));

    auto post = Request("https://www.ebay.com/c");
    post.postData = "a=1&b=2";
    ASSERT_EQ(0, http_.Execute(&post));

    auto requests = site_.RequestsTo("/c");
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ((std::set<std::string>{"session=S3ss10n", "nonce=abc"}),
              CookieSet(requests[0].Header("Cookie")));
    EXPECT_EQ("POST", requests[1].method);
    EXPECT_EQ("a=1&b=2", requests[1].body);
    EXPECT_EQ("application/x-www-form-urlencoded", requests[1].Header("Content-Type"));
    EXPECT_EQ((std::set<std::string>{"session=S3ss10n", "nonce=abc", "fresh=1"}),
              CookieSet(requests[1].Header("Cookie")));

    const std::string file = ReadFile(CookieFile("alice"));
    EXPECT_EQ(0u, file.find("# Netscape HTTP Cookie File\n"));
    EXPECT_NE(std::string::npos, file.find("\tfresh\t1\n"));
    EXPECT_NE(std::string::npos, file.find("#HttpOnly_.ebay.com\t"));
    EXPECT_NE(std::string::npos, file.find("\tforeign\tnope\n"));  // kept, never sent to eBay
    EXPECT_EQ(0600u,
              static_cast<unsigned>(std::filesystem::status(CookieFile("alice")).permissions()) & 0777u);
}

TEST_F(HttpFixture, CurlCommandLineSendsTheSameCookiesFromTheFile) {
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
    AddSetCookieRoute("/c", "fresh=1");
    auto get = Request("https://www.ebay.com/c");
    ASSERT_EQ(0, http_.Execute(&get));  // the file is now one that our writer made

    std::string command = "curl -s -o /dev/null --max-time 20 --cacert '" + site_.CaFile() + "'";
    for (const std::string& entry : site_.ConnectToEntries()) command += " --connect-to " + entry;
    command += " -b '" + CookieFile("alice").string() + "' https://www.ebay.com/c";
    ASSERT_EQ(0, system(command.c_str())) << command;

    auto requests = site_.RequestsTo("/c");
    ASSERT_EQ(2u, requests.size());
    auto again = Request("https://www.ebay.com/c");
    ASSERT_EQ(0, http_.Execute(&again));
    requests = site_.RequestsTo("/c");
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(CookieSet(requests[2].Header("Cookie")), CookieSet(requests[1].Header("Cookie")));
    EXPECT_EQ(3u, CookieSet(requests[1].Header("Cookie")).size());
}

TEST_F(HttpFixture, BrowserHeadersInOrderForFormAndJsonRequests) {
    site_.SetPage("/h", "ok");
    http_.SetAcceptLanguage("de-DE");
    http_.SetUkSite(1);
    auto form = Request("https://www.ebay.co.uk/h");
    ASSERT_EQ(0, http_.Execute(&form));
    auto json = Request("https://www.ebay.co.uk/h");
    json.json = 1;
    json.postData = "{\"a\":1}";
    json.extraHeader = "X-Extra: yes";
    ASSERT_EQ(0, http_.Execute(&json));

    auto requests = site_.RequestsTo("/h");
    ASSERT_EQ(2u, requests.size());
    const auto& f = requests[0];
    EXPECT_EQ("GET", f.method);
    EXPECT_NE(std::string::npos, f.Header("User-Agent").find("Chrome/57.0.2987.133"));
    EXPECT_EQ("EBAY-GB", f.Header("X-EBAY-SOA-GLOBAL-ID"));
    EXPECT_EQ("en-gb,de-DE", f.Header("Accept-Language"));
    EXPECT_EQ("text/plain,text/html;q=0.9,*/*;q=0.8", f.Header("Accept"));
    EXPECT_EQ("no-cache", f.Header("Cache-Control"));
    const auto& j = requests[1];
    EXPECT_EQ("POST", j.method);
    EXPECT_NE(std::string::npos, j.Header("User-Agent").find("Firefox/88.0"));
    EXPECT_EQ("application/json; charset=utf-8", j.Header("Content-Type"));
    EXPECT_EQ("www.ebay.co.uk", j.Header("Host"));  // never another host than the address's
    EXPECT_EQ("https://www.ebay.com", j.Header("Origin"));
    EXPECT_EQ("https://www.ebay.com/itm/194133643983?&LH_Auction=1", j.Header("Referer"));
    EXPECT_EQ("yes", j.Header("X-Extra"));
    EXPECT_EQ("Trailers", j.Header("TE"));

    http_.SetAcceptLanguage("");
    auto plain = Request("https://www.ebay.co.uk/h");
    ASSERT_EQ(0, http_.Execute(&plain));
    EXPECT_EQ("en-US,en;", site_.RequestsTo("/h").back().Header("Accept-Language"));
}

TEST_F(HttpFixture, UntrustedCertificateFailsWithTransferCodeAndText) {
    fakes::FakeEbay::Options other;
    other.caCommonName = "Someone Else's CA";
    fakes::FakeEbay stranger(other);
    ASSERT_TRUE(stranger.Start());
    HttpSettings settings = GetHttpSettings();
    settings.connectTo = stranger.ConnectToEntries();  // our CA bundle stays the first site's
    SetHttpSettings(settings);

    auto r = Request("https://www.ebay.com/anything");
    const int code = http_.Execute(&r);
    EXPECT_EQ(7000 + CURLE_PEER_FAILED_VERIFICATION, code);
    EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, r.result);
    EXPECT_TRUE(stranger.Requests().empty());
    char text[256];
    FormatCommErrorText(code, text, sizeof text);
    EXPECT_EQ(std::string("Comunication error ") + curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION), text);
}

TEST(FormatCommErrorText, Range) {
    char text[256];
    EXPECT_STREQ("", FormatCommErrorText(7000, text, sizeof text));
    EXPECT_STREQ("", FormatCommErrorText(7095, text, sizeof text));
    EXPECT_EQ(std::string("Comunication error ") + curl_easy_strerror(CURLE_OPERATION_TIMEDOUT),
              FormatCommErrorText(7028, text, sizeof text));
    char small[8];
    EXPECT_STREQ("Comunic", FormatCommErrorText(7028, small, sizeof small));
}

// Addresses that would carry the account's password, credentials or cookies
// off eBay's hosts or over plain http are refused before anything is sent.
TEST_F(HttpFixture, AccountDataNeverLeavesHttpsEbayHosts) {
    site_.SetPage("/p", "ok");
    struct Case {
        const char* address;
        const char* user;
        const char* password;
        const char* post;
        bool refused;
    } cases[] = {
        {"http://www.ebay.com/p", "alice", "", "", true},  // account cookies over http
        {"https://www.ebay.com/p", "alice", "", "", false},
        {"https://www.example.net/p", "", "secret", "pass=secret", true},  // password off eBay
        {"http://www.ebay.com/p", "", "", "userid=a&pass=secret", true},   // password over http
        {"https://www.ebay.com.evil.net/p", "", "", "pass=x", true},       // look-alike host
        {"https://signin.ebay.com/p", "", "secret", "pass=secret", false},
        {"https://www.example.net/p", "alice", "", "a=1", true},  // an account's request stays on eBay
        {"https://www.example.net/p", "", "", "a=1", false},      // no account: goes, without cookies
    };
    for (const Case& c : cases) {
        site_.ClearRequests();
        refusals_.clear();
        auto r = Request(c.address, c.user);
        r.password = c.password;
        r.postData = c.post;
        const int code = http_.Execute(&r);
        if (c.refused) {
            EXPECT_EQ(RC_ADDRESS_REFUSED, code) << c.address;
            EXPECT_TRUE(site_.Requests().empty()) << c.address;
            ASSERT_EQ(1u, refusals_.size()) << c.address;
            EXPECT_EQ(std::string::npos, refusals_[0].find("/p")) << "only scheme and host are logged";
        } else {
            EXPECT_NE(RC_ADDRESS_REFUSED, code) << c.address;
            EXPECT_TRUE(refusals_.empty()) << c.address;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(CookieFile("alice")) &&
                 ReadFile(CookieFile("alice")).find("example") != std::string::npos);
}

TEST_F(HttpFixture, RedirectsOffEbayOrToHttpAreRefusedWithTheBody) {
    // The off-host target exists and would answer: only the guard stops the hop.
    site_.AddRoute("POST", "/go", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", req.get_param_value("to"));
    });
    for (int manual = 0; manual < 2; ++manual) {
        for (const char* target : {"https://evil.example.net/steal", "http://www.ebay.com/steal"}) {
            site_.ClearRequests();
            refusals_.clear();
            auto r = Request(std::string("https://www.ebay.com/go?to=") + target);
            r.postData = "userid=alice&pass=secret";
            r.manualRedirect = static_cast<unsigned char>(manual);
            EXPECT_EQ(RC_ADDRESS_REFUSED, http_.Execute(&r)) << target;
            EXPECT_TRUE(site_.RequestsTo("/steal").empty()) << target;
            EXPECT_EQ(1u, site_.RequestsTo("/go").size());
            EXPECT_EQ(1u, refusals_.size());
        }
    }
}

TEST_F(HttpFixture, RedirectLimitAndSignInRewrite) {
    site_.AddRoute("GET", "/hop/([0-9]+)", [](const httplib::Request& req, httplib::Response& res) {
        int n = std::stoi(req.path.substr(5));
        res.status = 302;
        res.set_header("Location", n > 1 ? "/hop/" + std::to_string(n - 1) : "/end?SignIn&x=1");
    });
    site_.SetPage("/end", "arrived");
    for (int manual = 0; manual < 2; ++manual) {
        // Five hops and the final redirect to /end: six redirects are followed.
        auto six = Request("https://www.ebay.com/hop/6");
        six.manualRedirect = static_cast<unsigned char>(manual);
        std::string final;
        six.finalAddress = &final;
        EXPECT_EQ(0, http_.Execute(&six)) << manual;
        EXPECT_NE(std::string::npos, six.responseText.find("arrived"));
        if (manual) {
            EXPECT_EQ("https://www.ebay.com/end?x=1", final);
        }

        auto seven = Request("https://www.ebay.com/hop/7");
        seven.manualRedirect = static_cast<unsigned char>(manual);
        EXPECT_EQ(7000 + CURLE_TOO_MANY_REDIRECTS, http_.Execute(&seven)) << manual;
    }
}

// Redirects followed for the caller: a POST answered by 301/302/303 goes on
// as a GET without its body, 307/308 repeat it; the redirect's own body is
// not part of the answer and the request keeps the address it was given.
TEST_F(HttpFixture, FollowedRedirectsGoOnAsABrowserWould) {
    for (const char* method : {"GET", "POST"})
        site_.AddRoute(method, "/moved", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", "/landing#part");
            res.set_content("REDIRECT-BODY", "text/plain");
        });
    site_.SetPage("/landing", "arrived");
    struct Case {
        int status;
        const char* method;
        const char* body;
    } cases[] = {
        {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "a=1"}, {308, "POST", "a=1"}};
    for (const Case& c : cases) {
        site_.ClearRequests();
        const std::string address = "https://www.ebay.com/moved?status=" + std::to_string(c.status);
        auto r = Request(address);
        r.postData = "a=1";
        std::string final;
        r.finalAddress = &final;
        ASSERT_EQ(0, http_.Execute(&r)) << c.status;
        const auto landed = site_.RequestsTo("/landing");
        ASSERT_EQ(1u, landed.size()) << c.status;
        EXPECT_EQ(c.method, landed[0].method) << c.status;
        EXPECT_EQ(c.body, landed[0].body) << c.status;
        EXPECT_EQ(address, landed[0].Header("Referer")) << c.status;
        EXPECT_EQ(std::string::npos, r.responseText.find("REDIRECT-BODY")) << c.status;
        EXPECT_NE(std::string::npos, r.responseText.find("arrived")) << c.status;
        EXPECT_EQ(address, r.address) << c.status;
        EXPECT_EQ("https://www.ebay.com/landing", final) << c.status;
    }
}

TEST_F(HttpFixture, StopFlagAndExitEventAbortAtTheNextBlock) {
    site_.SetPage("/big", std::string(200000, 'x'));
    auto stopped = Request("https://www.ebay.com/big");
    stopped.stop = 1;
    EXPECT_EQ(7000 + CURLE_WRITE_ERROR, http_.Execute(&stopped));

    SetExitEvent();
    auto exiting = Request("https://www.ebay.com/big");
    const int code = http_.Execute(&exiting);
    ResetExitEvent();
    EXPECT_EQ(7000 + CURLE_WRITE_ERROR, code);

    // A stop also ends a transfer whose answer is held back, with the same code.
    std::atomic<int64_t> fakeNow{1000000};
    site_.SetClockSource([&] { return fakeNow.load(); });
    site_.AddFault({.method = "GET", .pathRegex = "/held", .delayMs = 60000});
    site_.SetPage("/held", "late");
    auto held = Request("https://www.ebay.com/held");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.stop = 1;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(7000 + CURLE_WRITE_ERROR, http_.Execute(&held));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    fakeNow += 120000;  // lets the fake's held answer go
    site_.ClearFaults();
    site_.SetClockSource({});

    // A download to the caller's file counts its bytes; a temporary body file
    // gives the same text as memory.
    FILE* out = tmpfile();
    auto file = Request("https://www.ebay.com/big");
    file.type = 1;
    file.outputFile = out;
    file.headerFlag = 0;
    EXPECT_EQ(0, http_.Execute(&file));
    EXPECT_EQ(200000, file.byteCount);
    fclose(out);
    auto viaTemp = Request("https://www.ebay.com/big");
    viaTemp.useTempFile = 1;
    viaTemp.headerFlag = 0;
    EXPECT_EQ(0, http_.Execute(&viaTemp));
    EXPECT_EQ(std::string(200000, 'x'), viaTemp.responseText);
}

// The cookie-save modes against the sign-in activity state.
TEST_F(HttpFixture, CookieSaveModes) {
    AddSetCookieRoute("/c", "fresh=1");
    struct Case {
        int mode;
        int activity;
        bool written;
    } cases[] = {
        {1, 1, true}, {1, 2, true}, {2, 2, true}, {2, 1, false}, {3, 2, false}, {0, 1, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
        SetSignInActivityState(c.activity);
        auto r = Request("https://www.ebay.com/c", "alice", c.mode);
        ASSERT_EQ(0, http_.Execute(&r));
        const std::string after = ReadFile(CookieFile("alice"));
        if (c.written)
            EXPECT_NE(kStoredCookies, after) << c.mode << "/" << c.activity;
        else
            EXPECT_EQ(kStoredCookies, after) << c.mode << "/" << c.activity;  // byte-identical
    }

    // The queue's own reader of the state, once handed over, decides.
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
    SetSignInActivityState(2);
    SetSignInActivitySource([] { return 1; });
    auto r = Request("https://www.ebay.com/c", "alice", 2);
    ASSERT_EQ(0, http_.Execute(&r));
    SetSignInActivitySource(nullptr);
    EXPECT_EQ(kStoredCookies, ReadFile(CookieFile("alice")));
}

TEST_F(HttpFixture, EmptyJarCreatesNoFileAndUnsafeNamesAreMadeSafe) {
    site_.SetPage("/p", "ok");
    auto r = Request("https://www.ebay.com/p", "a/b:c");
    ASSERT_EQ(0, http_.Execute(&r));
    EXPECT_FALSE(std::filesystem::exists(CookieFile("aabhc")));
    EXPECT_EQ((cookieFolder_ / "aabhc.ZT2user").string(), http_.CookieFilePath(r));
    auto d = Request("https://www.ebay.com/p", "");
    EXPECT_EQ((cookieFolder_ / "default.ZT2user").string(), http_.CookieFilePath(d));

    AddSetCookieRoute("/c", "fresh=1");
    auto set = Request("https://www.ebay.com/c", "a/b:c");
    ASSERT_EQ(0, http_.Execute(&set));
    EXPECT_TRUE(std::filesystem::exists(CookieFile("aabhc")));
}

TEST_F(HttpFixture, TransferGoesOnWhenTheLockIsHeldTooLong) {
    ASSERT_TRUE(qv::WriteFileAtomic(CookieFile("alice"), kStoredCookies));
    AddSetCookieRoute("/c", "fresh=1");
    SetCookieLockWaitMs(100);
    qv::FileLock other(cookieFolder_ / "cookies.lock");
    ASSERT_TRUE(other.Lock(0));  // another holder of the cookie-file lock
    auto r = Request("https://www.ebay.com/c");
    EXPECT_EQ(0, http_.Execute(&r));
    other.Unlock();
    SetCookieLockWaitMs(2000);
    EXPECT_EQ((std::set<std::string>{"session=S3ss10n", "nonce=abc"}),
              CookieSet(site_.RequestsTo("/c")[0].Header("Cookie")));
    EXPECT_NE(std::string::npos, ReadFile(CookieFile("alice")).find("\tfresh\t1\n"));
}

TEST(TraceMasking, PasswordsAndCookieValuesNeverShow) {
    struct Case {
        const char* post;
        const char* password;
        const char* shown;
    } cases[] = {
        {"&userid=me&pass=p%40ss&x=1", "p@ss", "&userid=me&pass=mypassword&x=1"},
        {"&userid=me&pass=secret", "", "&userid=me&pass=mypassword"},
        {"&pwd=p%40ss&keep=1", "p@ss", "&pwd=mypassword&keep=1"},
        {"{\"user\":\"me\",\"password\":\"s\\\"x\",\"n\":1}", "",
         "{\"user\":\"me\",\"password\":\"mypassword\",\"n\":1}"},
        {"&a=1&b=2", "", "&a=1&b=2"},
        {"{\"password\" : \"s3cret\"}", "", "{\"password\" : \"mypassword\"}"},
        {"{\"pwd\":\t\"a\\\"b\",\"k\":2}", "", "{\"pwd\":\t\"mypassword\",\"k\":2}"},
        {"user=me&pwd=s3cret", "", "user=me&pwd=mypassword"},
        {"user=me&Passwd=s3cret&x=1", "", "user=me&Passwd=mypassword&x=1"},
        // The password in each encoding the program writes it in, wherever it stands.
        {"note=a<b&c\"d", "a<b&c\"d", "note=mypassword"},
        {"<p>a&lt;b&amp;c&quot;d</p>", "a<b&c\"d", "<p>mypassword</p>"},
        {"{\"v\":\"a<b&c\\\"d\"}", "a<b&c\"d", "{\"v\":\"mypassword\"}"},
        {"v=a%3Cb%26c%22d", "a<b&c\"d", "v=mypassword"},
        {"v=a<b&c\"d", "a%3Cb%26c%22d", "v=mypassword"},  // handed over URL-encoded
    };
    for (const Case& c : cases) {
        ST_STREAM r;
        r.postData = c.post;
        r.password = c.password;
        EXPECT_EQ(c.shown, r.MaskedPostData()) << c.post;
    }
    // What makes a body one that must stay on eBay's https hosts.
    for (const char* body : {"pass=x", "a=1&pwd=x", "Passwd=x", "{\"password\" : \"x\"}", "{\"pwd\":1}"})
        EXPECT_TRUE(BodyCarriesPassword(body)) << body;
    for (const char* body : {"a=1", "passport=x", "{\"passwords\":[]}", "bypass=1"})
        EXPECT_FALSE(BodyCarriesPassword(body)) << body;
    ST_STREAM r;
    r.address = "https://www.ebay.com/x";
    r.postData = "pass=secret";
    r.responseText = "HTTP/1.1 200 OK\r\nSet-Cookie: s=TOKEN; Secure\r\nContent-Type: text/html\r\n\r\nbody";
    EXPECT_EQ("HTTP/1.1 200 OK\r\nSet-Cookie: (dropped)\r\nContent-Type: text/html\r\n\r\nbody",
              r.MaskedResponseText());
    const std::string trace = r.FormatTrace();
    EXPECT_EQ(
        0u,
        trace.find(
            "ST_STREAM\r\ntype=0\tcmode=0\ttout=0\tstop=0\r\nhttps://www.ebay.com/x\r\npass=mypassword\r\n"));
    EXPECT_EQ(std::string::npos, trace.find("secret"));
}

// Only eBay's own hosts, answering over https, tell eBay's clock through their
// Date header: a plain-http answer may come from anyone on the way.
TEST_F(HttpFixture, OnlyEbaysHttpsAnswersGiveDateReadings) {
    fakes::FakeEbay::Options plainOptions;
    plainOptions.https = false;
    plainOptions.hosts.push_back("www.example.net");
    fakes::FakeEbay plain(plainOptions);
    ASSERT_TRUE(plain.Start());
    HttpSettings settings = GetHttpSettings();
    for (const std::string& entry : plain.ConnectToEntries())
        if (entry.find(":80:") != std::string::npos)
            settings.connectTo.insert(settings.connectTo.begin(), entry);
    SetHttpSettings(settings);
    int readings = 0;
    SetDateReadingSink([&readings](int64_t, uint64_t, uint64_t) { ++readings; });
    const struct {
        const char* address;
        int readings;
    } cases[] = {
        {"https://www.ebay.com/ws/eBayISAPI.dll?EbayTime", 1},
        {"https://cgi.ebay.co.uk/ws/eBayISAPI.dll?EbayTime", 1},
        {"http://www.ebay.com/ws/eBayISAPI.dll?EbayTime", 0},
        {"http://cgi.ebay.com/ws/eBayISAPI.dll?EbayTime", 0},
        {"https://www.example.net/ws/eBayISAPI.dll?EbayTime", 0},
    };
    for (const auto& c : cases) {
        readings = 0;
        auto r = Request(c.address, "", 2);
        ASSERT_EQ(0, http_.Execute(&r)) << c.address;
        EXPECT_FALSE(r.responseText.empty()) << c.address;
        EXPECT_EQ(c.readings, readings) << c.address;
    }
    SetDateReadingSink({});
    plain.Stop();
}

// An answer a cache kept (Age above 0) tells the time it was made, and a date
// before 2004 or one that does not parse tells nothing: neither is a reading.
TEST_F(HttpFixture, AnAnswerACacheKeptOrAnImpossibleDateGivesNoDateReading) {
    const struct {
        const char* name;
        const char* date;  // empty: the fake's own, made at once
        const char* age;   // empty: none
        int readings;
    } cases[] = {
        {"the fake's own Date", "", "", 1},
        {"Age 0", "", "0", 1},
        {"Age 30", "", "30", 0},
        {"Age 1", "", " 1", 0},
        {"a Date in 1999", "Fri, 17 Dec 1999 17:00:00 GMT", "", 0},
        {"a Date in 2003", "Wed, 31 Dec 2003 12:00:00 GMT", "", 0},
        {"a Date that does not parse", "soon", "", 0},
    };
    std::mutex mutex;  // the fake answers on its own thread
    const char* date = "";
    const char* age = "";
    site_.AddRoute("GET", "/dated", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (*date)
            res.set_header("Date", date);
        if (*age)
            res.set_header("Age", age);
        res.set_content("ok", "text/plain");
    });
    int readings = 0;
    SetDateReadingSink([&readings](int64_t, uint64_t, uint64_t) { ++readings; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            date = c.date;
            age = c.age;
        }
        readings = 0;
        auto r = Request("https://www.ebay.com/dated", "", 2);
        ASSERT_EQ(0, http_.Execute(&r));
        EXPECT_EQ(c.readings, readings);
        CHTTP::EbayDateReading reading;
        EXPECT_EQ(c.readings == 1, http_.LastEbayDateReading(reading));
    }
    SetDateReadingSink({});
}

}  // namespace
