#include "base/text.h"

#include <gmock/gmock.h>

#include "base/system_text.h"

namespace tavrix {
namespace {

using testing::ElementsAre;

TEST(Text, FieldsAreReadAndWrittenWithinTheirBounds)
{
    char field[4] = {'f', 'u', 'l', 'l'};
    EXPECT_EQ(TextOf(field), "full");
    EXPECT_FALSE(CopyText(field, std::string_view("long")));
    EXPECT_THAT(field, ElementsAre('l', 'o', 'n', 0));
    EXPECT_TRUE(CopyText(field, std::string_view("a")));
    EXPECT_THAT(field, ElementsAre('a', 0, 0, 0));
    EXPECT_FALSE(CopyText({}, std::string_view()));

    char buffer[256];
    FormatString256(buffer, "%d%s", 7, std::string(300, 'x').c_str());
    EXPECT_EQ(TextOf(buffer), '7' + std::string(254, 'x'));
}

TEST(Text, CaseAndBlanksAreAsciis)
{
    EXPECT_EQ(ToUpper("az`{\xE9"), "AZ`{\xE9");
    EXPECT_LT(CompareIgnoringCase("ethernet", "WLAN"), 0);
    EXPECT_EQ(Trim("  a b "), "a b");
    EXPECT_EQ(Trim("   "), "");
}

TEST(Text, HexIsReadWholeOrNotAtAll)
{
    EXPECT_EQ(ToHex(FromHex("00aFf9").value(), ":"), "00:AF:F9");
    for (const char* malformed : {"abc", "0g", "G0", " 1", "/0", ":0", "@0"})
        EXPECT_EQ(FromHex(malformed), std::nullopt) << malformed;
}

TEST(Text, GuidHasTheRegistrysForm)
{
    const GUID guid = {0xA, 0xB, 0xC, {0xD, 0xE, 1, 2, 3, 4, 5, 0xFF}};
    EXPECT_EQ(GuidToString(guid), "{0000000A-000B-000C-0D0E-0102030405FF}");
}

} // namespace
} // namespace tavrix
