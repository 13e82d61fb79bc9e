// The auction property panel over fixture auctions: one auction's lines,
// the summary of several in one currency, the picture asked for once per
// shown auction, the display-currency switch, and eBay texts shown as text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/AuctionItem.h"
#include "core/Currency.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/TempHome.h"
#include "dialogs/AuctionProperty.h"
#include "dialogs/AuctionPropertyLogic.h"
#include "dialogs/DlgItemAlert.h"
#include "engine/ManagerAuctions.h"
#include "engine/RequestTypes.h"
#include "support/QtTestSupport.h"
#include "support/WhenShown.h"

namespace {

// Stands in for the request queue. It records the type, priority, message and auction of each
// request, and reports that no bids are queued.
class RecordingQueue : public IAuctionRequestQueue {
public:
    bool AddRequest(int, int type, CAuctionItem* a, qv::MessageTarget*, int priority, int message, int, int, int,
                    const std::vector<RequestLink>&, uint64_t) override {
        requests.push_back({type, priority, message, a});
        return true;
    }
    bool IsBidQueued(CAuctionItem*, int) override { return false; }
    int CountGroupBidRequests(int, CAuctionItem*) override { return 0; }
    int DropBidRequests(CAuctionItem*) override { return 0; }
    struct Request {
        int type, priority, message;
        CAuctionItem* auction;
    };
    std::vector<Request> requests;
};

// Exchange rates for the test, put back afterwards.
struct Rates {
    // USD is fixed at rate 1.0 and the test currency at 0.8, so the converted amounts in these
    // tests can be worked out by hand.
    Rates() {
        FindCurrency(CURRENCY_USD)->rate = 1.0;
        FindCurrency(kGbp)->rate = 0.8;
    }
    ~Rates() { FindCurrency(kGbp)->rate = 0.0; }
    static constexpr int kGbp = 2;
};

class PropertyPanel : public ::testing::Test {
protected:
    // The QApplication must exist before any widget. The queue is set on the manager before the
    // panel is built over it. Links the panel would open are recorded in opened instead.
    void SetUp() override {
        qv::test::EnsureQApplication();
        globals = std::make_unique<CGlobals>();
        manager.SetQueue(&queue);
        panelWidget = std::make_unique<CAuctionProperty>(nullptr, &manager);
        panelWidget->resize(900, 240);
        panelWidget->pageOpener = [this](const std::string& a) { opened.push_back(a); };
    }
    // The panel as the user sees it: laid out again for the texts just set.
    void Shoot(const char* name) {
        // Handles pending layout requests first, so the screenshot shows the new texts at their
        // laid-out sizes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        qv::test::SaveScreenshot(*panelWidget, name);
    }
    // The panel is destroyed before the manager empties, so it is gone before the auctions it
    // shows are removed.
    void TearDown() override {
        panelWidget.reset();
        manager.RemoveAllItems(true);
    }
    // Builds an open auction that ends in an hour and adds it to the manager, which TearDown
    // empties.
    CAuctionItem* Auction(const char* number, const char* title, int currency, int price) {
        auto* a = new CAuctionItem();
        a->SetItemNumber(number);
        a->SetTitle(title);
        a->currencyId = currency;
        a->currentPrice = price;
        a->seller = "seller";
        a->state = STATE_OPEN;
        a->endTime = CTime::GetCurrentTime() + 3600;
        manager.Add(a);
        return a;
    }
    QString Text(int id) { return panelWidget->Label(id)->text(); }
    // Counts only picture requests, since the panel may queue other request types.
    int PictureRequests() {
        int n = 0;
        for (const auto& r : queue.requests)
            if (r.type == GET_ITEM_IMAGE)
                ++n;
        return n;
    }

