// The executor's short operations against the fakes: the exchange rates read
// from the rate page over plain http, and adding an auction to the eBay watch
// list with its note.
#include <gtest/gtest.h>
#include <httplib.h>

#include <vector>

#include "ExecFixture.h"
#include "RecordingExecDump.h"
#include "core/Currency.h"
#include "engine/ExecWiring.h"
#include "engine/RequestTypes.h"

namespace {

class ExecShortTest : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        InstallExecServices();
        // The loop stops at the first row whose display code is null or empty, so only the rows
        // before that end marker are saved, in table order; TearDown walks the same rows and
        // restores them by index.
        for (CurrencyEntry* row = GetCurrencyTable(); row->displayCode && *row->displayCode; ++row)
            savedRates_.push_back(row->rate);
    }

    void TearDown() override {
        size_t i = 0;
        for (CurrencyEntry* row = GetCurrencyTable(); row->displayCode && *row->displayCode; ++row)
            row->rate = savedRates_[i++];
        // Rates are put back before the base fixture tears down, and the rate site is stopped
        // last, only if a test started it.
        ExecFixture::TearDown();
        if (rateSite_)
            rateSite_->Stop();
    }

    // The rate page's site: plain http on port 80 of its host.
    fakes::FakeEbay& RateSite() {
        // The same fake server type plays the rate page, but with https off and answering only for
        // the exchange-rate host.
        fakes::FakeEbay::Options options;
        options.https = false;
        options.hosts = {GetExecHosts().exchangeRateHost};
        rateSite_ = std::make_unique<fakes::FakeEbay>(options);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(rateSite_->Start());
        HttpSettings settings = GetHttpSettings();
        // Only the fake's port-80 redirections are added, and they are appended to the settings
        // already in force, so the fixture's own entries stay.
        for (const std::string& entry : rateSite_->ConnectToEntries())
            if (entry.find(":80:") != std::string::npos)
                settings.connectTo.push_back(entry);
        SetHttpSettings(settings);
        return *rateSite_;
    }

    // Rows without an ISO code are skipped; nullptr when no row matches, which the tests catch
    // with ASSERT_TRUE.
    static CurrencyEntry* ByIso(const char* iso) {
        for (CurrencyEntry* row = GetCurrencyTable(); row->displayCode && *row->displayCode; ++row)
            if (row->isoCode && std::string(row->isoCode) == iso)
                return row;
        return nullptr;
    }

    // Every recorded request as one text: method, host, path, query, headers and body.
    std::string Everything() const {
        std::string all;
        for (const fakes::RecordedRequest& r : site_.Requests()) {
            all += r.method + " " + r.host + r.path + "?" + r.query + "\n";
            for (const auto& [name, value] : r.headers) all += name + ": " + value + "\n";
            all += r.body + "\n";
        }
        return all;
    }

    std::vector<double> savedRates_;
    std::unique_ptr<fakes::FakeEbay> rateSite_;
};

TEST_F(ExecShortTest, ExchangeRatesAreReadFromTheRatePage) {
    CurrencyEntry* euro = ByIso("EUR");
    CurrencyEntry* pound = ByIso("GBP");
    CurrencyEntry* dollar = ByIso("USD");
    ASSERT_TRUE(euro && pound && dollar);
    // The page below has no pound row, so this preset 0.5 must survive the update untouched.
    pound->rate = 0.5;
    fakes::FakeEbay& rates = RateSite();
    rates.SetPage(
        "/table/",
        "<html><body><table>"
        "<tr><td>Euro</td><td><a href='https://www.x-rates.com/graph/?from=USD&amp;to=EUR'>0.912345</a>"
        "</td></tr>"
        "<tr><td>US Dollar</td><td><a href='https://www.x-rates.com/graph/?from=USD&amp;to=USD'>7.5</a>"
        "</td></tr></table></body></html>");
    // The page offers 7.5 for the dollar, yet the dollar must end at 1.0, so that row of the page
    // must not be taken.
    EXPECT_EQ(0, Run(GET_CURRENCY_RATES, nullptr));
    ASSERT_EQ(1u, rates.Requests().size());
    EXPECT_EQ("from=USD", rates.Requests()[0].query);
    EXPECT_DOUBLE_EQ(0.912345, euro->rate);
    EXPECT_DOUBLE_EQ(0.5, pound->rate);  // not on the page: kept
    EXPECT_DOUBLE_EQ(1.0, dollar->rate);
}

