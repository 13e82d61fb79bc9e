/*
 * Tests the pool of STR_MESSAGE records that CBaseWnd windows exchange across threads.
 * RecordingWindow's handler receives each MSG_UI_MESSAGE record, logs its command, flags and
 * posted mark, and releases it. It then returns answer plus wParam, so each sender can tell its
 * own reply. The fixture clears the shutdown switch before and after each test and snapshots
 * PostedStrMessagesInUse as a baseline. Each test can then check that every posted record came
 * back to the pool. The tests cover AddFlag's four-slot list, worker posts and sends, posts to a
 * destroyed window, and sends during shutdown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "controls/BaseWnd.h"
#include "support/QtTestSupport.h"

namespace {

// A window that records what reached it and on which thread.
class RecordingWindow : public QWidget, public CBaseWnd {
public:
    // The window is its own owner and attaches its own widget, so the target it hands out reaches
    // this object's OnWindowMessage.
    RecordingWindow() {
        ownerWindow = this;
        AttachWindow(this);
    }
    // These three vectors run in parallel, with one entry per handled UI message in arrival order.
    std::vector<int> kinds;
    std::vector<int> flags;
    std::vector<int> posted;
    // PumpUntil and the assertions compare this count against the expected total of handled UI
    // messages.
    std::atomic<int> handled{0};
    // It stays true only while every message, of any kind, ran on the application's thread.
    bool allOnGuiThread = true;
    // This is added to wParam to form the reply. For example, answer 1000 and a send with wParam
    // 22 return 1022.
    int answer = 0;

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& m) override {
        // The check comes before the MSG_UI_MESSAGE filter, so messages of other kinds must also
        // arrive on the GUI thread.
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        if (m.msg != MSG_UI_MESSAGE)
            return 0;
        auto* record = reinterpret_cast<STR_MESSAGE*>(m.lParam);
        // Passes 0x2 as this receiver's flag. The worker-post test expects it ORed with the
        // poster's STRMSG_FROM_WORKER in the recorded flags.
        ReceiveStrMessage(static_cast<int>(m.wParam), record, 0x2);
        kinds.push_back(record->command);
        flags.push_back(record->flags);
        // This must be read after ReceiveStrMessage, which moves the record's posted mark into
        // lastWasPosted.
        posted.push_back(lastWasPosted);
        // Releasing after the reads matters: the send test expects the sender's record data to be
        // null once the handler is done.
        ReleaseStrMessage(record);
        ++handled;
        return answer + static_cast<int>(m.wParam);
    }
};

// Runs the event loop in 10 ms slices until done holds or ms pass. A timeout returns quietly and
// leaves the report to the assertions that follow.
void PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class MessagePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        // Resetting here matters because ASendDuringShutdown turns shutdown on.
        qv::ResetMessageShutdown();
        QCoreApplication::processEvents();
        // The baseline is taken after pending events are handled, so only records this test leaves
        // behind can shift the count.
        baseline = PostedStrMessagesInUse();
    }
    void TearDown() override { qv::ResetMessageShutdown(); }
    int baseline = 0;
};

// AddFlag ORs each value into flags and fills flagList's four slots in order. Zero changes
// nothing, and a fifth flag (0x10) reaches flags but not the list.
TEST(StrMessage, AddFlagTable) {
    STR_MESSAGE r;
    r.posted = 1;
    r.AddFlag(0);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.flagList[0], 0);
    for (int f : {0x1, 0x2, 0x4, 0x8}) r.AddFlag(f);
    EXPECT_EQ(r.flags, 0xF);
    EXPECT_EQ(std::vector<int>(r.flagList, r.flagList + 4), (std::vector<int>{1, 2, 4, 8}));
    r.AddFlag(0x10);
    EXPECT_EQ(r.flags, 0x1F);
    EXPECT_EQ(std::vector<int>(r.flagList, r.flagList + 4), (std::vector<int>{1, 2, 4, 8}));
    EXPECT_EQ(r.posted, 1);
    r.AddFlag(0x1);  // recorded again: nothing new in word 0
    EXPECT_EQ(r.flags, 0x1F);
}

// Four workers each post 25 times and send 25 times, so 100 posts plus 100 sends make 200 handled
// messages.
TEST_F(MessagePoolTest, WorkersPostAndSendAndHandlersRunOnTheGuiThread) {
    RecordingWindow window;
    window.answer = 1000;
    qv::MessageTarget* target = window.MessageTarget();
    std::atomic<int> sendResults{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i) {
                // A failed ASSERT returns only from this lambda, which ends that worker's loop.
                ASSERT_TRUE(PostStrMessage(target, 10 + w, nullptr, STRMSG_FROM_WORKER));
                STR_MESSAGE mine;
                // With answer 1000, the worker w = 2 expects 1000 + 22 = 1022.
                int r = SendStrMessage(&mine, target, 20 + w, &mine, 0x1, 5000);
                if (r == 1000 + 20 + w)
                    ++sendResults;
                EXPECT_EQ(mine.data, nullptr);  // released (cleared) by the handler
            }
        });
    }
    // Pumping must come before the joins. Each send waits on the GUI thread, so joining first
    // would leave every send blocked until its 5000 ms timeout.
    PumpUntil([&] { return window.handled == 200; });
    for (auto& t : workers) t.join();
    EXPECT_EQ(window.handled, 200);
    EXPECT_EQ(sendResults, 100);
    EXPECT_TRUE(window.allOnGuiThread);
    EXPECT_EQ(PostedStrMessagesInUse(), baseline);
    // Posted records arrive marked as posted and carry both parties' flags.
    for (size_t i = 0; i < window.kinds.size(); ++i) {
        // Commands 10 to 13 are posts and 20 to 23 are sends.
        if (window.kinds[i] < 20) {
            EXPECT_EQ(window.posted[i], 1);
            EXPECT_EQ(window.flags[i], STRMSG_FROM_WORKER | 0x2);
        } else {
            EXPECT_EQ(window.posted[i], 0);
        }
    }
}

TEST_F(MessagePoolTest, RecordsAreReusedAndPostsToAGoneWindowGiveThemBack) {
    auto window = std::make_unique<RecordingWindow>();
    // The window's own PostStrMessage adds this default flag to each record it posts.
    window->SetMessageFlag(0x1000000);
    qv::MessageTarget* target = window->MessageTarget();

    // The window's own post: origin 0, its default flag added.
    RecordingWindow other;
    window->PostStrMessage(other.MessageTarget(), 7, nullptr, 0);
    // One pooled record stays in use until the other window handles it.
    EXPECT_EQ(PostedStrMessagesInUse(), baseline + 1);
    PumpUntil([&] { return other.handled == 1; });
    EXPECT_EQ(other.flags.at(0), 0x1000000 | 0x2);
    EXPECT_EQ(PostedStrMessagesInUse(), baseline);

    // Posts that never reach the window come back to the pool when it goes.
    std::thread worker([&] {
        // Nothing pumps events here, so all 50 records stay queued and in use.
        for (int i = 0; i < 50; ++i) PostStrMessage(target, 1, nullptr, 0);
    });
    worker.join();
    EXPECT_EQ(PostedStrMessagesInUse(), baseline + 50);
    // Destroying the window hands its undelivered posts back to the pool.
    window.reset();
    EXPECT_EQ(PostedStrMessagesInUse(), baseline);
}

TEST_F(MessagePoolTest, ASendDuringShutdownReturnsAtOnce) {
    RecordingWindow window;
    qv::MessageTarget* target = window.MessageTarget();
    // The GUI thread is busy (joining the worker) and never handles the send.
    std::atomic<bool> started{false};
    int result = -1;
    std::thread worker([&] {
        STR_MESSAGE mine;
        started = true;
        // The timeout is 600000 ms. The started flag is set just before this call, so shutdown may
        // begin before or during the send, and the result must be 0 either way.
        result = SendStrMessage(&mine, target, 5, nullptr, 0, 600000);
    });
    while (!started) std::this_thread::yield();
    qv::BeginMessageShutdown();
    worker.join();  // would hang for ten minutes without the shutdown switch
    EXPECT_EQ(result, 0);
    // The abandoned send is not delivered later (its record is gone).
    QCoreApplication::processEvents();
    EXPECT_EQ(window.handled, 0);

    // A send begun after shutdown also returns 0 at once.
    int late = -1;
    std::thread([&] {
        STR_MESSAGE record;
        late = SendStrMessage(&record, target, 5, nullptr, 0, 600000);
    }).join();
    EXPECT_EQ(late, 0);
    // The window's own thread still calls its handler directly.
    window.answer = 3;
    STR_MESSAGE own;
    // The reply is 3 + wParam 5 = 8.
    EXPECT_EQ(SendStrMessage(&own, target, 5, nullptr, 0), 8);
}

TEST_F(MessagePoolTest, ReceiveWithoutFlagsStillTakesThePostedMark) {
    RecordingWindow window;
    STR_MESSAGE r;
    r.posted = 1;
    // A null record yields null. A real record with flags 0 also yields null, while its posted
    // mark moves into lastWasPosted and is cleared.
    EXPECT_EQ(window.ReceiveStrMessage(1, nullptr, 0), nullptr);
    EXPECT_EQ(window.ReceiveStrMessage(1, &r, 0), nullptr);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(window.lastWasPosted, 1);
    EXPECT_EQ(r.posted, 0);
    r.data = &r;
    window.ReleaseStrMessage(&r);  // a caller's own record: just cleared
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.inUse, 0);
}

}  // namespace
