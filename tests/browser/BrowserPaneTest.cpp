// The browser pane: its rules as tables, then the real pane on the browser
// engine against the fake eBay over TLS. Waits are on the pane's own state
// with time-outs; the fake holds one page for a second to see it loading.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "browser/BrowserLogic.h"
#include "browser/DlgCEFBrowser.h"
#include "browser/SimpleApp.h"
#include "core/ControlServices.h"
#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "ebay/BrowserCookies.h"
#include "mainwindow/BrowserPaneCommands.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/MessageTarget.h"
#include "signin/BrowserFixture.h"
#include "support/QtTestSupport.h"

namespace {

// ---------------------------------------------------------------- tables

TEST(BrowserLogic, StartAddressHistoryAndRecord) {
    const QString home = "https://www.ebay.com/";
    EXPECT_EQ("https://www.ebay.co.uk/", BrowserStartAddress({"Quorvane", "--url=https://www.ebay.co.uk/"}, home));
    for (const char* refused : {"--url=", "--url=javascript:alert(1)", "--url=file:///etc/passwd", "--url=ftp://x/"})
        EXPECT_EQ(home, BrowserStartAddress({"Quorvane", refused}, home)) << refused;
    EXPECT_EQ("https://www.ebay.co.uk/sch/ebayadvsearch", BrowserSearchAddress("www.ebay.co.uk"));
    EXPECT_EQ("https://www.ebay.com/sch/ebayadvsearch", BrowserSearchAddress(""));

    const QStringList sorted = {"https://a.example/", "https://www.ebay.com/itm/1"};
    EXPECT_EQ(-1, HistoryInsertIndex(sorted, "HTTPS://WWW.EBAY.COM/itm/1"));
    EXPECT_EQ(-1, HistoryInsertIndex(sorted, ""));
    EXPECT_EQ(1, HistoryInsertIndex(sorted, "https://b.example/"));
    EXPECT_EQ(0, HistoryInsertIndex(sorted, "http://z.example/"));

    const std::string longAddress = "https://www.ebay.com/itm/1?q=" + std::string(3000, 'x');
    ExternalCommandRecord r = BrowserHandOverRecord(longAddress);
    EXPECT_EQ(2047u, std::strlen(r.url));
    EXPECT_EQ(0, std::memcmp(r.url, longAddress.data(), 2047));
    EXPECT_EQ(1, r.fromOtherInstance);
    EXPECT_EQ(0, r.kind);
    EXPECT_EQ(0, r.count);
    // A character cut in two is left out whole.
    r = BrowserHandOverRecord("https://www.ebay.com/?q=" + std::string(2022, 'x') + "\xc3\xa9");
    EXPECT_EQ(2046u, std::strlen(r.url));
}

TEST(BrowserLogic, ErrorPageEscapesItsTexts) {
    EXPECT_EQ("", BrowserErrorPage("https://x/", "aborted", -3));
    EXPECT_EQ(
        "<html><body bgcolor=\"white\"><h2>Failed to load URL https://x/&lt;script&gt;alert(1)&lt;/script&gt; with "
        "error &quot;net::ERR&quot; &amp; more (-105).</h2></body></html>",
        BrowserErrorPage("https://x/<script>alert(1)</script>", "\"net::ERR\" & more", -105));
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "about:blank", "ebay.com", "data:,x"})
        EXPECT_FALSE(BrowserMayOpen(refused)) << refused;
    EXPECT_TRUE(BrowserMayOpen("HTTPS://WWW.EBAY.COM/itm/1"));
    // What "Add Item(s)" and "Add to Favorites" take of the shown page.
    for (const char* page : {"https://www.ebay.com/itm/1", "HTTP://www.ebay.de/sch/i.html?_nkw=a|b"})
        EXPECT_EQ(BrowserPageAddress(page), page);
    for (const char* own : {"data:text/html;base64,PGh0bWw+", "about:blank", "file:///etc/passwd", ""})
        EXPECT_EQ(BrowserPageAddress(own), "") << own;
}

// ---------------------------------------------------------------- the real pane

