#include "adapters/voice/qos_profile_list.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

constexpr uint32_t kGoneProcess = 0x7FFFFFF0;

// The list, and its section as another program writes to it.
class ProfileList : public testing::Test {
protected:
    using Entry = std::array<uint32_t, 17>; // The profile, then eight pairs of process and count.

    void SetUp() override { ASSERT_TRUE(section && list.Create()); }

    static size_t OffsetOf(size_t index) { return 8 + 68 * index; }
    Entry Get(size_t index) const { return ReadPadded<Entry>(section.View(), OffsetOf(index)); }
    void Put(size_t index, const Entry& entry) { WriteAt(section.View(), OffsetOf(index), entry); }

    const SharedSection section{"Global\\{8A7ECA6A-FA03-4578-9037-A970D4F60B18}", 1368};
    CQOSProfileListSharedMemory list;
    const uint32_t self = GetCurrentProcessId();
};

TEST_F(ProfileList, UnlockTouchesOnlyItsOwnPairAndACountOfZeroDoesNotWrap)
{
    Put(0, {5, 100, 1});
    Put(1, {5, 200, 3, self, 0});
    Put(19, {5, self, 1});
    EXPECT_TRUE(list.UnlockProfile(5, self));
    EXPECT_EQ(Get(0), (Entry{5, 100, 1}));
    EXPECT_EQ(Get(1), (Entry{5, 200, 3}));
    EXPECT_EQ(Get(19), (Entry{5, self, 1}));

    EXPECT_TRUE(list.UnlockProfile(5, self));
    EXPECT_EQ(Get(19), Entry{});
}

TEST_F(ProfileList, FreeEntryThatWasLeftFullOfOwnersIsPassedOver)
{
    Entry stale;
    stale.fill(self);
    stale[0] = 0;
    Put(0, stale);
    EXPECT_TRUE(list.UnlockProfile(0, self));
    EXPECT_TRUE(list.LockProfile(5, self));
    EXPECT_EQ(Get(0), stale);
    EXPECT_EQ(Get(1), (Entry{5, self, 1}));
}

TEST_F(ProfileList, CleanUpDropsTheVanishedOwnersOfOneProfile)
{
    Put(0, {5, kGoneProcess, 2, self, 1});
    Put(1, {6, kGoneProcess, 1});
    EXPECT_EQ(list.CleanUpProfile(5), true);
    EXPECT_EQ(Get(0), (Entry{5, 0, 0, self, 1}));
    EXPECT_EQ(Get(1), (Entry{6, kGoneProcess, 1}));

    EXPECT_EQ(list.CleanUpProfile(6), false);
    EXPECT_EQ(Get(1), Entry{});
}

TEST_F(ProfileList, ReaderCannotWriteThroughItsReadOnlyView)
{
    CQOSProfileListSharedMemory reader;
    ASSERT_TRUE(reader.OpenExisting());
    EXPECT_FALSE(reader.LockProfile(5, self));
    EXPECT_EQ(Get(0), Entry{});
}

} // namespace
} // namespace tavrix
