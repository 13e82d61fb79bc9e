/*
 * Drives the group-bid dialog CDlgMultipleBid against RecordingHost, a MultipleBidHost that logs
 * each question, message, account test and save in the order they come and keeps every placed bid,
 * while the test steers its answers through public fields. The MultipleBidDialog fixture owns the
 * auctions it builds, hands their raw pointers to the dialog as its list and runs OnInitDialog,
 * whose result in opened tells whether the dialog opened or refused. Tests then set widgets found
 * by their numeric object names, call OnOK and compare host.log and host.bids with what they
 * expect. A table of cases maps mixes of read, never-read, fixed-price and closed auctions to a
 * refusal message or to the auctions that get the bid. ShownRefusal instead runs the dialog
 * modally and reads the message box it puts up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "controls/XrNumericEdit.h"
#include "core/AuctionItem.h"
#include "core/Values.h"
#include "dialogs/DlgMultipleBid.h"
#include "support/QtTestSupport.h"

namespace {

// Records every question and bid; the answers are set by the test.
class RecordingHost : public MultipleBidHost {
public:
    // Only the first 12 characters are logged, enough to tell the questions apart: "Bid is below"
    // from "Are you sure".
    bool AskYesNo(QWidget*, const QString& text, const QString&) override {
        log.push_back("ask:" + text.left(12).toStdString());
        return yes;
    }
    Answer AskYesNoCancel(QWidget*, const QString& text, const QString&) override {
        log.push_back("ask3:" + text.left(12).toStdString());
        return signInAnswer;
    }
    void Message(QWidget*, const QString& text) override { log.push_back("msg:" + text.toStdString()); }
    // Only "buyer" is flagged as default, so the dialog preselects it and fills its password
    // "secret".
    std::vector<Account> Accounts() override { return {{"other", "x", false}, {"buyer", "secret", true}}; }
    // 65 seconds opens as 1 in field 1080 and 5 in field 1001.
    int DefaultLeadSeconds() override { return 65; }
    bool CheckUserBeforeBid() override { return checkUser; }
    bool TestAccount(QWidget*, const std::string& name, const std::string&) override {
        log.push_back("test:" + name);
        return signInOk;
    }
    std::vector<const CAuctionItem*> PendingWebSnipes() override { return pendingWeb; }
    // Every bid is recorded with all its arguments and answered with 1.
    int PlaceBid(CAuctionItem* a, int bidType, int price, int lead, const std::string& account,
                 const std::string& password, bool web) override {
        bids.push_back({a, bidType, price, lead, account, password, web});
        return 1;
    }
    void Save() override { log.push_back("save"); }
    QString CurrencySymbol(int) override { return "$"; }

    struct Bid {
        CAuctionItem* auction;
        int type, price, lead;
        std::string account, password;
        bool web;
    };
    // By default every question gets yes, no account check is asked for, sign-in succeeds and the
    // three-way sign-in question gets No.
    bool yes = true;
    bool checkUser = false;
    bool signInOk = true;
    Answer signInAnswer = No;
    std::vector<const CAuctionItem*> pendingWeb;
    std::vector<std::string> log;
    std::vector<Bid> bids;
};

class MultipleBidDialog : public ::testing::Test {
protected:
    void SetUp() override { qv::test::EnsureQApplication(); }
    // Builds an open auction without a bid, priced in cents (800 shows as 8.00); list holds the
    // raw pointers the dialog sees, and owned keeps them alive after list.clear().
    CAuctionItem* Add(int price, int currency = 1, int flags = 0) {
        auto a = std::make_unique<CAuctionItem>();
        a->currentPrice = price;
        a->bidCount = 0;
        a->currencyId = currency;
        a->listingKind = LISTING_AUCTION;
        a->state = STATE_OPEN;
        a->bidType = BIDTYPE_NONE;
        a->itemFlags = flags;
        a->shippingCost = 0;
        list.push_back(a.get());
        owned.push_back(std::move(a));
        return list.back();
    }
    std::unique_ptr<CDlgMultipleBid> Open(int webMode = 0) {
        auto dlg = std::make_unique<CDlgMultipleBid>(list, webMode, nullptr, &host);
        // opened is false when OnInitDialog refused, and the refusal is then the only entry in
        // host.log.
        opened = dlg->OnInitDialog();
        return dlg;
    }
    template <class T>
    static T* Find(QWidget& dlg, const char* id) {
        return dlg.findChild<T*>(id);
    }

    RecordingHost host;
    std::vector<CAuctionItem*> list;
    std::vector<std::unique_ptr<CAuctionItem>> owned;
    bool opened = false;
};

TEST_F(MultipleBidDialog, OpensWithTheDefaultAccountLeadAndLowestMinimum) {
    Add(1200);
    Add(800);
    auto dlg = Open();
    ASSERT_TRUE(opened);
    EXPECT_EQ(Find<QLineEdit>(*dlg, "1080")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>(*dlg, "1001")->text(), "5");
    EXPECT_EQ(Find<QLineEdit>(*dlg, "1166")->text(), "secret");
    // The minimum shown is the lower of the two prices, 800 cents as 8.00.
    EXPECT_EQ(Find<CXrNumericEdit>(*dlg, "1017")->numberText(), "8.00");
    EXPECT_TRUE(Find<QCheckBox>(*dlg, "1418")->isChecked());
    EXPECT_TRUE(Find<QPushButton>(*dlg, "IDOK")->isEnabled());
    qv::test::SaveScreenshot(*dlg, "MultipleBidDialog");
    // A text in 1170 that differs from the password only by case disables OK, so the comparison is
    // case-sensitive.
    Find<QLineEdit>(*dlg, "1170")->setText("secreT");
    EXPECT_FALSE(Find<QPushButton>(*dlg, "IDOK")->isEnabled());
}

TEST_F(MultipleBidDialog, ClosesOnMixedCurrenciesOrNothingToBidOn) {
    Add(1200, 1);
    // Currencies 1 and 3 among auctions without a bid: the dialog refuses to open with one
    // message.
    Add(800, 3);
    auto mixed = Open();
    EXPECT_FALSE(opened);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "msg:Can not place multiple bids on auctions in different currencies.");

    // With no auctions at all the refusal is the fixed-price message.
    list.clear();
    host.log.clear();
    auto empty = Open();
    EXPECT_FALSE(opened);
    EXPECT_EQ(host.log.at(0), "msg:Can not place multiple bids on fixed price auctions.");
}

TEST_F(MultipleBidDialog, NeverBidsOneAmountInTwoCurrencies) {
    // USD without a bid, GBP with one: the opening check passes while only
    // auctions without a bid count.
    Add(1500, 1);
    CAuctionItem* pound = Add(1500, 3);
    pound->bidType = BIDTYPE_SNIPE;
    pound->maxBid = 1600;
    auto dlg = Open();
    ASSERT_TRUE(opened);
    auto* bid = Find<QPushButton>(*dlg, "IDOK");
    // 2000 cents is above the one auction counted, so Bid is enabled.
    Find<CXrNumericEdit>(*dlg, "1017")->SetCents(2000);
    EXPECT_TRUE(bid->isEnabled());

    // Unticking "without a bid only" brings both currencies in: Bid goes grey,
    // and OK (Enter) refuses with the message and places nothing.
    auto* withoutBid = Find<QCheckBox>(*dlg, "1418");
    withoutBid->click();
    ASSERT_FALSE(withoutBid->isChecked());
    // A range that spans two currencies reports currency -1.
    EXPECT_EQ(dlg->Range().currency, -1);
    EXPECT_FALSE(bid->isEnabled());
    // OnOK is called directly, as Enter would, to prove it refuses even with Bid disabled.
    dlg->OnOK();
    EXPECT_EQ(host.log, (std::vector<std::string>{"msg:Can not place multiple bids on auctions in different "
                                                  "currencies."}));
    EXPECT_TRUE(host.bids.empty());
    EXPECT_NE(dlg->result(), QDialog::Accepted);

    withoutBid->click();
    EXPECT_TRUE(bid->isEnabled());
}

TEST_F(MultipleBidDialog, WithoutADefaultAccountTheIdStaysEmpty) {
    class NoDefault : public RecordingHost {
        std::vector<Account> Accounts() override { return {{"other", "x", false}, {"buyer", "secret", false}}; }
    } noDefault;
    Add(1200);
    CDlgMultipleBid dlg(list, 0, nullptr, &noDefault);
    ASSERT_TRUE(dlg.OnInitDialog());
    // With no default account both the id and the password stay empty and OK is disabled.
    EXPECT_EQ(dlg.findChild<QComboBox*>("1150")->currentText(), "");
    EXPECT_EQ(Find<QLineEdit>(dlg, "1166")->text(), "");
    EXPECT_FALSE(Find<QPushButton>(dlg, "IDOK")->isEnabled());
}

TEST_F(MultipleBidDialog, OkAsksInOrderAndPlacesEachBid) {
    Add(1200);
    // Only the second auction is flagged as a web snipe.
    Add(800, 1, IF_WEB_SNIPE);
    auto dlg = Open();
    // The two auctions differ in IF_WEB_SNIPE, so the web box opens partly checked and each
    // auction keeps its own choice.
    EXPECT_EQ(Find<QCheckBox>(*dlg, "1577")->checkState(), Qt::PartiallyChecked);
    // 1000 cents is below the 12.00 of the first auction and above the 8.00 of the second.
    Find<CXrNumericEdit>(*dlg, "1017")->SetCents(1000);  // below the 12.00 minimum of one
    // Radio 1298 picks an immediate bid, placed as BIDTYPE_BID_NOW.
    Find<QRadioButton>(*dlg, "1298")->setChecked(true);
    host.checkUser = true;
    host.signInOk = false;

    host.yes = false;  // "No" to the first question: back to the dialog, nothing placed
    dlg->OnOK();
    EXPECT_EQ(host.log, (std::vector<std::string>{"ask:Bid is below"}));
    EXPECT_TRUE(host.bids.empty());

    host.yes = true;
    host.log.clear();
    // The account test fails and the three-way question answered No stops before any bid.
    dlg->OnOK();  // the sign-in test fails and the user answers No
    EXPECT_EQ(host.log, (std::vector<std::string>{"ask:Bid is below", "ask:Are you sure", "test:buyer",
                                                  "ask3:eBay sign in"}));
    EXPECT_TRUE(host.bids.empty());

    host.signInAnswer = MultipleBidHost::Yes;
    host.log.clear();
    dlg->OnOK();
    EXPECT_EQ(host.log.back(), "save");
    // Only the 8.00 auction gets the bid; the 12.00 one would need more than 10.00.
    ASSERT_EQ(host.bids.size(), 1u);  // the 12.00 auction is skipped
    EXPECT_EQ(host.bids[0].auction, list[1]);
    EXPECT_EQ(host.bids[0].type, BIDTYPE_BID_NOW);
    EXPECT_EQ(host.bids[0].price, 1000);
    EXPECT_EQ(host.bids[0].account, "buyer");
    EXPECT_EQ(host.bids[0].password, "secret");
    EXPECT_TRUE(host.bids[0].web);  // indeterminate: its own choice
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(MultipleBidDialog, RefusesWhatWouldNeverBePlaced) {
    Add(500);
    // Open(1) passes web mode 1 to the dialog.
    auto dlg = Open(1);
    auto* amount = Find<CXrNumericEdit>(*dlg, "1017");

    // With both lead fields at zero, OK refuses with a message about the time before the end.
    Find<QLineEdit>(*dlg, "1080")->setText("0");
    Find<QLineEdit>(*dlg, "1001")->setText("0");
    dlg->OnOK();
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_NE(host.log[0].find("time before the auction end"), std::string::npos);

    Find<QLineEdit>(*dlg, "1001")->setText("6");
    // Thirty nines are more than the bid can hold, so OK refuses with the too-large message.
    amount->SetNumberText(QString(30, '9'));
    host.log.clear();
    dlg->OnOK();
    EXPECT_EQ(host.log, (std::vector<std::string>{"msg:The maximum bid is too large."}));

    // A negative amount disables OK outright.
    amount->SetNumberText("-5");
    EXPECT_FALSE(Find<QPushButton>(*dlg, "IDOK")->isEnabled());

    // 50 pending web snipes: the 51st is refused and nothing is placed.
    std::vector<std::unique_ptr<CAuctionItem>> pending(50);
    // 50 pending web snipes are already at the limit, so one more is refused and nothing is
    // placed.
    for (auto& p : pending) {
        p = std::make_unique<CAuctionItem>();
        host.pendingWeb.push_back(p.get());
    }
    amount->SetCents(600);
    host.log.clear();
    dlg->OnOK();
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_NE(host.log[0].find("limited to 50 pending bids"), std::string::npos);
    EXPECT_TRUE(host.bids.empty());
    EXPECT_NE(dlg->result(), QDialog::Accepted);

    // With 49 pending, the bid goes through as a snipe whose lead is the 6 seconds left in 1001
    // with 1080 at 0.
    host.pendingWeb.pop_back();
    dlg->OnOK();
    ASSERT_EQ(host.bids.size(), 1u);
    EXPECT_EQ(host.bids[0].lead, 6);
    EXPECT_EQ(host.bids[0].type, BIDTYPE_SNIPE);
}

// What the grid holds of each auction before Group Bid.
enum class Read {
    kRead,           // its page was read: a currency, an end time and an update time
    kNeverRead,      // no page read yet: no currency, no end time, no update time
    kAddedUnread,    // added, its first read failed: the add stamped the update time, nothing else
    kMissingPage,    // only eBay's missing page came back: the time is set, nothing read
    kUnknownMoney,   // read, but in a currency the program does not know
    kLoadedUnknown,  // the same, loaded from the data file at start: no update time yet
    kFixedPrice,     // read, a fixed-price listing
    kClosed,         // read, ended
};

// Each text carries the "msg:" prefix RecordingHost::Message adds.
constexpr const char* kNotReadText = "msg:Can not place multiple bids on auctions that were not read from eBay.";
constexpr const char* kMixedText = "msg:Can not place multiple bids on auctions in different currencies.";
constexpr const char* kFixedText = "msg:Can not place multiple bids on fixed price auctions.";

TEST_F(MultipleBidDialog, AuctionsNeverReadTakeNoBidAndAloneAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::pair<Read, int>> auctions;  // what was read, and the currency when read
        const char* refusal;                         // nullptr: the dialog opens
        std::vector<int> bidOn;                      // which auctions get the bid
    };
    // Order matters: never read with fixed price gives the fixed-price text, yet adding a closed
    // auction gives the not-read text.
    const Case cases[] = {
        {"read and never read", {{Read::kRead, 1}, {Read::kNeverRead, 0}}, nullptr, {0}},
        {"never read between two read", {{Read::kRead, 3}, {Read::kNeverRead, 0}, {Read::kRead, 3}}, nullptr, {0, 2}},
        {"read and missing page", {{Read::kRead, 1}, {Read::kMissingPage, 0}}, nullptr, {0}},
        {"read in an unknown currency", {{Read::kUnknownMoney, 0}}, nullptr, {0}},
        {"never read alone", {{Read::kNeverRead, 0}}, kNotReadText, {}},
        {"missing page alone", {{Read::kMissingPage, 0}}, kNotReadText, {}},
        {"never read and fixed price", {{Read::kNeverRead, 0}, {Read::kFixedPrice, 1}}, kFixedText, {}},
        {"never read, fixed price and closed",
         {{Read::kNeverRead, 0}, {Read::kFixedPrice, 1}, {Read::kClosed, 1}},
         kNotReadText,
         {}},
        {"never read and closed", {{Read::kClosed, 1}, {Read::kNeverRead, 0}}, kNotReadText, {}},
        {"added, first read failed, and closed",
         {{Read::kClosed, 1}, {Read::kAddedUnread, 0}},
         kNotReadText,
         {}},
        {"read and added, first read failed", {{Read::kRead, 1}, {Read::kAddedUnread, 0}}, nullptr, {0}},
        {"loaded in an unknown currency", {{Read::kLoadedUnknown, 0}}, nullptr, {0}},
        {"two currencies and never read",
         {{Read::kRead, 1}, {Read::kNeverRead, 0}, {Read::kRead, 3}},
         kMixedText,
         {}},
        {"fixed price only", {{Read::kFixedPrice, 1}, {Read::kFixedPrice, 1}}, kFixedText, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        host.log.clear();
        host.bids.clear();
        // Each auction starts with a far end time and a null update time, and only the kinds
        // listed below get a real update time, a real end time or a missing page count.
        for (const auto& [read, currency] : c.auctions) {
            CAuctionItem* a = Add(900, currency);
            a->endTime = AuctionFarTime();
            a->lastUpdate = AuctionNullTime();
            // Only kNeverRead and kLoadedUnknown keep the null update time.
            if (read != Read::kNeverRead && read != Read::kLoadedUnknown)
                a->lastUpdate = CTime(2026, 12, 16, 2, 0, 0);
            // kNeverRead, kAddedUnread and kMissingPage keep the far end time, meaning no page was
            // read.
            if (read != Read::kNeverRead && read != Read::kAddedUnread && read != Read::kMissingPage)
                a->endTime = CTime(2026, 12, 20, 18, 30, 0);
            a->missingPageCount = read == Read::kMissingPage ? 1 : 0;
            if (read == Read::kFixedPrice)
                a->listingKind = LISTING_FIXED_PRICE;
            if (read == Read::kClosed)
                a->state = STATE_BIT_CLOSED | 2;
        }
        auto dlg = Open();
        // A refused case must log only its refusal, leave the dialog unaccepted and place nothing.
        if (c.refusal) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(host.log, std::vector<std::string>{c.refusal});
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            continue;
        }
        ASSERT_TRUE(opened);
        // The range's currency is that of the first auction to get the bid.
        EXPECT_EQ(dlg->Range().currency, c.auctions[c.bidOn[0]].second);
        // 1500 cents is above every auction's 900, so each auction the dialog counts gets the bid.
        Find<CXrNumericEdit>(*dlg, "1017")->SetCents(1500);
        dlg->OnOK();
        std::vector<int> bidOn;
        // Turns each bid's auction into its index in list, so both which auctions and their order
        // are compared.
        for (const RecordingHost::Bid& bid : host.bids)
            bidOn.push_back(static_cast<int>(std::find(list.begin(), list.end(), bid.auction) - list.begin()));
        EXPECT_EQ(bidOn, c.bidOn);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
    }
}

// Opens the real dialog over the list with the program's own message box and
// returns the text of the refusal it shows (empty when none came), its
// screenshot saved under screenName.
QString ShownRefusal(const std::vector<CAuctionItem*>& list, const char* screenName) {
    // Each message is logged and also passed on to MultipleBidHost::Message, which puts up the
    // program's message box.
    class ShownHost : public RecordingHost {
        void Message(QWidget* parent, const QString& text) override {
            RecordingHost::Message(parent, text);
            MultipleBidHost::Message(parent, text);
        }
    } shown;
    QString boxText;
    QTimer poll;
    // Every 20 ms the poll looks at the top modal widget: if it is the bid dialog itself no
    // refusal came, so the dialog is rejected at once instead of waiting.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (auto* opened = qobject_cast<CDlgMultipleBid*>(top)) {
            opened->reject();  // no refusal came: the test fails instead of waiting
            return;
        }
        // A message box is read, saved as a screenshot and accepted, and the poll then stops.
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box)
            return;
        poll.stop();
        boxText = box->text();
        qv::test::SaveScreenshot(*box, screenName);
        box->accept();
    });
    poll.start(20);
    CDlgMultipleBid dlg(list, 0, nullptr, &shown);
    // exec must answer Rejected whether a refusal came or the poll rejected the dialog.
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    return boxText;
}

// The refusal reaches the user in the program's own message box.
TEST_F(MultipleBidDialog, RefusalOfAuctionsNeverReadIsShown) {
    // One auction in currency 0 with the item's own default times.
    Add(900, 0);
    EXPECT_EQ(ShownRefusal(list, "MultipleBidNotReadRefusal"),
              "Can not place multiple bids on auctions that were not read from eBay.");
}

// Fixed-price listings with a number never read: what was read is named first.
TEST_F(MultipleBidDialog, FixedPriceRefusalComesBeforeNeverRead) {
    // Two fixed-price auctions with a real end time, then one in currency 0 without one.
    for (int i = 0; i < 2; ++i) {
        CAuctionItem* fixed = Add(900, 1);
        fixed->listingKind = LISTING_FIXED_PRICE;
        fixed->endTime = CTime(2026, 12, 20, 18, 30, 0);
    }
    Add(900, 0);
    EXPECT_EQ(ShownRefusal(list, "MultipleBidFixedPriceRefusal"),
              "Can not place multiple bids on fixed price auctions.");
}

}  // namespace
