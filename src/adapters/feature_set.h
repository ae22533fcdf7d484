#pragma once

#include <cstdint>

namespace tavrix {

// The two words of switches that the maker's user interface configures, read once. Absent words are 0.
class CFeatureSet {
public:
    CFeatureSet();

    bool HasFeature1(unsigned bit) const { return (m_FeatureSet1 >> bit & 1) != 0; }
    // Some switches of the second word turn their feature off; the answer is always whether the feature is on.
    bool HasFeature2(unsigned bit) const { return ((m_FeatureSet2 ^ kInvertedFeatures2) >> bit & 1) != 0; }

    // Two switches that the user interface reads as one.
    bool HasFeature1Bit0Or1() const { return HasFeature1(0) || HasFeature1(1); }
    bool HasFeature2Bit4Or21() const { return HasFeature2(4) || HasFeature2(21); }

    bool HandlesTcpipAddresses() const { return HasFeature1(kTcpipAddressesBit); }

private:
    static constexpr unsigned kTcpipAddressesBit = 6;
    static constexpr uint32_t kInvertedFeatures2 = 0x0001019F;

    uint32_t m_FeatureSet1;
    uint32_t m_FeatureSet2;
};

} // namespace tavrix
