#include "base/thread.h"

#include <gmock/gmock.h>

#include <atomic>

#include "base/queues.h"
#include "sim/wait.h"

namespace tavrix {
namespace {

using sim::kPatienceMs;
using Control = CNelwaThread::Control;

class Threads : public testing::Test {
protected:
    Threads() { BeginService(); }
    ~Threads() override { EXPECT_TRUE(WaitForModuleThreads(kPatienceMs)); }

    const Event release{ResetMode::Manual};
    std::atomic<int> count = 0;
};

TEST_F(Threads, StopCutsAWorkersPauseShortAndTheWorkerCanStartAgain)
{
    CNelwaThread worker;
    EXPECT_TRUE(worker.Stop(0));
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(worker.Start(
            [this](const Control& control) {
                EXPECT_FALSE(control.StopRequested());
                control.SignalStarted();
                count += !control.Pause(INFINITE);
            },
            kPatienceMs));
        EXPECT_TRUE(worker.WaitUntilStarted(0) && worker.IsRunning());
        EXPECT_TRUE(worker.Stop(kPatienceMs));
        EXPECT_EQ(count, round);
    }
}

TEST_F(Threads, WorkerThatOverrunsIsLeftToFinishWithWhatItHolds)
{
    auto state = std::make_shared<int>(5);
    const std::weak_ptr watched = state;
    {
        CNelwaThread worker;
        worker.Start(
            [this, state = std::move(state)](const Control& control) {
                release.Wait(kPatienceMs);
                count = control.StopRequested() ? *state : -1;
            },
            0);
        EXPECT_FALSE(worker.Stop(1));
    }
    EXPECT_FALSE(WaitForModuleThreads(1));
    EXPECT_FALSE(watched.expired());

    release.Set();
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(watched.expired());
}

TEST_F(Threads, WorkerThatThrowsOrStopsItselfHangsNobody)
{
    CNelwaThread worker;
    EXPECT_TRUE(worker.Start([](const Control&) { throw 1; }, INFINITE));
    EXPECT_FALSE(worker.WaitUntilStarted(INFINITE));

    worker.Start(
        [&](const Control&) {
            release.Wait(kPatienceMs);
            count = !worker.Stop(INFINITE) && WaitForModuleThreads(kPatienceMs);
        },
        0);
    release.Set();
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(count, 1);
}

TEST_F(Threads, ShutdownEndsEveryPauseUntilTheNextStart)
{
    ASSERT_TRUE(StartDetachedThread([this] { count = !Pause(INFINITE); }));
    BeginShutdown();
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(Pause(INFINITE));

    BeginService();
    EXPECT_TRUE(Pause(1));
}

TEST_F(Threads, TimerFiresOnceOrUntilStoppedAndNeverAfterBeingReplaced)
{
    Timer timer;
    timer.Start(kPatienceMs * 2, Timer::Repeat::Once, [this] { count = -100; });
    timer.Start(1, Timer::Repeat::Once, [this] { ++count; });
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(count, 1);

    timer.Start(1, Timer::Repeat::Periodic, [&] {
        if (++count == 4)
            timer.Stop();
    });
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(timer.IsStarted());
}

TEST_F(Threads, LocalStaticIsBuiltOnceAmongRivalsAndAgainAfterAThrow)
{
    static std::atomic<int> attempts = 0;
    const auto build = [] {
        Pause(20);
        return ++attempts == 1 ? throw 1 : attempts.load();
    };
    for (int rival = 0; rival < 4; ++rival) {
        StartDetachedThread([=, this] {
            static const int value = build();
            count += value;
        });
    }
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(count, 3 * 2);
}

TEST(MsgQueue, EachRecordAdmitsOneEqualMessage)
{
    CMsgQueue queue;
    for (int copy = 0; copy < 3; ++copy)
        queue.Add(1, 2, 3);

    EXPECT_FALSE(queue.FindAndRemove(9, 2, 3) || queue.FindAndRemove(1, 9, 3) || queue.FindAndRemove(1, 2, 9));
    EXPECT_TRUE(queue.FindAndRemove(1, 2, 3, false));
    for (int copy = 0; copy < 3; ++copy)
        EXPECT_TRUE(queue.FindAndRemove(1, 2, 3));
    EXPECT_FALSE(queue.FindAndRemove(1, 2, 3));

    queue.Add(1, 2, 3);
    queue.Clear();
    EXPECT_FALSE(queue.FindAndRemove(1, 2, 3));
}

TEST(PacketList, HandsOutFramesOldestFirst)
{
    CPacketList list;
    EXPECT_EQ(list.AddPacket({}), E_FAIL);
    for (const uint8_t frame : {1, 2})
        EXPECT_EQ(list.AddPacket(AsBytes(frame)), S_OK);
    EXPECT_EQ(list.GetPacket(), SecretBytes{1});
    list.RemoveAllPackets();
    EXPECT_EQ(list.GetPacket(), std::nullopt);
}

} // namespace
} // namespace tavrix
