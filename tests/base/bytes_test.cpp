#include "base/byte_stream.h"

#include <gmock/gmock.h>

namespace tavrix {
namespace {

using testing::ElementsAre;

constexpr uint8_t kBytes[] = {1, 2, 3, 4, 5};

TEST(Bytes, RangesNeverReachOutsideEvenWhenTheirSumWraps)
{
    const struct {
        size_t offset, length;
        bool fits;
        size_t clipped;
    } cases[] = {{0, 5, true, 5},  {5, 0, true, 0},         {4, 2, false, 1},
                 {6, 0, false, 0}, {2, SIZE_MAX, false, 3}, {SIZE_MAX, 2, false, 0}};
    for (const auto& [offset, length, fits, clipped] : cases) {
        EXPECT_EQ(Slice(kBytes, offset, length).has_value(), fits) << offset << '+' << length;
        EXPECT_EQ(Clip(kBytes, offset, length).size(), clipped) << offset << '+' << length;
    }
    EXPECT_TRUE(SpanOf(nullptr, 9).empty());
}

TEST(Bytes, RecordThatIsCutShortIsPaddedOrRefusedWhole)
{
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 1), 0x05040302u);
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 2), std::nullopt);
    EXPECT_EQ(ReadPadded<uint32_t>(kBytes, 3), 0x0504u);

    uint8_t field[3] = {};
    EXPECT_FALSE(WriteAt(field, 2, uint16_t{0xFFFF}));
    EXPECT_TRUE(WriteAt(field, 0, uint16_t{0x0201}));
    EXPECT_THAT(field, ElementsAre(1, 2, 0));
}

TEST(ByteReader, FailedReadConsumesNothing)
{
    ByteReader reader(kBytes);
    EXPECT_EQ(reader.ReadU16Be(), 0x0102);
    EXPECT_EQ(reader.ReadU32Le(), std::nullopt);
    EXPECT_FALSE(reader.Skip(SIZE_MAX));
    EXPECT_EQ(reader.ReadU16Le(), 0x0403);
    EXPECT_EQ(reader.ReadU8(), 5);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ByteWriter, DropsEveryWriteFromTheFirstThatDoesNotFit)
{
    ByteWriter writer(7);
    writer.WriteU16Be(0x0102).WriteU32Le(0x06050403);
    writer.WriteU16Le(0xFFFF).WriteU8(7);
    EXPECT_THAT(writer.ToBytes(), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST(Wipe, SecretsLeaveNothingInTheirOwnersMemory)
{
    alignas(SecretText) uint8_t memory[sizeof(SecretText)] = {};
    const auto holdsSecret = [&] { return std::ranges::count(memory, 'S') >= 8; };

    auto* text = std::construct_at(reinterpret_cast<SecretText*>(memory), "SSSSSSSS");
    EXPECT_TRUE(holdsSecret());
    std::destroy_at(text);
    EXPECT_FALSE(holdsSecret());

    auto* record = std::construct_at(reinterpret_cast<Wiped<uint64_t>*>(memory), 0x5353535353535353u);
    EXPECT_TRUE(holdsSecret());
    std::destroy_at(record);
    EXPECT_FALSE(holdsSecret());
}

} // namespace
} // namespace tavrix
