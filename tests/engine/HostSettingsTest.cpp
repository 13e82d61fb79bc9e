// Host names read from the settings: stored values reach the HTTP layer, the
// executor and the page readers; values that are not plain host names (a path,
// a port, a scheme where none belongs, blanks) are refused and the real host
// is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/TempHome.h"
#include "core/SettingsStore.h"
#include "ebay/Http.h"
#include "ebay/ItemPageSeller.h"
#include "engine/Exec.h"
#include "engine/HostSettings.h"

namespace {

// Each test gets its own temporary home for the settings store. SetUp saves the HTTP settings and
// collects the store's log lines. TearDown resets the executor and page hosts to
// default-constructed values and restores the HTTP settings, because these are set through shared
// setters that later tests read.
class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHttp_ = GetHttpSettings();
        SetSettingsStoreLogger([this](const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override {
        SetSettingsStoreLogger({});
        SetExecHosts(ExecHosts());
        SetPageHosts(PageHostSettings());
        SetHttpSettings(savedHttp_);
    }
    // Store writes one key in the hosts section. LoadHostSettings must run afterwards for the
    // value to reach the hosts. ChangedHostSettings reads the stored values without a load.
    void Store(const char* key, const char* value) { WriteSettingString(kHostSettingsSection, key, value); }

    TempHome home_;
    HttpSettings savedHttp_;
    std::vector<std::string> logged_;
};

// An offerHost left in memory is replaced, so a load with nothing stored brings every host back to
// its built-in value. Nothing is logged, and nothing counts as changed.
TEST_F(HostSettingsTest, NothingStoredGivesTheRealHosts) {
    SetExecHosts(ExecHosts{.offerHost = "left.over"});
    LoadHostSettings();
    EXPECT_EQ(GetExecHosts().offerHost, "offer.ebay.com");
    EXPECT_EQ(GetExecHosts().ukSignInHost, "signin.ebay.co.uk");
    EXPECT_EQ(GetPageHosts().feedbackPageAddress, "https://feedback.ebay.com");
    EXPECT_EQ(GetHttpSettings().ebayDomains, DefaultHttpSettings().ebayDomains);
    EXPECT_EQ(GetHttpSettings().usPagesHost, "www.ebay.com");
    EXPECT_TRUE(logged_.empty());
    EXPECT_TRUE(ChangedHostSettings().empty());
}

// Each stored value reaches its user: the executor hosts, the page hosts or the HTTP settings.
// SignInHost was not stored, so it keeps its default. "example.test, example.co.test" is split at
// the comma and trimmed into two domains.
TEST_F(HostSettingsTest, StoredHostsReachEveryUser) {
    Store("OfferHost", "offer.example.test");
    Store("MyEbayHost", "my.example.test");
    Store("ExchangeRateHost", "rates.example.test");
    Store("ProfileLinkPrefix", "https://members.example.");
    Store("FeedbackPageAddress", "https://feedback.example.test");
    Store("EbayDomains", "example.test, example.co.test");
    Store("CaBundle", "/etc/quorvane/extra-ca.pem");
    LoadHostSettings();
    EXPECT_EQ(GetExecHosts().offerHost, "offer.example.test");
    EXPECT_EQ(GetExecHosts().myEbayHost, "my.example.test");
    EXPECT_EQ(GetExecHosts().exchangeRateHost, "rates.example.test");
    EXPECT_EQ(GetExecHosts().signInHost, "signin.ebay.com");
    EXPECT_EQ(GetPageHosts().profileLinkPrefix, "https://members.example.");
    EXPECT_EQ(GetPageHosts().feedbackPageAddress, "https://feedback.example.test");
    EXPECT_EQ(GetHttpSettings().ebayDomains, (std::vector<std::string>{"example.test", "example.co.test"}));
    EXPECT_EQ(GetHttpSettings().caBundle, "/etc/quorvane/extra-ca.pem");
    EXPECT_TRUE(logged_.empty());

    // Each changed value is named for the event log's warning at start; a
    // stored default is no change.
    Store("SignInHost", "signin.ebay.com");
    // The list has one line per key whose stored value differs from its built-in. The lines come
    // in a fixed order, not the order stored: MyEbayHost comes before OfferHost although it was
    // stored after it. SignInHost, stored equal to its default, gets no line. The empty built-in
    // CaBundle shows as "".
    EXPECT_EQ(ChangedHostSettings(),
              (std::vector<std::string>{
                  "Setting [Options\\Hosts] MyEbayHost is \"my.example.test\", not the built-in \"my.ebay.com\"",
                  "Setting [Options\\Hosts] OfferHost is \"offer.example.test\", not the built-in \"offer.ebay.com\"",
                  "Setting [Options\\Hosts] ExchangeRateHost is \"rates.example.test\", not the built-in "
                  "\"www.x-rates.com\"",
                  "Setting [Options\\Hosts] ProfileLinkPrefix is \"https://members.example.\", not the built-in "
                  "\"https://myworld.ebay.\"",
                  "Setting [Options\\Hosts] FeedbackPageAddress is \"https://feedback.example.test\", not the "
                  "built-in \"https://feedback.ebay.com\"",
                  "Setting [Options\\Hosts] EbayDomains is \"example.test, example.co.test\", not the built-in "
                  "\"ebay.com,ebay.co.uk,ebay.de,ebay.fr,ebay.it,ebay.es,ebay.ca,ebay.com.au,ebay.at,ebay.ch,ebay.be,"
                  "ebay.nl,ebay.ie,ebay.in,ebay.com.sg,ebay.com.my,ebay.ph,ebay.pl,ebay.com.hk\"",
                  "Setting [Options\\Hosts] CaBundle is \"/etc/quorvane/extra-ca.pem\", not the built-in \"\"",
              }));
}

// The two service addresses are compared with their built-ins like the host keys. A stored
// built-in value gives no line, and no load is needed for ChangedHostSettings to see them.
TEST_F(HostSettingsTest, TheServiceAddressesTheWindowsReadAreWarnedOfToo) {
    Store("MemberServiceBase", "https://members.quorvane.com");  // the built-in value: no warning
    Store("WebSnipeMembersPage", "https://sync.quorvane.com/qv/members.php");
    EXPECT_TRUE(ChangedHostSettings().empty());
    Store("MemberServiceBase", "https://members.example.test");
    Store("WebSnipeMembersPage", "https://snipes.example.test/list.php");
    EXPECT_EQ(ChangedHostSettings(),
              (std::vector<std::string>{
                  "Setting [Options\\Hosts] MemberServiceBase is \"https://members.example.test\", not the built-in "
                  "\"https://members.quorvane.com\"",
                  "Setting [Options\\Hosts] WebSnipeMembersPage is \"https://snipes.example.test/list.php\", not the "
                  "built-in \"https://sync.quorvane.com/qv/members.php\"",
              }));
}

// Each bad value is stored alone, loaded, checked and then blanked. The host cases cover a path, a
// port, user info, a scheme, a blank and a leading or trailing dot. The address cases cover a
// missing scheme, a path and a script or ftp scheme. The domain cases cover one bad entry and
// empty entries; either one refuses the whole list.
TEST_F(HostSettingsTest, ValuesThatAreNotHostNamesKeepTheDefault) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"OfferHost", "evil.test/ws/eBayISAPI.dll?x="},
        {"OfferHost", "evil.test:8443"},
        {"OfferHost", "user@evil.test"},
        {"OfferHost", "https://evil.test"},
        {"OfferHost", "evil test"},
        {"OfferHost", ".evil.test"},
        {"OfferHost", "evil.test."},
        {"FeedbackPageAddress", "feedback.example.test"},
        {"FeedbackPageAddress", "https://feedback.example.test/path"},
        {"FeedbackPageAddress", "javascript:alert(1)"},
        {"ProfileLinkPrefix", "ftp://members.example."},
        {"EbayDomains", "example.test,evil.test/x"},
        {"EbayDomains", " , "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        logged_.clear();
        Store(c.key, c.value);
        LoadHostSettings();
        EXPECT_EQ(GetExecHosts().offerHost, "offer.ebay.com");
        EXPECT_EQ(GetPageHosts().feedbackPageAddress, "https://feedback.ebay.com");
        EXPECT_EQ(GetPageHosts().profileLinkPrefix, "https://myworld.ebay.");
        EXPECT_EQ(GetHttpSettings().ebayDomains, DefaultHttpSettings().ebayDomains);
        // Exactly one log line per case, naming the key, shows the refusal is reported once and
        // the other keys are untouched.
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find(c.key), std::string::npos);
        // An empty stored value must count as nothing stored. Otherwise the next case would log a
        // second line, and its size check would fail.
        WriteSettingString(kHostSettingsSection, c.key, "");
    }
}

}  // namespace

namespace {

// A connectTo list set in code survives a load while nothing is stored under ConnectTo.
TEST_F(HostSettingsTest, ConnectToTakesOnlyLoopbackTargets) {
    HttpSettings start = GetHttpSettings();
    start.connectTo = {"kept:443:127.0.0.1:1"};
    SetHttpSettings(start);
    LoadHostSettings();
    EXPECT_EQ(GetHttpSettings().connectTo, std::vector<std::string>{"kept:443:127.0.0.1:1"})
        << "nothing stored leaves the list alone";

    Store("ConnectTo",
          "www.ebay.com:443:127.0.0.1:8443;;:80:127.0.0.1:8080;www.ebay.com:443:10.0.0.5:443;"
          "www.ebay.com:443:127.0.0.1:;www.ebay.com:443:evil.example:443;x:1:127.0.0.1:99x");
    LoadHostSettings();
    EXPECT_EQ(GetHttpSettings().connectTo,
              (std::vector<std::string>{"www.ebay.com:443:127.0.0.1:8443", ":80:127.0.0.1:8080"}));
    EXPECT_EQ(logged_.size(), 4u) << "each refused entry is logged";
}

}  // namespace
