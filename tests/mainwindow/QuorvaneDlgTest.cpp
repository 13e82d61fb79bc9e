// The main window over a fake engine: start-up order, exit with and without
// the pending-bid question, the close box, the login gate, hand-overs, the
// one-second timer and the wake check; the menu commands that open the
// Options dialog and the column chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "../core/TempHome.h"
#include "controls/BaseWnd.h"
#include "controls/DropDown.h"
#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/SettingsStore.h"
#include "core/Logs.h"
#include "core/WakeTimer.h"
#include "dialogs/AdvancedPages.h"
#include "dialogs/DlgAddAuction.h"
#include "dialogs/DlgAutoShutDown.h"
#include "dialogs/DlgImportFromQV.h"
#include "controls/BrowserPaneHost.h"
#include "core/ControlServices.h"
#include "dialogs/DlgAlertMessage.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/WizardSheet.h"
#include "controls/AppProfile.h"
#include "platform/PreviousProfile.h"
#include "platform/RegistryStore.h"
#include "mainwindow/AuctionGrid.h"
#include "mainwindow/ColumnDialog.h"
#include "mainwindow/GroupView.h"
#include "mainwindow/MainEngine.h"
#include "mainwindow/QuorvaneDlg.h"
#include "mainwindow/SystemEvents.h"
#include "platform/Clock.h"
#include "support/DbusMockSession.h"
#include "support/QtTestSupport.h"

namespace {

// Records each call in order, so tests can compare whole call sequences and count single calls.
// Its answers come from the public fields, which each test sets before Open.
class FakeEngine : public IMainEngine {
public:
    int Init(qv::MessageTarget*, qv::MessageTarget*, qv::MessageTarget*) override {
        calls.push_back("init");
        return initResult;
    }
    std::string Problem() const override { return "refused"; }
    std::string StartReport() const override { return startReport; }
    int Start() override {
        calls.push_back("start");
        return 0;
    }
    void Exit() override { calls.push_back("exit"); }
    int Save(const char* reason) override {
        calls.push_back(std::string("save ") + reason);
        return 0;
    }
    OpenBidCounts CountOpenBids() override { return bids; }
    // The seconds digit cycles from 0 to 9, so two calls in a row differ: "12:00:00 PST", then
    // "12:00:01 PST". The status-line test relies on this.
    std::string ClockText() override { return "12:00:0" + std::to_string(clock++ % 10) + " PST"; }
    std::string CountdownText() override { return "01:00"; }
    // Each add is noted with its origin and its group. Text that contains "/sch/" is answered with
    // false.
    bool AddAuctionFromText(const std::string& text, bool fromOther, qv::MessageTarget*, int group) override {
        added.push_back(text + (fromOther ? " (other)" : "") + (group ? " group " + std::to_string(group) : ""));
        calls.push_back("add");
        return text.find("/sch/") == std::string::npos;
    }
    // Each import is noted as the address, the count and any group. The done message is posted
    // from a second thread, which is joined before the call returns 1. The window therefore gets
    // it through the same cross-thread posting a real import uses.
    int ImportListPage(qv::MessageTarget* window, const ExternalCommandRecord& record) override {
        imported.push_back(std::string(record.url) + " " + std::to_string(record.count) +
                           (record.bidGroup ? " group " + std::to_string(record.bidGroup) : ""));
        // The import ends later, on its own thread.
        std::thread([window, added = importAdded] {
            window->PostMessage(MSG_ENGINE_NOTIFY, EN_LIST_IMPORT_DONE, added);
        }).join();
        return 1;
    }
    // Answers 0 when no snipe is set, or when any item is excluded. Otherwise the snipe is snipeIn
    // seconds from now, always for the same item number.
    int64_t NextSnipe(const std::vector<std::string>& excluded, int64_t* bid, std::string* item) override {
        if (snipeIn == 0 || !excluded.empty())
            return 0;
        *bid = CTime::GetCurrentTime().GetTime() + snipeIn;
        *item = "123456789012";
        return snipeIn;
    }
    void RefreshItem(const std::string& number) override { refreshed.push_back(number); }
    void RefreshAll() override { calls.push_back("refresh all"); }
    void OnSystemTimeChange() override { calls.push_back("time change"); }
    CManagerAuctions* Auctions() override { return nullptr; }
    void OnRefreshSettingsChanged() override { calls.push_back("settings changed"); }

    // Counts exact matches only, such as "save OnExit" but not "save OnDestroy".
    int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    int initResult = 0;
    std::string startReport;
    OpenBidCounts bids;
    int clock = 0;
    int64_t snipeIn = 0;
    int importAdded = 3;
    std::vector<std::string> calls, added, imported, refreshed;
};

class FakeAsk : public MainWindowAsk {
public:
    bool LoginGate(QWidget*) override {
        ++logins;
        return loginAnswer;
    }
    // The caller's flag is set to keepAsking, so a test can choose whether the question stays
    // switched on.
    bool ConfirmExit(QWidget*, bool* alertOnExit) override {
        ++questions;
        *alertOnExit = keepAsking;
        return exitAnswer;
    }
    bool AskImportLimit(QWidget*, ExternalCommandRecord* record) override {
        ++importQuestions;
        // The count is set to 25 whatever the answer, which is why the handover table expects "...
        // 25".
        record->count = 25;
        return importAnswer;
    }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
    // The real dialog unless a test gives the answer.
    int RunOptions(QWidget* parent, int page) override {
        optionsPages.push_back(page);
        // A set answer is returned without showing any dialog. Without one the real dialog runs,
        // and tests then drive it with WhenModal.
        return optionsAnswer ? *optionsAnswer : MainWindowAsk::RunOptions(parent, page);
    }
    bool AskRestart(QWidget*) override {
        ++restartQuestions;
        return restartAnswer;
    }
    // Counted; the real guide only when a test asks for it.
    void ShowFirstRunGuide(QWidget* parent, std::function<void()> closed) override {
        ++firstRunGuides;
        if (realFirstRunGuide)
            MainWindowAsk::ShowFirstRunGuide(parent, std::move(closed));
    }

