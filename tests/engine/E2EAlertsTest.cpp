// Alerts and diagnostic archives through the whole headless program on the
// fake eBay and the fake clock: auctions won, lost and outbid raise their
// alerts once each, with the sound, the log line, the grid notification and
// the e-mail; a failed refresh leaves an archive that carries no secret.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../core/ShellText.h"
#include "ProgramHarness.h"
#include "core/ControlServices.h"
#include "core/MainWindowServices.h"
#include "engine/ManagerAlerts.h"
#include "fakes/FakeSmtpServer.h"
#include "platform/Sound.h"

namespace {

namespace fs = std::filesystem;
using fakes::BidOutcome;

// Reads the file into a string; the mail test uses it to join the fake site's CA file and the mail
// server's CA file into one bundle.
std::string ReadAll(const fs::path& path) {
    std::string text;
    qv::ReadWholeFile(path, text);
    return text;
}

// Runs the headless program with a CManagerAlerts that the test owns. The test can then set alert
// defaults, sound files and the alert window and grid targets itself, and raise each auction's
// pending alert the way the grid would.
class E2EAlertsTest : public ::testing::Test {
protected:
    // The factory copies the harness's objects and adds alerts_, so the engine reports into the
    // test's alert manager.
    void SetUp() override {
        program_.makeEnvironment = [this](const ProgramObjects& objects) {
            ProgramObjects withAlerts = objects;
            withAlerts.alerts = alerts_.get();
            return std::make_unique<ProgramEnvironment>(withAlerts);
        };
        ASSERT_TRUE(program_.Start());
        // Waits up to five fake seconds for the queue before the sound player and the alert
        // targets are hooked.
        ASSERT_TRUE(program_.SecondsUntil([&] { return program_.queue->IsReady(); }, 5));
        qv::SetSoundPlayer(&player_);
        alerts_->SetAlertWindows(&alertWindow_, &grid_);
    }
    // The program is stopped first. Then the sound player is unhooked and ProgramValues reset, so
    // the next test starts from defaults.
    void TearDown() override {
        program_.Stop();
        qv::SetSoundPlayer(nullptr);
        ProgramValues::Reset();
    }

    // The grid's part: raises each auction's pending alert after every second.
    bool SecondsUntil(const std::function<bool()>& condition, int limit,
                      const std::vector<CAuctionItem*>& auctions) {
        // Each pass raises pending alerts, checks the condition, then advances one fake second.
        // After the limit, one last raise and check lets a condition met in the final second
        // count. With limit 5 that is five advances and six checks.
        for (int i = 0; i < limit; ++i) {
            for (CAuctionItem* a : auctions) RaiseWithRecord(a);
            if (condition())
                return true;
            program_.Second();
        }
        for (CAuctionItem* a : auctions) RaiseWithRecord(a);
        return condition();
    }
    void RaiseWithRecord(CAuctionItem* a) {
        // The kind is read under the item's lock before the raise, so what is recorded is the
        // alert that was pending when RaiseItemAlert ran.
        int kind;
        {
            ItemLockScope lock(a, 1);
            kind = a->pendingAlert;
        }
        // A kind is recorded only when the raise returns true, so raised_ and order_ list the
        // alerts actually raised.
        if (alerts_->RaiseItemAlert(a)) {
            raised_[a->itemNumber.str()].push_back(kind);
            order_.emplace_back(a, kind);
        }
    }