    TempHome home;
    Rates rates;
    std::unique_ptr<CGlobals> globals;
    RecordingQueue queue;
    CManagerAuctions manager;
    std::unique_ptr<CAuctionProperty> panelWidget;
    std::vector<std::string> opened;
};

// The GBP auction's 800 at rate 0.8 is 1000 in the site currency, so the price total is 1000 +
// 1000 = 2000. SHIPPING_FREE is skipped, leaving 200 of shipping. Only the USD auction has a max
// bid.
TEST(AuctionPropertyLogic, TotalsOfMixedCurrenciesAreInTheSiteCurrency) {
    CGlobals globals;
    Rates rates;
    CAuctionItem usd, gbp;
    usd.currencyId = CURRENCY_USD;
    usd.currentPrice = 1000;
    usd.shippingCost = 200;
    usd.maxBid = 1500;
    gbp.currencyId = Rates::kGbp;
    gbp.currentPrice = 800;
    gbp.shippingCost = SHIPPING_FREE;  // codes are not amounts
    gbp.bidGroup = 3;
    const panel::Totals t = panel::ComputeTotals({&usd, &gbp}, false);
    EXPECT_TRUE(t.mixedCurrencies);
    EXPECT_TRUE(t.mixedGroups);
    EXPECT_EQ(t.currency, FindCurrency(CURRENCY_USD));
    EXPECT_EQ(t.price, 2000);
    EXPECT_EQ(t.shipping, 200);
    EXPECT_EQ(t.maxBid, 1500);
    EXPECT_EQ(panel::PriceLine(t, t.price, t.price + t.shipping), "<b>$20.00 </b> | Total: $22.00");

    // The display currency converts once more, and marks every amount.
    globals.displayCurrency = Rates::kGbp;
    // With the switch on, every amount converts again at 0.8: 2000 becomes 1600 and the max bid of
    // 1500 becomes 1200, shown as "~ GBP 12.00" with the "~ " prefix.
    const panel::Totals shown = panel::ComputeTotals({&usd, &gbp}, true);
    EXPECT_EQ(shown.prefix, "~ ");
    EXPECT_EQ(shown.price, 1600);
    EXPECT_EQ(panel::MaxBidLine(shown, shown.maxBid), "<font color=\"blue\"><b>~ GBP 12.00 <b></font>");
    EXPECT_EQ(panel::ComputeTotals({&usd, &gbp}, false).prefix, "") << "switch off and ShowInCurrency off";
    // A display currency without a rate is not used.
    FindCurrency(Rates::kGbp)->rate = 0.0;
    EXPECT_EQ(panel::ComputeTotals({&usd}, true).prefix, "");
}

// Text taken from eBay is escaped even when it is already an entity, so "&amp;" shows up as
// "&amp;amp;". No tags from the title survive inside the panel's own link markup.
TEST(AuctionPropertyLogic, EbayTextsAreEscapedInsideThePanelsMarkup) {
    const std::string title = panel::TitleLine("https://www.ebay.com/itm/1", "<a href='file:///x'>a</a>",
                                               "<img src=file:/x.png> &amp;");
    EXPECT_EQ(title.find("<a href='file"), std::string::npos);
    EXPECT_EQ(title.find("<img"), std::string::npos);
    EXPECT_NE(title.find("&amp;amp;"), std::string::npos);
    // Feedback is given in hundredths of a percent (9950 is 99.50%). The seller name is escaped
    // inside the link.
    EXPECT_EQ(panel::SellerLine("https://www.ebay.com/sch/x", "<b>bob</b>", 12, 9950),
              "<a href='https://www.ebay.com/sch/x'><font color=\"blue\"><u>&lt;b&gt;bob&lt;/b&gt;</u></font></a> "
              "(12 | 99.50%)");
    EXPECT_EQ(panel::BidsLine("u", 0), "0 bids");
    // The quantity line shows the remaining count (10 - 3 = 7) with the sold count, or the bare
    // quantity when nothing is sold. A negative watcher count shows nothing.
    EXPECT_EQ(panel::QuantityLine(10, 3), "7 / 3 sold");
    EXPECT_EQ(panel::QuantityLine(4, 0), "4");
    EXPECT_EQ(panel::WatchersLine(-1), "");
    // A condition that names another auction shows nothing unless that auction is loaded. The
    // no-bids condition names none, so it shows.
    EXPECT_EQ(panel::ConditionLine(COND_IF_WON, "auction is won", "1", "t", false), "")
        << "the other auction must be loaded";
    EXPECT_EQ(panel::ConditionLine(COND_IF_NO_BIDS, "auction has no bids", "", "", false),
              "<font color=\"blue\">If auction has no bids Cancel snipe bid for this auction </font>");
}

// SetItems with the same selection must not start another drawing pass, as PassCount shows.
TEST_F(PropertyPanel, OneAuctionShowsItsLinesAndTheSameSelectionDoesNotRedraw) {
    CAuctionItem* a = Auction("120000000001", "Brass <b>lamp</b>", CURRENCY_USD, 2599);
    a->maxBid = 3100;
    a->bidCount = 4;
    a->SetNotes("<a href='https://evil.example/'>pay</a>");
    panelWidget->show();
    panelWidget->SetItems({a});
    const int passes = panelWidget->PassCount();
    panelWidget->SetItems({a});
    EXPECT_EQ(panelWidget->PassCount(), passes) << "same selection: no redraw";
    EXPECT_TRUE(Text(1014).contains("Brass &lt;b&gt;lamp&lt;/b&gt;")) << Text(1014).toStdString();
    EXPECT_EQ(Text(1158), "<font color=\"blue\"><b>$31.00 <b></font>");
    EXPECT_EQ(Text(1122), "<b>$25.99 </b> | Total: $25.99");
    // The bids line has two spaces before "bids".
    EXPECT_TRUE(Text(1142).contains("4  bids"));
    // Notes use plain text format, so link markup in them is shown as characters, not as a link.
    EXPECT_EQ(Text(1203), "<a href='https://evil.example/'>pay</a>") << "notes are plain text";
    EXPECT_EQ(panelWidget->Label(1203)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Text(1096).startsWith("Item #: 120000000001"));
    Shoot("AuctionPropertyOne");
    // The large title is shown whole, not cut by the lines below it.
    EXPECT_GE(panelWidget->Label(1014)->height(), panelWidget->Label(1014)->sizeHint().height());

    // Only the program's own eBay links are followed.
    emit panelWidget->Label(1146)->linkActivated("file:///etc/passwd");
    // A file URL and a link to another site are both dropped before pageOpener. Only the eBay item
    // link gets through.
    emit panelWidget->Label(1146)->linkActivated("https://evil.example/");
    EXPECT_TRUE(opened.empty());
    emit panelWidget->Label(1014)->linkActivated("https://www.ebay.com/itm/-/120000000001");
    EXPECT_EQ(opened.size(), 1u);
}

// The GBP 800 converts to 1000, so two auctions of 1000 give $20.00. Controls that apply to a
// single auction are disabled for a selection of several.
TEST_F(PropertyPanel, SeveralAuctionsShowTheSummaryInTheSiteCurrency) {
    CAuctionItem* a = Auction("120000000002", "Lamp", CURRENCY_USD, 1000);
    CAuctionItem* b = Auction("120000000003", "Chair", Rates::kGbp, 800);
    panelWidget->show();
    panelWidget->SetItems({a, b});
    EXPECT_EQ(Text(1014), "<b>Select 2 auctions</b>");
    EXPECT_EQ(Text(1122), "<b>$20.00 </b> | Total: $20.00");
    EXPECT_FALSE(panelWidget->Label(1128)->isEnabled());
    EXPECT_FALSE(panelWidget->findChild<QWidget*>("1242")->isEnabled());
    Shoot("AuctionPropertySeveral");
}

// Five refreshes of the same shown auction ask for its picture once. Showing another auction and
// then coming back to the first counts as a new showing, so it asks again.
TEST_F(PropertyPanel, AMissingPictureIsAskedForOncePerShownAuction) {
    CAuctionItem* a = Auction("120000000004", "Lamp", CURRENCY_USD, 1000);
    CAuctionItem* b = Auction("120000000005", "Chair", CURRENCY_USD, 1000);
    a->pictureUrl = "https://i.ebayimg.com/a.jpg";
    b->pictureUrl = "https://i.ebayimg.com/b.jpg";
    panelWidget->show();
    panelWidget->SetItems({a});
    for (int i = 0; i < 5; ++i) panelWidget->RefreshPanel();
    ASSERT_EQ(PictureRequests(), 1);
    EXPECT_EQ(queue.requests[0].priority, 70);
    EXPECT_EQ(queue.requests[0].message, 54);
    panelWidget->SetItems({b});
    panelWidget->RefreshPanel();
    EXPECT_EQ(PictureRequests(), 2);
    panelWidget->SetItems({a});
    EXPECT_EQ(PictureRequests(), 3) << "another auction was shown in between";
}

// The picture file is read off the window's thread: the panel shows it once
// it is in, and a broken file goes to the picture check (which deletes it and
// asks for it again) once its read has failed.
TEST_F(PropertyPanel, PictureFilesAreShownOnceReadAndABrokenOneIsChecked) {
    CAuctionItem* a = Auction("120000000014", "Lamp", CURRENCY_USD, 1000);
    CAuctionItem* b = Auction("120000000015", "Chair", CURRENCY_USD, 1000);
    a->pictureUrl = "https://i.ebayimg.com/a.jpg";
    b->pictureUrl = "https://i.ebayimg.com/b.jpg";
    const std::string folder = TheGlobals().GetItemDataFolder();
    std::filesystem::create_directories(folder);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    // The picture is saved under the item number in the item data folder, where the panel looks
    // for it.
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + a->itemNumber.str()), "PNG"));
    const std::string broken = folder + "/" + b->itemNumber.str();
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("<html><title>error</title></html>", f);
    std::fclose(f);

    auto* picture = panelWidget->findChild<QLabel*>("1038");
    ASSERT_NE(picture, nullptr);
    panelWidget->show();
    panelWidget->SetItems({a});
    // The read happens off the window's thread, so the test waits for the pixmap. A 300x200 image
    // fitted into the box is 140 wide.
    QV_WAIT_UNTIL(!picture->pixmap().isNull(), 5000);
    EXPECT_EQ(picture->pixmap().width(), 140) << "fitted into the box";
    Shoot("AuctionPropertyPicture");

    // Switching auctions clears the old picture at once. The broken file is deleted by the picture
    // check once its read has failed.
    panelWidget->SetItems({b});
    EXPECT_TRUE(picture->pixmap().isNull()) << "the other auction's picture is not kept";
    QV_WAIT_UNTIL(!std::filesystem::exists(broken), 5000);
    EXPECT_TRUE(picture->pixmap().isNull());
}