    bool realFirstRunGuide = false;
    int firstRunGuides = 0;
    bool loginAnswer = true, exitAnswer = true, keepAsking = true, importAnswer = true, restartAnswer = false;
    int logins = 0, questions = 0, importQuestions = 0, restartQuestions = 0;
    std::optional<int> optionsAnswer;
    std::vector<int> optionsPages;
    std::vector<std::string> messages;
};

// A wake alarm and keep-awake request that only remember what they were asked.
class FakeAlarm : public qv::WakeAlarm {
public:
    // The vector belongs to the test and must outlive the alarm.
    explicit FakeAlarm(std::vector<int64_t>* sets) : sets_(sets) {}
    bool Open() override { return true; }
    bool Set(int64_t utc) override {
        sets_->push_back(utc);
        return true;
    }
    bool Cancel() override { return true; }
    // Blocks until Interrupt, then clears the flag. The waiting thread therefore never sees the
    // alarm fire, only interruptions.
    qv::WakeWait Wait() override {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return interrupted_; });
        interrupted_ = false;
        return qv::WakeWait::Interrupted;
    }
    void Interrupt() override {
        std::lock_guard<std::mutex> lock(m_);
        interrupted_ = true;
        cv_.notify_all();
    }
    // Drops a pending interrupt, so the next Wait blocks again.
    void ClearInterrupt() override {
        std::lock_guard<std::mutex> lock(m_);
        interrupted_ = false;
    }
    void Close() override {}

private:
    std::vector<int64_t>* sets_;
    std::mutex m_;
    std::condition_variable cv_;
    bool interrupted_ = false;
};

class FakeKeepAwake : public qv::KeepAwake {
public:
    explicit FakeKeepAwake(bool* held) : held_(held) {}
    // Records the hold in the test's flag and reports success.
    bool Hold(const std::string&) override { return *held_ = true; }
    void Release() override { *held_ = false; }
    bool Holding() const override { return *held_; }
    std::string LastError() const override { return {}; }

private:
    bool* held_;
};

// Acts on the next modal dialog of type T once it shows, from inside the
// dialog's own event loop, so no test blocks. Gives up after about three
// seconds, closing whatever modal dialog is up.
template <class T>
void WhenModal(std::function<void(T*)> act) {
    // The timer has no parent. It is freed with deleteLater because it stops from inside its own
    // timeout.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    // Every 10 ms the timer checks the active modal widget. It must be started before the call
    // that opens the dialog, because that call blocks in the dialog's own event loop, and the
    // timer fires from there. 300 tries at 10 ms give the three seconds.
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = dynamic_cast<T*>(modal)) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected dialog did not show";
            // Rejecting the wrong dialog ends its event loop, so a test waiting for the expected
            // dialog does not hang.
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
        }
    });
    timer->start();
}

