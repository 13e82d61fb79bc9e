#include <gtest/gtest.h>

#include <thread>

#include "core/Syncronize.h"

TEST(Syncronize, OutOfRangeKindsFallBackToItemsLock) {
    CSyncronize sync;
    ASSERT_TRUE(sync.Lock(9));
    std::thread other([&] {
        sync.SetWaitLimitMs(LOCK_ITEMS, 20);
        EXPECT_FALSE(sync.Lock(0));
        EXPECT_FALSE(sync.Lock(LOCK_ITEMS));
        EXPECT_TRUE(sync.Lock(LOCK_QUEUE));
        sync.Unlock(LOCK_QUEUE);
    });
    other.join();
    EXPECT_TRUE(sync.Lock(0));  // recursive for the owner
    sync.Unlock(0);
    sync.Unlock(9);
}

TEST(Syncronize, DefaultWaitLimits) {
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_ITEMS), 5000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_DUMP), 5000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(LOCK_SIGNIN), 90000);
    EXPECT_EQ(CSyncronize::WaitLimitMs(42), 5000);
}

TEST(Syncronize, ExitWinsOverQueuedRequests) {
    CSyncronize sync;
    for (int i = 0; i < 5; ++i) sync.SignalRequest(true);
    EXPECT_EQ(sync.GetRequestSemaphore()->Count(), 5);
    EXPECT_EQ(sync.GetBidRequestSemaphore()->Count(), 5);
    EXPECT_EQ(sync.WaitRequest(true), WAIT_RESULT_TAKEN);
    sync.SetExitEvent();
    EXPECT_EQ(sync.WaitRequest(false), WAIT_RESULT_EXIT);
    EXPECT_EQ(sync.GetRequestSemaphore()->Count(), 5);
    sync.ResetExitEvent();
    sync.SetHandOverWaitMs(10);
    EXPECT_EQ(sync.WaitAlert(), WAIT_RESULT_TIMEOUT);
}

TEST(Syncronize, ExitEventWaitWithZeroTimeout) {
    CSyncronize sync;
    EXPECT_FALSE(sync.WaitExitEvent(0));
    sync.SetExitEvent();
    EXPECT_TRUE(sync.WaitExitEvent(0));
    sync.ResetExitEvent();
    sync.SetProcessExit();
    sync.SetProcessExit();
    EXPECT_TRUE(sync.WaitProcessExit(0));
    sync.ResetProcessExit();
    EXPECT_FALSE(sync.WaitProcessExit(0));
}
