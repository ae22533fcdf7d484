#include "tests/support/request_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;

constexpr uint32_t kOidList = 0xFF100111;

Bytes DriverEntry(const std::string& name, uint8_t mode, uint32_t reasons)
{
    return Bytes(48)
        .PutU32(0, 77)
        .PutU16(4, 88)
        .PutU8(6, mode)
        .PutU32(8, name.size())
        .PutText(12, name)
        .PutU32(44, reasons);
}

Bytes ClientEntry(const std::string& name, uint32_t mode, uint32_t reasons)
{
    return Bytes(52).PutText(0, name).PutU32(36, mode).PutU32(40, 77).PutU16(44, 88).PutU32(48, reasons);
}

class ExclusionList : public RequestTest<Generation::Basicabg> {
protected:
    ExclusionList() { adapter.classKey.SetNumber("ExcludeEnable", 1); }

    const std::string longestName = std::string(32, 'n');
};

TEST_F(ExclusionList, ListsTheEntriesThatHaveAReasonToBeListed)
{
    driver.Store(kOidList, Word(5)
                               .Add(DriverEntry("lowest bit", 0, 0x1))
                               .Add(DriverEntry("only failures", 0, 0x03FE0000))
                               .Add(DriverEntry("excluded", 1, 0x80000000))
                               .Add(DriverEntry("all", 9, 0xFFFFFFFF))
                               .Add(DriverEntry("cut here", 2, 0x00030004).PutU32(8, 3))
                               .Add(DriverEntry("beyond the count", 0, 0x2)));
    EXPECT_EQ(Ask(840), Served(Word(4)
                                   .Add(ClientEntry("lowest bit", 1, 0))
                                   .Add(ClientEntry("excluded", 2, 0))
                                   .Add(ClientEntry("all", 3, 0xFFFE))
                                   .Add(ClientEntry("cut", 3, 0x64))));
    EXPECT_EQ(Ask(845), Served({2}));
}

TEST_F(ExclusionList, CountsAndNameLengthsOfTheDriverAreBounded)
{
    Bytes list = Word(0xFFFF);
    Bytes reply = Word(32);
    for (int entry = 0; entry < 32; ++entry) {
        list.Add(DriverEntry(longestName, 0, 0x2).PutU32(8, 0xFFFFFFFF));
        reply.Add(ClientEntry(longestName, 1, 0x2));
    }
    driver.Store(kOidList, list);
    EXPECT_EQ(Ask(840), Served(reply));
    EXPECT_EQ(Ask(845), Served({32}));

    driver.LieAboutSize(kOidList, 20 + 4 + 48 + 47);
    EXPECT_EQ(Ask(845), Served({1}));
}

TEST_F(ExclusionList, ChangesReachTheDriverWithItsOwnReasonWords)
{
    const struct {
        uint32_t code, oid;
        Bytes request, sent;
    } kCases[] = {
        {838, 0xFF100112, ClientEntry("cafe", 1, 0x7FDF), DriverEntry("cafe", 0, 0x80000000)},
        {838, 0xFF100112, ClientEntry(longestName, 2, 0x20), DriverEntry(longestName, 1, 0x80010000)},
        {838, 0xFF100112, ClientEntry("", 0, 0x8000), DriverEntry("", 2, 0x84000000)},
        {839, 0xFF100113, ClientEntry("cafe", 3, 0xF7), DriverEntry("cafe", 2, 0xFFFFFFE1)},
        {839, 0xFF100113, ClientEntry("cafe", 7, 0x08), DriverEntry("cafe", 2, 0xFFFFFFE9)},
        {837, 0xFF100114, {}, Word(0xFFFFFFE1)},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(Ask(row.code, row.request), Served());
        EXPECT_THAT(driver.Sets(row.oid), ElementsAre(row.sent));
    }

    EXPECT_EQ(Ask(838, Bytes(52, 'n')), Refused(kInvalidRequest));
    EXPECT_TRUE(DriverWasSpared());
}

TEST_F(ExclusionList, SwitchedOffItServesOnlyTheCount)
{
    EXPECT_EQ(Ask(841, {1}), Served());
    EXPECT_TRUE(DriverWasSpared());

    EXPECT_EQ(Ask(841, {0}), Served());
    for (const uint32_t code : {837, 838, 839, 840}) {
        EXPECT_EQ(Ask(code, Bytes(52)), Refused(kNotSupported)) << code;
        EXPECT_TRUE(DriverWasSpared()) << code;
    }
    EXPECT_EQ(Ask(845), Served({0}));
}

} // namespace
} // namespace sim