class BrowserPaneTest : public ::testing::Test {
protected:
    // One browser engine per test program: its switches, host mapping and
    // trusted CA are read once, before the application object.
    static void SetUpTestSuite() {
        fixture = new BrowserFixture();
        SimpleApp::OnBeforeCommandLineProcessing();
        qv::test::EnsureQApplication();
    }
    static void TearDownTestSuite() {
        SimpleApp::ShutDownProfile();
        delete fixture;
        fixture = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(fixture->Ready()) << fixture->Problem();
        fakes::FakeEbay& site = fixture->site;
        site.SetPage("/", "<html><head><title>Home</title></head><body>Home</body></html>");
        site.SetPage("/itm/1", "<html><head><title>Item 1</title></head><body>Item 1</body></html>");
        site.SetPage("/itm/2", "<html><head><title>Item 2</title></head><body>Item 2</body></html>");
        site.SetPage("/held", "<html><body>Held</body></html>");
        site.AddRoute("GET", "/setcookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "pane=kept; Max-Age=86400; Path=/; Secure");
            res.set_content("<html><body>cookie</body></html>", "text/html");
        });
        owner.handOver = [this](const ExternalCommandRecord& r) { handedOver.push_back(r.url); };
        owner.addFavourite = [this] { ++favourites; };
        owner.mainWindow = &mainWindow;
    }
    std::unique_ptr<CDlgCEFBrowser> MakePane() {
        auto pane = std::make_unique<CDlgCEFBrowser>(owner, nullptr);
        pane->resize(900, 600);
        pane->show();
        return pane;
    }
    static bool Loaded(const CDlgCEFBrowser& pane, const std::string& address) {
        return pane.GetCurrentAddress() == address && !(pane.LoadingState() & kBrowserLoading);
    }

    static BrowserFixture* fixture;
    BrowserPaneOwner owner;
    qv::RecordingTarget mainWindow;
    std::vector<std::string> handedOver;
    int favourites = 0;
};

BrowserFixture* BrowserPaneTest::fixture = nullptr;

