#include "framework/IQSyncObject.h"
#include "framework/SyncObj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The holder may lock again; another thread gets in only after the scope ends.
TEST(SyncObj, ScopedLockIsReentrantAndExcludesOthers)
{
    CSyncObj obj;
    std::atomic<bool> otherIn{false};
    std::thread other;
    {
        CIQSyncObject outer(obj);
        {
            CIQSyncObject inner(&obj);   // re-entry on the holding thread
        }
        other = std::thread([&] {
            CIQSyncObject guard(obj);
            otherIn = true;
        });
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(otherIn);
    }
    other.join();
    EXPECT_TRUE(otherIn);
}