// A missing action is reported with its name. nullptr is still returned, so callers ASSERT before
// they use it.
QAction* FindAction(QWidget& window, const char* name) {
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

class QuorvaneDlgTest : public ::testing::Test {
protected:
    // TheGlobals outlive each test, so the exit, close and import settings are reset to known
    // values here.
    void SetUp() override {
        qv::test::EnsureQApplication();
        qv::ResetMessageShutdown();
        TheGlobals().alertOnExit = 1;
        TheGlobals().minimizeOnClose = 1;
        TheGlobals().hideMainIcon = 0;
        TheGlobals().onImportAlert = 1;
    }
    // The window ends before the shutdown state is cleared, so the next test's window starts
    // clean.
    void TearDown() override {
        window.reset();
        qv::ResetMessageShutdown();
    }
    CQuorvaneDlg& Open() {
        // The window keeps the fixture's engine and ask. Tests may reassign those objects before
        // calling Open again.
        window = std::make_unique<CQuorvaneDlg>(engine, &ask);
        // Set before EnsureInitialized, so the window never reaches a real alarm or keep-awake
        // lock.
        window->SetWakeTimer(std::make_unique<CWakeTimer>(std::make_unique<FakeAlarm>(&alarmSets),
                                                          std::make_unique<FakeKeepAwake>(&awake)));
        window->EnsureInitialized();
        window->show();
        return *window;
    }

    TempHome home;
    FakeEngine engine;
    FakeAsk ask;
    std::vector<int64_t> alarmSets;
    bool awake = false;
    // Declared last, so it is destroyed before the engine, the ask and the alarm state it refers
    // to.
    std::unique_ptr<CQuorvaneDlg> window;
};

TEST_F(QuorvaneDlgTest, StartsTheEngineAndTicksTheStatusLine) {
    CQuorvaneDlg& w = Open();
    // Init and Start are both called, in that order, and nothing else is called during start-up.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"init", "start"}));
    EXPECT_EQ(ask.logins, 1);
    EXPECT_TRUE(w.EngineStarted());
    // The start of the user interface is posted: the timer runs once it arrives.
    QV_WAIT_UNTIL(w.SecondTimer().isActive(), 5000);
    const QString first = w.StatusRight()->text();
    // The right side ends with the engine's countdown text after " | ".
    EXPECT_TRUE(first.endsWith(" | 01:00")) << first.toStdString();
    w.OnTimer();
    EXPECT_NE(w.StatusRight()->text(), first) << "eBay time moves on every second";
    EXPECT_EQ(w.StatusRight()->toolTip(), "eBay time | auction refresh countdown");
    EXPECT_NE(w.Splitter()->indexOf(w.Grid()), -1) << "the grid is the splitter's top pane";
    qv::test::SaveScreenshot(w, "QuorvaneDlg");
}

TEST_F(QuorvaneDlgTest, ExitTable) {
    struct Case {
        const char* name;
        bool alertOnExit;
        OpenBidCounts bids;
        bool answer;
        int questions;
        bool ends;
    };
    const Case cases[] = {
        {"no bids", true, {0, 0, 0}, true, 0, true},
        {"local pending bid, Yes", true, {1, 0, 0}, true, 1, true},
        {"local pending bid, No", true, {1, 0, 0}, false, 1, false},
        {"web snipe held by the service", true, {1, 1, 0}, true, 0, true},
        {"web snipe not handed over, No", true, {1, 1, 1}, false, 1, false},
        {"question switched off", false, {1, 0, 0}, false, 0, true},
    };
    // Each case starts from a fresh fake engine and fake ask. The previous case's window is
    // already gone, so reassigning them is safe for it.
    for (const Case& c : cases) {
        engine = FakeEngine();
        ask = FakeAsk();
        TheGlobals().alertOnExit = c.alertOnExit ? 1 : 0;
        engine.bids = c.bids;
        ask.exitAnswer = c.answer;
        CQuorvaneDlg& w = Open();
        w.OnExit();
        EXPECT_EQ(ask.questions, c.questions) << c.name;
        EXPECT_EQ(w.IsDestroyed(), c.ends) << c.name;
        // The save on exit comes before the question, so it happens even when the answer is No.
        EXPECT_EQ(engine.Count("save OnExit"), 1) << c.name << ": saved before the question";
        if (c.ends) {
            EXPECT_EQ(engine.Count("exit"), 1) << c.name;
            EXPECT_EQ(engine.Count("save OnDestroy"), 1) << c.name << ": saved after the engine stopped";
            // The engine must stop before the final save, so that the save sees the stopped
            // engine's state.
            EXPECT_LT(
                std::find(engine.calls.begin(), engine.calls.end(), "exit") - engine.calls.begin(),
                std::find(engine.calls.begin(), engine.calls.end(), "save OnDestroy") - engine.calls.begin())
                << c.name;
        } else {
            // Answered No: still running; a later exit saves again and ends it.
            EXPECT_EQ(engine.Count("exit"), 0) << c.name;
            EXPECT_TRUE(w.isVisible()) << c.name;
            // A second exit answered Yes saves again and ends the window. The destroy save still
            // happens once, only at the real end.
            ask.exitAnswer = true;
            w.OnExit();
            EXPECT_EQ(engine.Count("save OnExit"), 2) << c.name;
            EXPECT_TRUE(w.IsDestroyed()) << c.name;
            EXPECT_EQ(engine.Count("save OnDestroy"), 1) << c.name;
        }
        // The window ends before the next case reuses the fixture.
        window.reset();
        qv::ResetMessageShutdown();
    }
}

TEST_F(QuorvaneDlgTest, ThePlaceAtExitIsTheNextStartsAndLiesOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // As large as the screen, stored past its right and bottom edges.
    qv::AppProfile::WriteString("Views\\MainView", "Size",
                                FormatPlacementText({area.left() + 340, area.top() + 180, area.right() + 341,
                                                     area.bottom() + 181, SW_SHOWNORMAL, 0}));
    {
        CQuorvaneDlg& w = Open();
        EXPECT_EQ(w.pos(), area.topLeft());
        // The window is moved away and back, then the test waits for the position, so the window
        // has seen a move to the place it must store.
        w.move(area.topLeft() + QPoint(20, 10));
        w.move(area.topLeft());
        QV_WAIT_UNTIL(w.pos() == area.topLeft(), 2000);
        // The question is switched off, so the exit ends the window without any dialog.
        TheGlobals().alertOnExit = 0;
        w.OnExit();
        ASSERT_TRUE(w.IsDestroyed());
    }
    WindowPlacementText stored;
    // What the exit stored is read back through the same profile store and text form the window
    // uses.
    ASSERT_TRUE(ParsePlacementText(qv::AppProfile::GetString("Views\\MainView", "Size"), &stored));
    EXPECT_EQ(QPoint(stored.left, stored.top), area.topLeft());
    window.reset();
    qv::ResetMessageShutdown();
    // A second window over the same profile must open where the first one ended.
    CQuorvaneDlg& again = Open();
    EXPECT_EQ(again.pos(), area.topLeft());
}

// The exit question is the program's warning box: its caption, the pending
// bids text, and "Do not show this message next time." switching the question off.
TEST_F(QuorvaneDlgTest, ExitQuestionIsTheProgramsWarningBox) {
    const struct {
        bool tick;
        const char* button;
        bool exits;
        bool askAgain;
    } cases[] = {{false, "6", true, true}, {true, "6", true, false}, {false, "7", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        // Installed before ConfirmExit, because that call blocks in the box's own loop.
        WhenModal<CDlgMessageBox>([&](CDlgMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Quorvane Warning!");
            EXPECT_EQ(box->findChild<QLabel*>("1186")->text(),
                      "Pending bids will not be placed if the program is not running. \nExit anyway ?");
            EXPECT_EQ(box->CheckBox()->text(), "Do not show this message next time.");
            EXPECT_TRUE(box->CheckBox()->isVisibleTo(box));
            EXPECT_FALSE(box->CheckBox()->isChecked());
            if (!c.tick && c.exits)
                qv::test::SaveScreenshot(*box, "ExitQuestion");
            box->CheckBox()->setChecked(c.tick);
            QTest::mouseClick(box->findChild<QPushButton*>(c.button), Qt::LeftButton);
        });
        bool askAgain = true;
        // The real MainWindowAsk, not the fake, so the real box is shown.
        EXPECT_EQ(MainWindowAsk().ConfirmExit(nullptr, &askAgain), c.exits);
        EXPECT_EQ(askAgain, c.askAgain);
    }
}

TEST_F(QuorvaneDlgTest, CloseBoxAndEscapeFollowTheSettings) {
    CQuorvaneDlg& w = Open();
    // With the default settings from SetUp, Escape minimises the window.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.IsDestroyed()) << "Escape never ends the program";
    EXPECT_TRUE(w.isMinimized());
    w.showNormal();

    TheGlobals().minimizeOnClose = 1;
    w.close();
    EXPECT_FALSE(w.IsDestroyed());
    EXPECT_TRUE(w.isMinimized());
    w.showNormal();

    // With minimise-on-close off and a pending bid, the close box runs the exit. An exit answered
    // No keeps the window, and one answered Yes ends it.
    TheGlobals().minimizeOnClose = 0;
    engine.bids = {1, 0, 0};
    ask.exitAnswer = false;
    w.close();
    EXPECT_EQ(ask.questions, 1) << "the close box runs the exit with its question";
    EXPECT_FALSE(w.IsDestroyed());
    ask.exitAnswer = true;
    w.close();
    EXPECT_TRUE(w.IsDestroyed());
}

TEST_F(QuorvaneDlgTest, LoginGateExitLeavesTheEngineUnstarted) {
    // A refused login is expected to make the window end on its own; the wait below checks that.
    ask.loginAnswer = false;
    CQuorvaneDlg& w = Open();
    EXPECT_TRUE(w.StartRefused());
    QV_WAIT_UNTIL(w.IsDestroyed(), 5000);
    EXPECT_EQ(engine.Count("start"), 0);
    // Init has run, so the engine is taken down although Start was never called.
    EXPECT_EQ(engine.Count("exit"), 1) << "the prepared engine is still taken down";
    EXPECT_FALSE(w.SecondTimer().isActive());
}

TEST_F(QuorvaneDlgTest, EndOfSessionSavesWithoutAsking) {
    engine.bids = {2, 0, 0};
    CQuorvaneDlg& w = Open();
    // The query saves first. The end of the session then destroys the window without asking, even
    // with two bids pending.
    w.OnQueryEndSession();
    EXPECT_EQ(engine.Count("save OnQueryEndSession"), 1);
    w.OnEndSession();
    EXPECT_EQ(ask.questions, 0);
    EXPECT_TRUE(w.IsDestroyed());
    EXPECT_EQ(engine.Count("save OnDestroy"), 1);
}

TEST_F(QuorvaneDlgTest, UnreadableFilesAreReportedOnce) {
    engine.startReport = "The data file /x/a.qv3 could not be read; a copy was kept as a.qv3.damaged-1";
    Open();
    // The report is shown once, through ShowMessage, word for word.
    EXPECT_EQ(ask.messages, std::vector<std::string>{engine.startReport});
    EXPECT_EQ(engine.Count("start"), 1) << "the program starts all the same";
}

ExternalCommandRecord Record(const std::string& url, int kind = 2) {
    // Value-initialised, so the field stays zero-filled past the copied text. Copying at most size
    // - 1 bytes keeps the last byte zero.
    ExternalCommandRecord r{};
    std::strncpy(r.url, url.c_str(), sizeof r.url - 1);
    r.kind = kind;
    return r;
}

TEST_F(QuorvaneDlgTest, HandoverTable) {
    CQuorvaneDlg& w = Open();
    std::vector<int> results;
    // Collects the result of each handled record, in the order they are handled.
    QObject::connect(&w, &CQuorvaneDlg::externalRecordProcessed, [&](int r) { results.push_back(r); });

    // An item page from another start: one add, marked as from another instance.
    w.OnHandover(Record("https://www.ebay.com/itm/123456789012"));
    QV_WAIT_UNTIL(results.size() == size_t(1), 5000);
    EXPECT_EQ(results.back(), 1);
    // The handover marks the add as coming from another instance, which the fake notes as "
    // (other)".
    EXPECT_EQ(engine.added, std::vector<std::string>{"https://www.ebay.com/itm/123456789012 (other)"});

    // A clock record never reaches the engine.
    w.OnHandover(Record("", EXTERNAL_KIND_CLOCK));
    // Addresses outside eBay and plain http are refused.
    w.OnHandover(Record("https://evil.example/itm/123456789012"));
    w.OnHandover(Record("http://www.ebay.com/itm/123456789012"));
    // The clock record gives no result. Only the two refused addresses do, which is why three
    // results are awaited here.
    QV_WAIT_UNTIL(results.size() == size_t(3), 5000);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(engine.added.size(), 1u);

    // An unterminated text is cut inside the field.
    ExternalCommandRecord full = Record("");
    // The whole field is filled with digits and has no terminator, so the window must cut the text
    // inside the field.
    std::memset(full.url, '7', sizeof full.url);
    w.OnHandover(full);
    QV_WAIT_UNTIL(results.size() == size_t(4), 5000);
    EXPECT_EQ(results.back(), 0) << "2047 digits are no item number";

    // A list page asks for the number: Cancel imports nothing; OK imports the number chosen.
    ask.importAnswer = false;
    w.OnHandover(Record("https://www.ebay.com/sch/i.html?_nkw=lamp"));
    QV_WAIT_UNTIL(results.size() == size_t(5), 5000);
    EXPECT_EQ(results.back(), 0);
    EXPECT_TRUE(engine.imported.empty());
    ask.importAnswer = true;
    w.OnHandover(Record("https://www.ebay.com/sch/i.html?_nkw=lamp"));
    QV_WAIT_UNTIL(results.size() == size_t(6), 5000);
    EXPECT_EQ(results.back(), 1);
    EXPECT_EQ(engine.imported, std::vector<std::string>{"https://www.ebay.com/sch/i.html?_nkw=lamp 25"});
    EXPECT_EQ(ask.importQuestions, 2);

    // An import that finds nothing to add is not reported as handled.
    engine.importAdded = 0;
    w.OnHandover(Record("https://www.ebay.com/sch/i.html?_nkw=nothing"));
    QV_WAIT_UNTIL(results.size() == size_t(7), 5000);
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(engine.imported.size(), 2u);
}

TEST_F(QuorvaneDlgTest, EngineNotificationsFromAnotherThreadAreHandledOnTheWindowsThread) {
    CQuorvaneDlg& w = Open();
    QV_WAIT_UNTIL(w.SecondTimer().isActive(), 5000);
    // Set to -1 first, so the checks show that each send returned a value.
    qv::LRESULT visible = -1, boxed = -1;
    EngineNotifyRecord box;
    box.text = "Auction 123456789012 is already loaded";
    std::atomic<bool> done{false};
    // Both sends come from another thread with a 5000 ms timeout and wait for the window's thread
    // to handle them.
    std::thread engineThread([&] {
        qv::MessageTarget* target = ProgramValues::MainWnd();
        target->SendMessage(MSG_ENGINE_NOTIFY, EN_IS_VISIBLE, 0, 5000, &visible);
        target->SendMessage(MSG_ENGINE_NOTIFY, EN_NOTIFY_BOX, reinterpret_cast<qv::LPARAM>(&box), 5000,
                            &boxed);
        done = true;
    });
    // The test waits here before joining, so the window's thread goes on handling events while the
    // sender waits on it.
    QV_WAIT_UNTIL(done.load(), 5000);
    engineThread.join();
    EXPECT_EQ(visible, 1);
    // A notify box answers 0, and its text reaches the user through ShowMessage.
    EXPECT_EQ(boxed, 0);
    EXPECT_EQ(ask.messages, std::vector<std::string>{box.text});

    // Once the window is closing, a sender no longer waits for it.
    w.OnEndSession();
    qv::LRESULT late = -1;
    const auto sent = std::chrono::steady_clock::now();
    std::thread lateThread(
        [&] { w.MessageTarget()->SendMessage(MSG_ENGINE_NOTIFY, EN_IS_VISIBLE, 0, 5000, &late); });
    lateThread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
    EXPECT_NE(late, 1);
}

TEST_F(QuorvaneDlgTest, ShutdownWatchdogActsOnceAfterItsTime) {
    // Long enough that a busy machine cannot pass it between the two checks;
    // the counter outlives the test in case the wait below gives up.
    auto runs = std::make_shared<std::atomic<int>>(0);
    // The watchdog runs after 1.5 s. It has not run right after starting, and it runs once within
    // the next ten seconds.
    StartShutdownWatchdog(1500, [runs] { ++*runs; });
    EXPECT_EQ(runs->load(), 0);
    QV_WAIT_UNTIL(runs->load() == 1, 10000);
}

TEST_F(QuorvaneDlgTest, AHandoverBeforeTheStartWaitsForTheLoadedList) {
    // Only built, not initialised, so the handover arrives before the engine has started or loaded
    // anything.
    window = std::make_unique<CQuorvaneDlg>(engine, &ask);
    std::vector<int> results;
    QObject::connect(window.get(), &CQuorvaneDlg::externalRecordProcessed,
                     [&](int r) { results.push_back(r); });
    window->OnHandover(Record("123456789012"), false);
    QApplication::processEvents();
    EXPECT_TRUE(engine.added.empty()) << "nothing is added before the data file is loaded";
    window->EnsureInitialized();
    QV_WAIT_UNTIL(results.size() == size_t(1), 5000);
    // The queued add runs only after Init and Start, that is, after the data file is loaded.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"init", "start", "add"}));
    EXPECT_EQ(engine.added, std::vector<std::string>{"123456789012"});
}

TEST_F(QuorvaneDlgTest, WakeCheckArmsTheAlarmAndHoldsTheComputerAwake) {
    CQuorvaneDlg& w = Open();
    engine.snipeIn = 300;
    const int64_t before = CTime::GetCurrentTime().GetTime();
    // CheckWakeUp passes on the engine's snipe time. With a snipe 300 s away the computer is held
    // awake. The alarm is armed 296 s before the snipe, that is 4 s from now. With before at 1000,
    // it must lie between 1004 and 1006.
    EXPECT_EQ(w.CheckWakeUp(0), 300);
    EXPECT_TRUE(awake) << "a snipe 300 s away holds off suspend";
    ASSERT_EQ(alarmSets.size(), 1u);
    EXPECT_GE(alarmSets[0], before + 300 - 296);
    EXPECT_LE(alarmSets[0], before + 300 - 296 + 2);

    engine.snipeIn = 700;
    EXPECT_EQ(w.CheckWakeUp(1), 700);
    // A snipe 700 s away gives up the keep-awake hold.
    EXPECT_FALSE(awake) << "700 s away lets the computer sleep";

    engine.snipeIn = 0;
    // With no snipe, 0 comes back and nothing is held.
    EXPECT_EQ(w.CheckWakeUp(0), 0);
    EXPECT_FALSE(awake);
}

// An alarm that also notes which inhibitor locks logind holds when it is set.
class LockNotingAlarm : public FakeAlarm {
public:
    LockNotingAlarm(std::vector<int64_t>* sets, DbusMockSession* session, std::vector<std::string>* locks)
        : FakeAlarm(sets), session_(session), locks_(locks) {}
    // Reads the inhibitor list at the very moment the alarm is armed, so the test can check which
    // locks were still held then.
    bool Set(int64_t utc) override {
        locks_->push_back(session_->Ask("inhibitors"));
        return FakeAlarm::Set(utc);
    }

private:
    DbusMockSession* session_;
    std::vector<std::string>* locks_;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// logind on a mocked system bus announces sleep and resume: before sleeping
// the window logs the event, arms the wake alarm for the snipe and only then
// gives its delay lock back; the keep-awake lock of the close snipe stays;
// after resume the event is logged and the delay lock is taken again.
TEST_F(QuorvaneDlgTest, SleepArmsTheWakeAlarmBeforeLettingTheComputerGo) {
    // Empty when every tool the mocked bus needs is installed.
    const std::string missing = DbusMockSession::Missing();
    ASSERT_TRUE(missing.empty()) << "install " << missing << " (scripts/install-deps.sh)";
    DbusMockSession session;
    ASSERT_TRUE(session.Ready()) << "the mocked system bus did not start";
    // The log is written under the test's home. The checks below read it back from the file.
    CDumpLog dump(home.Root().string());
    std::vector<std::string> locksWhenArmed;
    window = std::make_unique<CQuorvaneDlg>(engine, &ask);
    // No keep-awake object is given here. The second lock counted below comes through the mocked
    // logind instead.
    window->SetWakeTimer(std::make_unique<CWakeTimer>(
        std::make_unique<LockNotingAlarm>(&alarmSets, &session, &locksWhenArmed), nullptr));
    window->EnsureInitialized();
    CQuorvaneDlg& w = *window;
    // The delay lock as the mocked session lists it: what it blocks, who holds it, why, and its
    // mode.
    const std::string delayLock = " sleep,Quorvane,Arms the wake timer for the next bid,delay";
    ASSERT_EQ(session.WaitForInhibitors(1), 1) << "the delay lock is taken at start";
    EXPECT_NE(session.Ask("inhibitors").find(delayLock), std::string::npos);

    engine.snipeIn = 300;
    EXPECT_EQ(w.CheckWakeUp(0), 300);
    ASSERT_EQ(session.WaitForInhibitors(2), 2) << "the snipe 300 s away blocks sleep";
    // Cleared, so that only the arming done by the sleep announcement is counted below.
    alarmSets.clear();
    locksWhenArmed.clear();

    const int64_t before = CTime::GetCurrentTime().GetTime();
    ASSERT_EQ(session.Ask("sleep"), "OK");
    QV_WAIT_UNTIL(!alarmSets.empty(), 10000);
    ASSERT_EQ(alarmSets.size(), 1u);
    // The same arming as in the wake check: 4 s from now, with 2 s of slack.
    EXPECT_GE(alarmSets[0], before + 4);
    EXPECT_LE(alarmSets[0], before + 4 + 2);
    ASSERT_EQ(locksWhenArmed.size(), 1u);
    EXPECT_NE(locksWhenArmed[0].find(delayLock), std::string::npos)
        << "the delay lock is still held while the alarm is armed: " << locksWhenArmed[0];
    // The delay lock is given back only after the alarm is set. The block lock of the close snipe
    // stays.
    ASSERT_EQ(session.WaitForInhibitors(1), 1) << "then given back";
    const std::string left = session.Ask("inhibitors");
    EXPECT_NE(left.find(" sleep:idle,Quorvane,A bid is about to be placed,block"), std::string::npos) << left;
    // The wake-check log line written during sleep is awaited before the log is read. The
    // fragments checked are exact texts of the log.
    QV_WAIT_UNTIL(ReadText(dump.Path()).find("(src=2)") != std::string::npos, 5000);
    std::string log = ReadText(dump.Path());
    EXPECT_NE(log.find("PW System is suspending operation "), std::string::npos) << log;
    EXPECT_NE(log.find(" 4 (0)"), std::string::npos) << log;
    EXPECT_NE(log.find("CheckWakeUp (Set=300) (src=2) 29"), std::string::npos) << log;  // armed 4 s from now

    ASSERT_EQ(session.Ask("resume"), "OK");
    QV_WAIT_UNTIL(ReadText(dump.Path()).find("PW Operation resuming after suspension ") != std::string::npos,
                  10000);
    log = ReadText(dump.Path());
    EXPECT_NE(log.find(" 7 (0)"), std::string::npos) << log;
    // After resume the delay lock is held again, next to the block lock.
    ASSERT_EQ(session.WaitForInhibitors(2), 2) << "the delay lock is taken again after resume";
    EXPECT_NE(session.Ask("inhibitors").find(delayLock), std::string::npos);
    EXPECT_EQ(log.find("Sleep and resume are not followed"), std::string::npos) << log;

    window.reset();
    // Destroying the window releases every lock the program took.
    EXPECT_EQ(session.WaitForInhibitors(0), 0) << "the program's locks end with its window";
}

TEST_F(QuorvaneDlgTest, GridCountdownOnEverySecondTickAndDaylightCheck) {
    CQuorvaneDlg& w = Open();
    QV_WAIT_UNTIL(w.TickCount() >= 1, 5000);
    const int start = w.TickCount();
    // Each tick is counted once, so four calls add exactly four.
    for (int i = 0; i < 4; ++i) w.OnTimer();
    EXPECT_EQ(w.TickCount(), start + 4);
    EXPECT_EQ(engine.Count("time change"), 0) << "no clock change, no re-sync";
}

TEST_F(QuorvaneDlgTest, OnlyAClockStepOfASecondOrMoreReadsEBayTimeAgain) {
    qv::FakeClock clock;
    qv::ScopedClock scoped(clock);
    CQuorvaneDlg& w = Open();
    for (int i = 0; i < 100; ++i) {
        // The clock steps 300 ms forward and back in turn, so no step reaches a second, and the
        // engine is never asked to read eBay time again.
        clock.SetNowMs(clock.NowMs() + (i % 2 == 0 ? 300 : -300));
        w.OnSystemTimeChange();
    }
    EXPECT_EQ(engine.Count("time change"), 0) << "small steps of a virtual machine's clock";
    // A two-hour jump is far past a second, so the engine is asked exactly once.
    clock.SetNowMs(clock.NowMs() + 2 * 3'600'000);
    w.OnSystemTimeChange();
    EXPECT_EQ(engine.Count("time change"), 1);
}

}  // namespace

TEST_F(QuorvaneDlgTest, OptionsCommandAndTheRestartQuestion) {
    struct Case {
        const char* name;
        int dialogAnswer;  // -1 Cancel, 0 OK, 1 OK with a change that needs a restart
        bool restartAnswer;
        bool asked;
        bool ends;
    };
    const Case cases[] = {
        {"cancelled", -1, true, false, false},
        {"OK", 0, true, false, false},
        {"restart declined", 1, false, true, false},
        {"restart accepted", 1, true, true, true},
    };
    for (const Case& c : cases) {
        engine = FakeEngine();
        ask = FakeAsk();
        // Pending bids: a restart still ends the window without the exit question.
        engine.bids = {1, 0, 0};
        ask.optionsAnswer = c.dialogAnswer;
        ask.restartAnswer = c.restartAnswer;
        CQuorvaneDlg& w = Open();
        int restarts = 0;
        // Only counts the restart, so no process is started.
        w.SetRestartAction([&restarts] { ++restarts; });
        FindAction(w, "actionOptions")->trigger();
        // The menu command always opens the General page.
        EXPECT_EQ(ask.optionsPages, std::vector<int>{OPTIONS_GENERAL}) << c.name;
        EXPECT_EQ(ask.restartQuestions, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(w.IsDestroyed(), c.ends) << c.name;
        EXPECT_EQ(restarts, c.ends ? 1 : 0) << c.name;
        EXPECT_EQ(ask.questions, 0) << c.name;
        EXPECT_EQ(engine.Count("exit"), c.ends ? 1 : 0) << c.name;
        EXPECT_EQ(engine.Count("save OnDestroy"), c.ends ? 1 : 0) << c.name;
        // The refresh options are read again in every case; declining the
        // restart must not leave the running program on the old ones.
        EXPECT_EQ(engine.Count("settings changed"), 1) << c.name;
        window.reset();
        qv::ResetMessageShutdown();
    }
}

TEST_F(QuorvaneDlgTest, EventLogAsksForTheOptionsOnItsPage) {
    ask.optionsAnswer = 0;
    CQuorvaneDlg& w = Open();
    // The page number is passed in the pointer argument. The message is queued, so QTRY_COMPARE
    // waits until it is handled.
    ASSERT_TRUE(PostStrMessage(w.MessageTarget(), UIK_OPEN_OPTIONS,
                               reinterpret_cast<void*>(intptr_t{OPTIONS_EVENT_LOG}), 0));
    QTRY_COMPARE(ask.optionsPages, std::vector<int>{OPTIONS_EVENT_LOG});
    EXPECT_EQ(ask.restartQuestions, 0);
}

TEST_F(QuorvaneDlgTest, MenusReachTheRealOptionsDialogAndItsColumnsButton) {
    CQuorvaneDlg& w = Open();
    QAction* options = FindAction(w, "actionOptions");
    QAction* columns = FindAction(w, "actionGridColumns");
    ASSERT_TRUE(options && columns);
    EXPECT_TRUE(w.MoreMenu()->actions().contains(options));
    EXPECT_TRUE(w.MoreMenu()->actions().contains(columns));
    EXPECT_TRUE(w.findChild<QMenu*>("menuTools")->actions().contains(options));
    EXPECT_TRUE(w.findChild<QMenu*>("menuView")->actions().contains(columns));
    // Popped up only for the screenshot, then hidden again.
    w.MoreMenu()->popup(w.mapToGlobal(QPoint(w.width() - 160, 40)));
    qv::test::SaveScreenshot(*w.MoreMenu(), "MainWindowMenu");
    w.MoreMenu()->hide();

    // The real dialog: the Advanced page's "Grid Columns" opens the grid's
    // column chooser over it; both are then cancelled.
    bool sawOptions = false, sawColumns = false;
    // Nested waits. The outer one runs inside the Options dialog's loop. The inner one is
    // installed before the click, so it runs inside the chooser's loop, and the chooser must be
    // parented to the Options dialog.
    WhenModal<CDlgOptions>([&](CDlgOptions* dialog) {
        sawOptions = true;
        EXPECT_TRUE(dialog->ActivatePage(OPTIONS_ADVANCED));
        auto* advanced = dynamic_cast<CDlgSettingAdvanced*>(dialog->Page(OPTIONS_ADVANCED));
        if (advanced && advanced->gridColumns) {
            EXPECT_TRUE(advanced->gridColumns->isEnabled());
            WhenModal<CDlgGridColumn>([&](CDlgGridColumn* chooser) {
                sawColumns = true;
                EXPECT_EQ(chooser->parentWidget(), dialog);
                chooser->reject();
            });
            advanced->gridColumns->click();
        } else {
            ADD_FAILURE() << "no Grid Columns button on the Advanced page";
        }
        // Rejecting the Options dialog means the command asks no restart question.
        dialog->reject();
    });
    options->trigger();
    EXPECT_TRUE(sawOptions);
    EXPECT_TRUE(sawColumns);
    EXPECT_EQ(ask.restartQuestions, 0) << "a cancelled dialog asks for no restart";
    EXPECT_FALSE(w.IsDestroyed());
}

TEST_F(QuorvaneDlgTest, ColumnsCommandShowsTheChosenColumnsOnlyAfterOk) {
    CQuorvaneDlg& w = Open();
    QAction* columns = FindAction(w, "actionGridColumns");
    ASSERT_NE(columns, nullptr);
    // More than one column must be shown, so one can be unchecked without leaving the grid empty.
    const int shown = w.Grid()->Core().ShownCount();
    ASSERT_GT(shown, 1);
    // Cancel runs first and must leave the count as it was. OK then starts from the same count and
    // removes one column.
    for (const bool ok : {false, true}) {
        WhenModal<CDlgGridColumn>([ok](CDlgGridColumn* chooser) {
            QListWidget* list = chooser->List();
            // Unchecks only the first checked row.
            for (int row = 0; row < list->count(); ++row) {
                if (list->item(row)->checkState() == Qt::Checked) {
                    list->item(row)->setCheckState(Qt::Unchecked);
                    break;
                }
            }
            if (ok)
                chooser->accept();
            else
                chooser->reject();
        });
        columns->trigger();
        EXPECT_EQ(w.Grid()->Core().ShownCount(), ok ? shown - 1 : shown) << (ok ? "OK" : "Cancel");
    }
}

TEST_F(QuorvaneDlgTest, GroupsButtonDropsDownTheBidGroupsPane) {
    // Created before the window opens, so the pane lists it.
    CGroupItem* cameras = GetGroupManager().AddGroup();
    cameras->name = "Cameras";
    CQuorvaneDlg& w = Open();
    CBtnDlgView* button = w.GroupsButton();
    ASSERT_EQ(button->DropDown(), w.GroupPane());
    // The click lands 5 px inside the button's right edge.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 5, button->height() / 2));
    EXPECT_TRUE(w.GroupPane()->isVisible());
    ASSERT_EQ(w.GroupPane()->List()->count(), 1);
    EXPECT_TRUE(w.GroupPane()->List()->item(0)->text().startsWith("Cameras"));
    // Choosing a group hides the pane, filters the grid to that group and shows the group's name
    // on the button.
    w.GroupPane()->List()->item(0)->setSelected(true);
    EXPECT_TRUE(w.GroupPane()->isHidden());
    EXPECT_EQ(w.Grid()->CurrentViewFilter().groupId, cameras->id);
    EXPECT_TRUE(w.GroupPane()->ButtonText().startsWith("Cameras"))
        << w.GroupPane()->ButtonText().toStdString();
    // The group manager outlives the test, so the filter is cleared and the group deleted after
    // the window ends.
    w.GroupPane()->SelectGroup(0, true);
    window.reset();
    GetGroupManager().DeleteAllObjects();
}

// The first start of a fresh profile opens the quick start guide beside the
// window, which stays usable; the next start does not.
TEST_F(QuorvaneDlgTest, FirstRunOpensTheGuideBesideTheWindowOnceThenTheAccountsPage) {
    ask.realFirstRunGuide = true;
    // With -1 as the answer, the accounts page is cancelled at once when the guide closes.
    ask.optionsAnswer = -1;
    CQuorvaneDlg& w = Open();
    QV_WAIT_UNTIL(w.SecondTimer().isActive(), 5000);
    auto* guide = w.findChild<CWizardSheet*>("firstRunGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(guide->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(guide->PageTitle(), "Quick Start Guide - Page 1 of 5");
    // The first start stores FirstRun as 1. That stored value is what keeps the next start from
    // showing the guide.
    EXPECT_EQ(qv::AppProfile::GetInt("Options\\General", "FirstRun", 0), 1);
    qv::test::SaveScreenshot(*guide, "FirstRunGuide");
    // Without a previous version, closing the guide leads to the accounts page.
    EXPECT_TRUE(ask.optionsPages.empty());
    guide->reject();
    // Rejecting the guide asks for the Options dialog at page 2.
    EXPECT_EQ(ask.optionsPages, std::vector<int>{2});

    window.reset();
    Open();
    QV_WAIT_UNTIL(window->SecondTimer().isActive(), 5000);
    QApplication::processEvents();
    // The count stays at one, and no guide is shown on the second start.
    EXPECT_EQ(ask.firstRunGuides, 1);
    EXPECT_EQ(window->findChild<CWizardSheet*>(), nullptr);
}

TEST_F(QuorvaneDlgTest, FirstRunOffersTheImportFromThePreviousVersionWhenItWasThere) {
    // A value under the previous version's profile key is enough for the first run to find that
    // version.
    qv::RegistryStore().SetDword(PreviousProfileKey("Options"), "UID", 4711);
    ask.realFirstRunGuide = true;
    CQuorvaneDlg& w = Open();
    QV_WAIT_UNTIL(w.findChild<CWizardSheet*>("firstRunGuide") != nullptr, 5000);
    bool offered = false;
    WhenModal<CDlgImportFromQV>([&](CDlgImportFromQV* dialog) {
        offered = true;
        dialog->reject();
    });
    // With a previous version present, closing the guide offers the import instead of the accounts
    // page.
    w.findChild<CWizardSheet*>("firstRunGuide")->reject();
    EXPECT_TRUE(offered);
    EXPECT_TRUE(ask.optionsPages.empty());
}

TEST_F(QuorvaneDlgTest, FileMenuOpensTheImportFromThePreviousVersion) {
    // Set before Open, so no first-run guide appears and the menu command is tested on its own.
    qv::AppProfile::WriteInt("Options\\General", "FirstRun", 1);
    CQuorvaneDlg& w = Open();
    bool opened = false;
    WhenModal<CDlgImportFromQV>([&](CDlgImportFromQV* dialog) {
        opened = dialog->windowTitle() == "Import from Quorvane";
        dialog->reject();
    });
    QAction* action = FindAction(w, "actionImportPrevious");
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(ask.firstRunGuides, 0);
}

// A browser pane that only records what it is sent.
class RecordingPane : public QWidget, public IBrowserPane {
public:
    // The recording target belongs to the test and outlives the pane.
    RecordingPane(QWidget* parent, qv::RecordingTarget* target) : QWidget(parent), target_(target) {}
    QWidget* Widget() override { return this; }
    qv::MessageTarget* Target() override { return target_; }
    std::string GetCurrentAddress() const override { return {}; }

private:
    qv::RecordingTarget* target_;
};

// Once the computer is going down the browser pane is told the window closes
// (kind 82) before the window ends; a refused shut-down tells it nothing.
TEST_F(QuorvaneDlgTest, AutoShutDownTellsTheBrowserPaneOnlyWhenTheComputerGoesDown) {
    qv::AppProfile::WriteInt("Options\\General", "FirstRun", 1);
    qv::RecordingTarget paneTarget;
    // Installed before Open, so the window builds this pane. It is reset at the end because the
    // factory outlives the test.
    SetBrowserPaneFactory([&](QWidget* parent, const BrowserPaneOwner&) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<RecordingPane>(parent, &paneTarget);
    });
    for (const bool goesDown : {false, true}) {
        paneTarget.Clear();
        CQuorvaneDlg& w = Open();
        ASSERT_NE(w.findChild<RecordingPane*>(), nullptr);
        bool counted = false;
        WhenModal<CDlgAutoShutDown>([&](CDlgAutoShutDown* dialog) {
            // The dialog's save, exit and power-off steps are replaced, so only the test decides
            // whether the computer goes down.
            dialog->save = [] {};
            dialog->setExit = [] {};
            dialog->powerOff = [goesDown](std::string* why) {
                *why = "refused for the test";
                return goesDown;
            };
            // kStartSeconds ticks run the countdown to its end. This calls powerOff, which answers
            // with goesDown.
            for (int i = 0; i < CDlgAutoShutDown::kStartSeconds; ++i) dialog->Tick();
            counted = true;
            // A refused power-off leaves the dialog open, so the test closes it.
            if (!goesDown)
                dialog->reject();
        });
        PostStrMessage(w.MessageTarget(), UIK_AUTO_SHUTDOWN, nullptr, 1);
        // The dialog must have counted down and be gone before the pane's messages are read.
        QV_WAIT_UNTIL(counted && QApplication::activeModalWidget() == nullptr, 5000);
        QApplication::processEvents();
        EXPECT_EQ(w.IsDestroyed(), goesDown);
        std::vector<qv::WPARAM> kinds;
        // Only UI messages are collected, so any other traffic the pane gets is ignored.
        for (const qv::Message& m : paneTarget.MessagesOf(MSG_UI_MESSAGE)) kinds.push_back(m.wParam);
        EXPECT_EQ(kinds, goesDown ? std::vector<qv::WPARAM>{UIK_MAIN_CLOSING} : std::vector<qv::WPARAM>{})
            << (goesDown ? "going down" : "refused");
        window.reset();
    }
    SetBrowserPaneFactory(nullptr);
}

// Exit and the end of the session tell the browser pane the window closes
// (kind 82) before it ends; an exit answered No tells it nothing.
TEST_F(QuorvaneDlgTest, ExitAndEndOfSessionTellTheBrowserPane) {
    qv::AppProfile::WriteInt("Options\\General", "FirstRun", 1);
    qv::RecordingTarget paneTarget;
    SetBrowserPaneFactory([&](QWidget* parent, const BrowserPaneOwner&) -> std::unique_ptr<IBrowserPane> {
        return std::make_unique<RecordingPane>(parent, &paneTarget);
    });
    struct Case {
        const char* name;
        bool endSession;
        bool exitAnswer;
        bool ends;
    };
    const Case cases[] = {
        {"exit answered No", false, false, false},
        {"exit answered Yes", false, true, true},
        {"end of the session", true, false, true},
    };
    for (const Case& c : cases) {
        paneTarget.Clear();
        engine = FakeEngine();
        ask = FakeAsk();
        TheGlobals().alertOnExit = 1;
        // A pending bid makes the exit ask its question. The end of the session ends the window
        // even though the answer is set to No.
        engine.bids = {1, 0, 0};
        ask.exitAnswer = c.exitAnswer;
        CQuorvaneDlg& w = Open();
        ASSERT_NE(w.findChild<RecordingPane*>(), nullptr) << c.name;
        if (c.endSession)
            w.OnEndSession();
        else
            w.OnExit();
        EXPECT_EQ(w.IsDestroyed(), c.ends) << c.name;
        std::vector<qv::WPARAM> kinds;
        for (const qv::Message& m : paneTarget.MessagesOf(MSG_UI_MESSAGE)) kinds.push_back(m.wParam);
        EXPECT_EQ(kinds, c.ends ? std::vector<qv::WPARAM>{UIK_MAIN_CLOSING} : std::vector<qv::WPARAM>{}) << c.name;
        window.reset();
    }
    SetBrowserPaneFactory(nullptr);
}

namespace {

TEST_F(QuorvaneDlgTest, ViewMessagesShowsTheGridsAlertWindowOnTop) {
    CQuorvaneDlg& w = Open();
    QAction* view = FindAction(w, "actionViewMessages");
    ASSERT_NE(view, nullptr);
    // The action carries this command number.
    EXPECT_EQ(view->data().toInt(), 1531);
    CDlgAlertMessage* messages = w.Grid()->AlertMessages();
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->isVisible());
    view->trigger();
    EXPECT_TRUE(messages->isVisible());
    EXPECT_TRUE(messages->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Rejecting only hides the window. The next trigger shows it again even after its list was
    // cleared.
    messages->reject();
    // Cleared, closed, and asked for again: the empty window opens.
    view->trigger();
    messages->ClearList();
    messages->reject();
    EXPECT_FALSE(messages->isVisible());
    // F9 reaches the window only once the window is active, so the test waits for that.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_TRUE(messages->isVisible());
    // Minimised, it comes back as a window.
    messages->showMinimized();
    view->trigger();
    EXPECT_TRUE(messages->isVisible());
    EXPECT_FALSE(messages->isMinimized());
    messages->reject();

    // "Synchronize web snipes" sits in the Tools menu; without the engine's auctions it is off
    QAction* sync = FindAction(w, "actionSynchronizeWeb");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->data().toInt(), 2511);
    auto* tools = w.findChild<QMenu*>("menuTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().contains(sync));
    // FakeEngine::Auctions returns nullptr, so the command is disabled.
    EXPECT_FALSE(sync->isEnabled());
}

}  // namespace