TEST_F(BrowserPaneTest, LoadsPagesKeepsOneHistoryEntryAndHandsPagesOver) {
    auto pane = MakePane();
    QV_WAIT_UNTIL(pane->Browser() != nullptr, 10000);
    QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/"), 20000);

    // A page held for a second: Stop is enabled while it loads, then not.
    fakes::Fault hold;
    hold.pathRegex = "/held";
    hold.delayMs = 1000;
    fixture->site.AddFault(hold);
    pane->Navigate("https://www.ebay.com/held");
    QToolButton* stop = pane->Button(CDlgCEFBrowser::IDC_STOP);
    QV_WAIT_UNTIL(stop->isEnabled(), 10000);
    QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/held"), 20000);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(pane->Button(CDlgCEFBrowser::IDC_BACK)->isEnabled());

    // The same address in capitals keeps one history entry.
    pane->Navigate("https://www.ebay.com/itm/1");
    QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/itm/1"), 20000);
    pane->Navigate("HTTPS://WWW.EBAY.COM/itm/1");
    QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/itm/1"), 20000);
    int entries = 0;
    for (int i = 0; i < pane->AddressBox()->count(); ++i)
        entries += pane->AddressBox()->itemText(i).compare("https://www.ebay.com/itm/1", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(1, entries);
    qv::test::SaveScreenshot(*pane, "BrowserPane");

    // "Add Item(s)" hands the shown page over, once.
    QTest::mouseClick(pane->Button(CDlgCEFBrowser::IDC_ADD_ITEMS), Qt::LeftButton);
    ASSERT_EQ(1u, handedOver.size());
    EXPECT_EQ("https://www.ebay.com/itm/1", handedOver[0]);
    const std::string longAddress = "https://www.ebay.com/itm/1?q=" + std::string(3000, 'x');
    pane->Navigate(QString::fromStdString(longAddress));
    QV_WAIT_UNTIL(Loaded(*pane, longAddress), 20000);
    QTest::mouseClick(pane->Button(CDlgCEFBrowser::IDC_ADD_ITEMS), Qt::LeftButton);
    ASSERT_EQ(2u, handedOver.size());
    EXPECT_EQ(longAddress.substr(0, 2047), handedOver[1]);

    // Typed addresses other than http(s) are not opened.
    const size_t requests = fixture->site.Requests().size();
    for (const char* typed : {"file:///etc/passwd", "javascript:document.title='x'"}) {
        pane->AddressBox()->setEditText(typed);
        QTest::keyClick(pane->AddressBox()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(longAddress, pane->GetCurrentAddress()) << typed;
    }
    EXPECT_EQ(requests, fixture->site.Requests().size());
}

TEST_F(BrowserPaneTest, PageOpenerNavigatesShowsThePaneAndFailuresShowTheErrorPage) {
    auto pane = MakePane();
    QV_WAIT_UNTIL(pane->Browser() != nullptr, 10000);
    ProgramValues::SetBrowserWnd(pane->Target());
    EXPECT_EQ(0, OpenUrl("https://www.ebay.com/itm/2", 5, false, true));
    ProgramValues::SetBrowserWnd(nullptr);
    QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/itm/2"), 20000);
    QV_WAIT_UNTIL(mainWindow.Count() >= 1, 5000);
    const auto posted = mainWindow.MessagesOf(MSG_UI_MESSAGE);
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(33, static_cast<int>(posted[0].wParam));

    // A host that does not resolve: the error page names it.
    pane->Navigate("https://nohost.ebay.com/missing");
    QV_WAIT_UNTIL(pane->ShownAddress().startsWith("data:text/html;base64,"), 20000);
    const QByteArray page = QByteArray::fromBase64(pane->ShownAddress().mid(22).toLatin1());
    EXPECT_TRUE(page.startsWith("<html><body bgcolor=\"white\"><h2>Failed to load URL https://nohost.ebay.com/missing"))
        << page.toStdString();

    // The error page is the pane's own: neither button hands it on.
    EXPECT_EQ(pane->GetCurrentAddress(), "");
    QTest::mouseClick(pane->Button(CDlgCEFBrowser::IDC_ADD_ITEMS), Qt::LeftButton);
    QTest::mouseClick(pane->Button(CDlgCEFBrowser::IDC_ADD_FAVORITE), Qt::LeftButton);
    EXPECT_TRUE(handedOver.empty());
    EXPECT_EQ(favourites, 0);
}

TEST_F(BrowserPaneTest, PaneGoesOffAndOnAndItsCookiesOutliveIt) {
    CGlobals globals;
    QWidget window;
    QWidget slot(&window);
    window.resize(900, 600);
    window.show();
    int shown = 1351;
    BrowserPaneCommands commands(&window, &slot, owner);
    commands.secondSel = [&] { return shown; };
    commands.showSecondPane = [&](int pane) { shown = pane; };
    SetBrowserPaneFactory([](QWidget* parent, const BrowserPaneOwner& o) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<CDlgCEFBrowser>(o, parent);
    });
    auto pane = [&] { return static_cast<CDlgCEFBrowser*>(commands.Pane()); };
    for (int on : {0, 1, 0, 1}) {
        const bool hadPane = pane() != nullptr;
        globals.useIntBrowser = on;
        commands.UpdateBrowserPane();
        ASSERT_EQ(on != 0, pane() != nullptr);
        // A shown browser that goes away leaves the item details in its place.
        EXPECT_EQ(hadPane && !on ? 1352 : 1351, shown);
        shown = 1351;
        if (on) {
            pane()->Navigate("https://www.ebay.com/setcookie");
            QV_WAIT_UNTIL(pane()->Browser() != nullptr, 10000);
            QV_WAIT_UNTIL(Loaded(*pane(), "https://www.ebay.com/setcookie"), 20000);
        }
    }
    // The engine's end writes the cookies out; the next pane sends them.
    globals.useIntBrowser = 0;
    commands.UpdateBrowserPane();
    SimpleApp::ShutDownProfile();
    globals.useIntBrowser = 1;
    commands.UpdateBrowserPane();
    fixture->site.ClearRequests();
    pane()->Navigate("https://www.ebay.com/itm/1");
    QV_WAIT_UNTIL(pane()->Browser() != nullptr, 10000);
    QV_WAIT_UNTIL(Loaded(*pane(), "https://www.ebay.com/itm/1"), 20000);
    const auto requests = fixture->site.RequestsTo("/itm/1");
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(std::string::npos, requests.back().Header("Cookie").find("pane=kept"));
    commands.Destroy();
    SetBrowserPaneFactory(nullptr);
}

// On a busy machine the engine's network thread can fall behind as the
// profile ends: the cookie store is written out there. ctest runs this test
// with a library that makes that thread stop for a second once asked, well
// within the time the profile's end waits.
TEST_F(BrowserPaneTest, TheProfilesEndWaitsForItsCookiesWhenTheNetworkThreadFallsBehind) {
    const char* trigger = std::getenv("QV_STALL_TRIGGER");
    ASSERT_NE(trigger, nullptr) << "run through ctest, which loads the stall library";
    const std::string stalled = std::string(trigger) + ".stalled";
    std::filesystem::remove(trigger);
    std::filesystem::remove(stalled);
    {
        auto pane = MakePane();
        QV_WAIT_UNTIL(pane->Browser() != nullptr, 10000);
        pane->Navigate("https://www.ebay.com/setcookie");
        QV_WAIT_UNTIL(Loaded(*pane, "https://www.ebay.com/setcookie"), 20000);
    }
    ASSERT_TRUE(qv::WriteFileAtomic(trigger, "", 0600, nullptr));
    SimpleApp::ShutDownProfile();
    ASSERT_TRUE(std::filesystem::exists(stalled)) << "the network thread never stalled";

    const std::filesystem::path profile = qv::DataFolder(false) / "Comm" / "default";
    int rows = 0;
    EXPECT_EQ(0, ReinitCookie(profile / "Cookies", profile.parent_path() / "pane.cookies", rows));
    std::string text;
    qv::ReadWholeFile(profile.parent_path() / "pane.cookies", text);
    EXPECT_NE(std::string::npos, text.find("\tpane\tkept\n")) << text;
    std::filesystem::remove(trigger);
    std::filesystem::remove(stalled);
}

}  // namespace
