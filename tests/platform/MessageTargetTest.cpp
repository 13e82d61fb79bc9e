#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/MessageTarget.h"

namespace {

TEST(QueueTarget, SendIsHandledOnThePumpingThread) {
    std::thread::id handlerThread;
    qv::QueueTarget target([&](const qv::Message& m) {
        handlerThread = std::this_thread::get_id();
        return static_cast<qv::LRESULT>(m.wParam * 2);
    });
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop) target.Pump(10);
    });
    qv::LRESULT result = 0;
    ASSERT_TRUE(target.SendMessage(qv::WM_APP + 1, 21, 0, 5000, &result));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handlerThread, pump.get_id());
    EXPECT_TRUE(target.PostMessage(qv::WM_APP + 2, 1, 2));
    stop = true;
    pump.join();
}

TEST(QueueTarget, SendTimesOutWhenNobodyPumpsAndFailsOnceClosed) {
    int handled = 0;
    qv::QueueTarget target([&](const qv::Message&) { return ++handled; });
    qv::LRESULT result = -7;
    EXPECT_FALSE(target.SendMessage(qv::WM_APP, 0, 0, 20, &result));
    EXPECT_EQ(result, -7);  // untouched
    // The pumping thread's own Send is handled at once.
    EXPECT_EQ(target.Pump(0), 1);  // the abandoned send still reaches the handler
    ASSERT_TRUE(target.SendMessage(qv::WM_APP, 0, 0, 0, &result));
    EXPECT_EQ(result, 2);

    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        target.Close();
    });
    bool sent = true;
    std::thread sender([&] { sent = target.SendMessage(qv::WM_APP, 0, 0, 5000); });
    sender.join();
    closer.join();
    EXPECT_FALSE(sent);
    EXPECT_FALSE(target.PostMessage(qv::WM_APP, 0, 0));
}

TEST(RecordingTarget, RecordsAndReplies) {
    qv::RecordingTarget target;
    target.SetReply([](const qv::Message& m) { return static_cast<qv::LRESULT>(m.lParam + 1); });
    target.PostMessage(5, 1, 2);
    qv::LRESULT r = 0;
    target.SendMessage(6, 3, 4, 100, &r);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(target.Count(), 2u);
    ASSERT_EQ(target.MessagesOf(6).size(), 1u);
    EXPECT_EQ(target.MessagesOf(6)[0].wParam, 3u);
    EXPECT_TRUE(target.WaitForCount(2, 0));
    target.Clear();
    EXPECT_FALSE(target.WaitForCount(1, 10));
}

}  // namespace