TEST_F(ExecShortTest, ExchangeRatesUnreachableReportTheTransferAndKeepTheRates) {
    CurrencyEntry* euro = ByIso("EUR");
    ASSERT_TRUE(euro);
    euro->rate = 0.8;
    HttpSettings settings = GetHttpSettings();
    // The rate host's port 80 is sent to port 1 on the loopback address, where nothing is expected
    // to listen; the entry is put at the front of the list.
    settings.connectTo.insert(settings.connectTo.begin(),
                              GetExecHosts().exchangeRateHost + ":80:127.0.0.1:1");
    SetHttpSettings(settings);
    const int result = Run(GET_CURRENCY_RATES, nullptr);
    // Only a value between 7000 and 8000 is checked, the band this test reads as a failed
    // transfer, not an exact code.
    EXPECT_GT(result, 7000);
    EXPECT_LT(result, 8000);
    EXPECT_DOUBLE_EQ(0.8, euro->rate);
}

TEST_F(ExecShortTest, WatchListTakesTheItemAndItsNoteWithTheAccountsCookies) {
    struct Case {
        const char* notes;
        const char* postedNote;  // empty: no note is posted
    };
    // Spaces, '&' and '=' in a note come out percent-encoded, e.g. "cheap&LineID=1" is posted as
    // "cheap%26LineID%3D1", so the note stays one field.
    const Case cases[] = {
        {"", ""},
        {"ask about postage", "ask%20about%20postage"},
        // A note cannot add fields of its own to the form.
        {"cheap&LineID=1&Note=x", "cheap%26LineID%3D1%26Note%3Dx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        site_.ClearRequests();
        auto a = AddAuction("150000000001", 1500);
        a->SetNotes(c.notes);
        EXPECT_EQ(0, Run(ADD_WATCH_LIST, a.get()));

        const auto tracks = site_.RequestsTo("/ws/eBayISAPI.dll");
        ASSERT_FALSE(tracks.empty());
        EXPECT_EQ("GET", tracks[0].method);
        EXPECT_EQ("MakeTrack&item=150000000001&fromMakeTrack=true", tracks[0].query);
        EXPECT_NE(std::string::npos, tracks[0].Header("Cookie").find("session=signed-in-bob"));
        // An empty note sends only the MakeTrack GET; a non-empty one adds exactly one POST to the
        // note page.
        if (*c.postedNote) {
            ASSERT_EQ(2u, tracks.size());
            EXPECT_EQ("POST", tracks[1].method);
            EXPECT_EQ("my.ebay.com", tracks[1].host);
            EXPECT_EQ("MyEbayBeta&SubmitAction.AddNote=x&isBulkNotesSaveMode=true", tracks[1].query);
            EXPECT_EQ(std::string("SubmitAction.AddNote=Save&Note=") + c.postedNote + "&LineID=150000000001",
                      tracks[1].body);
        } else {
            EXPECT_EQ(1u, tracks.size());
        }
        // The password travels nowhere: the cookies speak for the account.
        const std::string all = Everything();
        EXPECT_EQ(std::string::npos, all.find("pa ss&word"));
        EXPECT_EQ(std::string::npos, all.find("pa%20ss%26word"));
        EXPECT_EQ(std::string::npos, all.find("pa+ss%26word"));
    }
}

TEST_F(ExecShortTest, WatchListDiagnosticsHoldNoSecret) {
    RecordingExecDump dump;
    // The executor is rebuilt around the recording dump, so everything it writes to its
    // diagnostics can be searched afterwards.
    exec_ = std::make_unique<CExec>(0, &dump);
    auto a = AddAuction("150000000003", 1500);
    a->SetNotes("a note");
    EXPECT_EQ(0, Run(ADD_WATCH_LIST, a.get()));
    // The note's post is logged with p=0, while the session cookie and both encoded spellings of
    // the password must not show up.
    ASSERT_NE(std::string::npos, dump.text.find("SendToEbay.AddNote\tp=0"));
    EXPECT_NE(std::string::npos, dump.text.find("MakeTrack"));
    EXPECT_EQ(std::string::npos, dump.text.find("signed-in-bob"));
    EXPECT_EQ(std::string::npos, dump.text.find("pa%20ss%26word"));
    EXPECT_EQ(std::string::npos, dump.text.find("pa+ss%26word"));
}

TEST_F(ExecShortTest, WatchListFailureIsNotHiddenByTheNote) {
    // The watch-list request cannot be delivered; the note's post can.
    LeadNowhere("dead.ebay.com", 443);
    ExecHosts hosts = GetExecHosts();
    hosts.trackingHost = "dead.ebay.com";
    SetExecHosts(hosts);
    auto a = AddAuction("150000000002", 1500);
    a->SetNotes("a note");
    const int result = Run(ADD_WATCH_LIST, a.get());
    // Hosts are reset to the defaults right after the run, before any check, so later tests see
    // the usual hosts.
    SetExecHosts(ExecHosts{});
    EXPECT_GT(result, 7000);
    EXPECT_LT(result, 8000);
    // The note was still sent.
    EXPECT_EQ(1u, site_.RequestsTo("/ws/eBayISAPI.dll").size());
}

}  // namespace