    // Built with the fixture, so it exists when SetUp's factory captures it.
    std::unique_ptr<CManagerAlerts> alerts_ = std::make_unique<CManagerAlerts>();
    ProgramHarness program_;
    qv::RecordingSoundPlayer player_;
    qv::RecordingTarget alertWindow_, grid_;
    // raised_ holds the alert kinds per item number in raise order. order_ holds every raise
    // across all auctions, and the log, window, grid, sound and mail checks follow it index by
    // index.
    std::map<std::string, std::vector<int>> raised_;
    std::vector<std::pair<CAuctionItem*, int>> order_;
};

TEST_F(E2EAlertsTest, WonLostAndOutbidAuctionsRaiseTheirAlertsOnce) {
    fakes::FakeSmtpServer smtp;
    ASSERT_TRUE(smtp.Start());
    // The mail server's CA joins the trusted bundle; its host goes to loopback.
    HttpSettings http = GetHttpSettings();
    const fs::path bundle = program_.home.Root() / "bundle.pem";
    std::ofstream(bundle) << ReadAll(http.caBundle) << ReadAll(smtp.CaFile());
    http.caBundle = bundle.string();
    http.connectTo.insert(http.connectTo.begin(), smtp.ConnectTo());
    SetHttpSettings(http);
    // E-mail alerts go to the fake server in plain text.
    CGlobals& g = *program_.globals;
    g.SetText(&CGlobals::eMailSendTo_, "me@example.test");
    g.SetText(&CGlobals::eMailSendFrom_, "sniper@example.test");
    g.SetText(&CGlobals::eMailServer_, smtp.Host());
    g.eMailServerPort = smtp.Port();
    g.eMailPlainText = 1;

    // Every alert kind is switched off, then kinds 1, 2 and 3 are fully on, each with its own
    // sound file. The played list therefore shows which kind sounded.
    for (int k = 0; k < kAlertFlagCount; ++k) alerts_->Defaults().flags[k] = 0;
    const uint8_t all = ALERT_ON | ALERT_SOUND | ALERT_EMAIL | ALERT_WINDOW;
    std::map<int, std::string> sounds;
    for (int kind : {1, 2, 3}) {
        alerts_->Defaults().flags[kind] = all;
        sounds[kind] = (program_.home.Root() / ("kind" + std::to_string(kind) + ".wav")).string();
        std::ofstream(sounds[kind]) << "RIFF";
        alerts_->FindAlertRow(kind)->soundFile = sounds[kind];
    }
    // Started only after the defaults and sound rows are set.
    ASSERT_EQ(alerts_->Start(), 0);

    CAuctionItem* won = program_.AddAuction("150000000001", 60, BidOutcome::HighBidder);
    CAuctionItem* lost = program_.AddAuction("150000000002", 60, BidOutcome::Outbid);
    // The third auction's end is kept so that the replaced item below ends at the same moment.
    const int64_t thirdEndMs = program_.clock.NowMs() + 600 * 1000;
    CAuctionItem* outbid = program_.AddAuction("150000000003", 600, BidOutcome::Outbid);
    const std::vector<CAuctionItem*> auctions = {won, lost, outbid};
    // The third auction's page request is the sign that all three auctions were read.
    ASSERT_TRUE(SecondsUntil([&] { return program_.site.RequestsTo("/itm/-/150000000003").size() == 1; }, 5,
                             auctions));
    for (CAuctionItem* a : auctions) program_.Snipe(a, 1500, 5);
    ASSERT_TRUE(SecondsUntil(
        [&] { return ProgramHarness::State(won) == STATE_WON && ProgramHarness::State(lost) == STATE_LOST; },
        120, auctions));
    // Someone bids above the third's maximum: its next refresh finds it outbid.
    fakes::BidItem raised;
    raised.number = "150000000003";
    raised.endMs = thirdEndMs;
    raised.priceCents = 2000;
    raised.outcome = BidOutcome::Outbid;
    program_.routes.AddItem(raised);
    // Makes the engine fetch the replaced page, where it finds the higher price and the outbid
    // outcome.
    program_.auctions->RefreshAll(0, nullptr, true);
    ASSERT_TRUE(SecondsUntil([&] { return ProgramHarness::State(outbid) == STATE_OUTBID; }, 30, auctions))
        << ProgramHarness::State(outbid);
    // Nothing is raised twice.
    SecondsUntil([] { return false; }, 2, auctions);
    ASSERT_EQ(ProgramHarness::State(outbid), STATE_OUTBID);

    EXPECT_EQ(raised_["150000000001"], std::vector<int>{1});
    // The lost snipe was answered outbid at its bid moment: outbid when a status
    // update came between that moment and its end, and lost at its end.
    const std::vector<int>& lostAlerts = raised_["150000000002"];
    EXPECT_TRUE(lostAlerts == std::vector<int>{2} || lostAlerts == (std::vector<int>{3, 2}))
        << ::testing::PrintToString(lostAlerts);
    // Won and outbid raise one alert each, and lost raises one or two, so this is 3 or 4.
    const size_t alerts = 2 + lostAlerts.size();
    EXPECT_EQ(raised_["150000000003"], std::vector<int>{3});
    ASSERT_EQ(order_.size(), alerts);

    // Per alert, in the order raised: the log line, its line in the alert window, the grid's redraw.
    const std::map<int, std::string> names = {
        {1, "Alert - auction won"}, {2, "Alert - auction lost"}, {3, "Alert - outbid"}};
    // Alert lines are picked out of the event log by their kind and icon.
    std::vector<CLogItem*> lines;
    for (CLogItem* e : program_.log->Entries())
        if (e->kind == LOG_BID_CHANGES && e->icon == 47)
            lines.push_back(e);
    auto windowLines = alertWindow_.MessagesOf(MSG_UI_MESSAGE);
    auto redraws = grid_.MessagesOf(MSG_GRID_COMMAND);
    ASSERT_EQ(lines.size(), alerts);
    ASSERT_EQ(windowLines.size(), alerts);
    ASSERT_EQ(redraws.size(), alerts);
    std::vector<std::string> expectedSounds;
    // For each raise in order, the log line must begin with the kind's name and point at the
    // auction. The window must get a log-line message, and the grid must get a redraw carrying the
    // auction's pointer. The expected sounds are collected in the same order.
    for (size_t i = 0; i < order_.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [auction, kind] = order_[i];
        EXPECT_EQ(std::string(lines[i]->text).rfind(names.at(kind), 0), 0u) << lines[i]->text;
        EXPECT_EQ(lines[i]->item, auction);
        EXPECT_EQ(windowLines[i].wParam, static_cast<qv::WPARAM>(UIK_LOG_LINE));
        EXPECT_EQ(redraws[i].wParam, static_cast<qv::WPARAM>(GC_REDRAW_ITEM));
        EXPECT_EQ(redraws[i].lParam, reinterpret_cast<qv::LPARAM>(auction));
        expectedSounds.push_back(sounds[kind]);
    }

    // The alert thread: the sounds, and an e-mail per alert.
    ASSERT_TRUE(smtp.WaitForMessages(alerts, 10000));
    ASSERT_TRUE(ProgramHarness::Eventually([&] { return player_.Played().size() == alerts; }, 5000));
    EXPECT_EQ(player_.Played(), expectedSounds);
    auto mails = smtp.Messages();
    ASSERT_EQ(mails.size(), alerts);
    // Each mail, in arrival order, must name the alert and item number of the raise with the same
    // index.
    for (size_t i = 0; i < mails.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(mails[i].content.find("Subject: Quorvane alert message\r\n"), std::string::npos);
        EXPECT_NE(mails[i].content.find(names.at(order_[i].second)), std::string::npos);
        EXPECT_NE(mails[i].content.find(order_[i].first->itemNumber.str()), std::string::npos);
        // The program bid on the lost auction: the offline sentence is left out.
        EXPECT_EQ(mails[i].content.find("offline"), std::string::npos);
    }
    // Each sent mail is also logged with this prefix; the wait ends when there is one line per
    // alert.
    ASSERT_TRUE(ProgramHarness::Eventually(
        [&] {
            int sent = 0;
            for (CLogItem* e : program_.log->Entries())
                sent +=
                    e->kind == LOG_EMAIL_ALERT && std::string(e->text).rfind("Send alert email : ", 0) == 0;
            return sent == static_cast<int>(alerts);
        },
        5000));
    // Stops the alert thread before TearDown stops the program.
    alerts_->Stop();
}

TEST_F(E2EAlertsTest, AFailedRefreshLeavesACompleteArchiveWithoutSecrets) {
    const std::string number = "150000000099";
    const std::string password = ProgramHarness::kPassword;
    // A page eBay would never send: it echoes the password and sets a cookie.
    program_.site.AddRoute("GET", "/itm/-/" + number, [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=leaked-cookie-value; Path=/");
        res.set_content("<html><body><form><input name=\"pass\" value=\"" + password +
                            "\"><input name=\"pw2\" value=\"pa+ss%26word\"><script>var p={\"password\":\"" +
                            password + "\"}</script></form></body></html>",
                        "text/html");
    });
    CQVArray list(true);
    auto* add = new CAddItem();
    add->SetItemNumber(number);
    add->SetUserName(ProgramHarness::kAccount);
    list.Add(add);
    CQVArray out(false);
    // The auction is added the way the user adds it, under the harness account.
    program_.auctions->AddItems(0, list, out, ProgramHarness::kAccount, false, 0);
    ASSERT_FALSE(out.IsEmpty());
    auto* auction = static_cast<CAuctionItem*>(out.GetAt(0));
    {
        // The password is stored on the auction under its lock, so it is one of the secrets the
        // archive is checked for.
        ItemLockScope lock(auction, 1);
        CopyFieldText(auction->EditExtras().snipePassword, kNameSize, password.c_str());
    }
    const fs::path temp = program_.globals->GetTempFolder();
    // Lists the .zip files in the temp folder whose names begin with start.
    auto archives = [&](const std::string& start) {
        std::vector<fs::path> found;
        for (auto& entry : fs::directory_iterator(temp))
            if (entry.path().filename().string().rfind(start, 0) == 0 && entry.path().extension() == ".zip")
                found.push_back(entry.path());
        return found;
    };
    // Adding the auction read its page first (an archive named after the adding), then a refresh of it.
    ASSERT_TRUE(program_.SecondsUntil([&] { return !archives("Added").empty(); }, 10));
    program_.auctions->RefreshAll(0, nullptr, true);
    ASSERT_TRUE(program_.SecondsUntil([&] { return !archives(number).empty(); }, 10));
    const fs::path zip = archives(number)[0];
    EXPECT_EQ(zip.filename().string().rfind(number + "_r_205_", 0), 0u) << zip;
    const std::string q = "'" + zip.string() + "'";
    // unzip -t tests every entry, and the echoed exit status 0 means the archive is whole.
    EXPECT_EQ(ShellText("unzip -tq " + q + " >/dev/null 2>&1; echo $?"), "0\n");
    const std::string names = ShellText("unzip -Z1 " + q);
    // The exact entries, in this order.
    EXPECT_EQ(names, "Header.txt\n000Header.txt\n000Stream1.html\n001Header.txt\n");
    const std::string header = ShellText("unzip -p " + q + " Header.txt");
    EXPECT_EQ(header.rfind("Request:702\tError:", 0), 0u) << header;
    EXPECT_NE(header.find("\r\ntime="), std::string::npos);
    EXPECT_NE(header.find(number + "\t"), std::string::npos);  // the auction's line
    EXPECT_NE(header.find("eBayUS:"), std::string::npos);
    EXPECT_NE(ShellText("unzip -p " + q + " 000Header.txt").find("/itm/-/" + number), std::string::npos);
    EXPECT_NE(ShellText("unzip -p " + q + " 000Stream1.html").find("value=\"mypassword\""),
              std::string::npos);
    EXPECT_NE(ShellText("unzip -p " + q + " 001Header.txt").rfind("CRequest\r\ntype=702", 0),
              std::string::npos);
    // The list holds the second value in plain, form-encoded, percent-encoded and HTML-escaped
    // spellings, plus the cookie value.
    for (const char* secret : {"pa ss&word", "pa+ss%26word", "pa%20ss%26word", "pa ss&amp;word",
                               "leaked-cookie-value", "signed-in-bob"}) {
        SCOPED_TRACE(secret);
        std::string pattern;  // zipgrep takes an extended regular expression
        // Regular-expression metacharacters are escaped, so "pa+ss%26word" becomes "pa\+ss%26word"
        // and matches the plus literally.
        for (const char* c = secret; *c; ++c) {
            if (std::strchr("+.*?()[]{}|^$\\", *c))
                pattern += '\\';
            pattern += *c;
        }
        // zipgrep exits 1 when no entry matches, so the test requires that the secret appears
        // nowhere in the archive.
        EXPECT_EQ(ShellText("zipgrep '" + pattern + "' " + q + " >/dev/null 2>&1; echo $?"), "1\n");
    }
}

}  // namespace