// The condition label is visible only for an auction that has a condition. The other auction's
// title is escaped inside the condition line.
TEST_F(PropertyPanel, ConditionLineShowsWithItsLabel) {
    CAuctionItem* a = Auction("120000000006", "Lamp", CURRENCY_USD, 1000);
    CAuctionItem* other = Auction("120000000007", "Other <i>lamp</i>", CURRENCY_USD, 1000);
    a->conditionalKind = COND_IF_LOST;
    a->EditExtras().conditionItem = other->itemNumber.str();
    panelWidget->show();
    panelWidget->SetItems({a});
    EXPECT_TRUE(panelWidget->Label(1542)->isVisible());
    EXPECT_EQ(Text(1492),
              "<font color=\"blue\">If auction is lost 120000000007 Other &lt;i&gt;lamp&lt;/i&gt; </font>");
    Shoot("AuctionPropertyCondition");
    panelWidget->SetItems({other});
    EXPECT_FALSE(panelWidget->Label(1542)->isVisible());
}

// Without a display currency, clicking the box turns it back off and shows a balloon. Once one is
// set, 1000 converts at 0.8 to "~ GBP 8.00".
TEST_F(PropertyPanel, DisplayCurrencyNeedsOneConfigured) {
    CAuctionItem* a = Auction("120000000008", "Lamp", CURRENCY_USD, 1000);
    panelWidget->show();
    panelWidget->SetItems({a});
    QCheckBox* box = panelWidget->DisplayCurrencyBox();
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(panelWidget->DisplaySwitch());
    EXPECT_EQ(panelWidget->LastBalloon(), "Please choose currency in Options -> General -> Show in.");
    globals->displayCurrency = Rates::kGbp;
    box->click();
    EXPECT_TRUE(panelWidget->DisplaySwitch());
    EXPECT_EQ(Text(1122), "<b>~ GBP 8.00 </b> | Total: ~ GBP 8.00");
}

