#include "adapters/feature_set.h"

#include <gtest/gtest.h>

#include "sim/registry.h"

namespace tavrix {
namespace {

const sim::Key kConfiguration = sim::kProductKey / "GUIConfiguration";

uint32_t FeaturesOf(const CFeatureSet& features, bool (CFeatureSet::*has)(unsigned) const)
{
    uint32_t bits = 0;
    for (unsigned bit = 0; bit < 32; ++bit)
        bits |= uint32_t{(features.*has)(bit)} << bit;
    return bits;
}

TEST(FeatureSet, UnreadableWordsLeaveOnlyTheFeaturesThatASwitchTurnsOff)
{
    kConfiguration.Delete();
    const CFeatureSet withoutKey;
    kConfiguration.SetText("FeatureSet1", "a long text");
    for (const CFeatureSet& features : {withoutKey, CFeatureSet()}) {
        EXPECT_EQ(FeaturesOf(features, &CFeatureSet::HasFeature1), 0u);
        EXPECT_EQ(FeaturesOf(features, &CFeatureSet::HasFeature2), 0b1'0000'0001'1001'1111u);
    }
}

TEST(FeatureSet, SwitchesAreReadOnce)
{
    kConfiguration.SetNumber("FeatureSet1", 0x40).SetNumber("FeatureSet2", 0x210);
    const CFeatureSet features;
    kConfiguration.SetNumber("FeatureSet1", ~0x40u);

    EXPECT_TRUE(features.HandlesTcpipAddresses());
    EXPECT_FALSE(CFeatureSet().HandlesTcpipAddresses());
    EXPECT_FALSE(features.HasFeature2(4));
    EXPECT_TRUE(features.HasFeature2(9));
}

TEST(FeatureSet, PairedSwitchesAnswerForEitherOfTheirTwo)
{
    const struct {
        uint32_t word1;
        uint32_t word2;
        bool pair1;
        bool pair2;
    } cases[] = {
        {0x0, 0x10, false, false},        {0x1, 0x10, true, false},     {0x2, 0x0, true, true},
        {0xFFFFFFFC, 0x10, false, false}, {0x0, 0x200010, false, true},
    };
    for (const auto& test : cases) {
        kConfiguration.SetNumber("FeatureSet1", test.word1).SetNumber("FeatureSet2", test.word2);
        const CFeatureSet features;
        EXPECT_EQ(features.HasFeature1Bit0Or1(), test.pair1) << std::hex << test.word1;
        EXPECT_EQ(features.HasFeature2Bit4Or21(), test.pair2) << std::hex << test.word2;
    }
}

} // namespace
} // namespace tavrix