// The combo holds group ids as item data. Emitting activated by hand, as setCurrentIndex does not,
// moves every shown auction into the group with a single save.
TEST_F(PropertyPanel, GroupComboPutsTheShownAuctionsIntoTheGroupAndSaves) {
    CGroupItem* group = GetGroupManager().AddGroup();
    group->name = "Lamps";
    CAuctionItem* a = Auction("120000000009", "Lamp", CURRENCY_USD, 1000);
    CAuctionItem* b = Auction("120000000010", "Lamp 2", CURRENCY_USD, 1000);
    int saves = 0;
    panelWidget->saveData = [&] { ++saves; };
    panelWidget->show();
    panelWidget->SetItems({a, b});
    auto* combo = panelWidget->findChild<QComboBox*>("1044");
    const int index = combo->findData(group->id);
    ASSERT_GT(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    EXPECT_EQ(a->bidGroup, group->id);
    EXPECT_EQ(b->bidGroup, group->id);
    EXPECT_EQ(saves, 1);
    // The group manager is shared beyond this fixture, so the test removes the group it added.
    GetGroupManager().DeleteAllObjects();
}

// The auction's own alerts are saved like its notes: at once on OK, not on Cancel.
TEST_F(PropertyPanel, CustomAlertIsSavedOnOkOnly) {
    CAuctionItem* a = Auction("120000000011", "Lamp", CURRENCY_USD, 1000);
    int saves = 0;
    panelWidget->saveData = [&] { ++saves; };
    panelWidget->show();
    panelWidget->SetItems({a});
    auto* button = panelWidget->findChild<QToolButton*>("1181");
    ASSERT_NE(button, nullptr);
    const struct {
        bool ok;
        int saves;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        // WhenShown answers the dialog once it appears, because the button's click does not return
        // while the dialog is open.
        qv::test::WhenShown<CDlgItemAlert>([&](CDlgItemAlert* d) { c.ok ? d->accept() : d->reject(); });
        button->click();
        EXPECT_EQ(saves, c.saves);
    }
}

}  // namespace
