#pragma once

#include <bitset>
#include <optional>
#include <string_view>

#include "base/wipe.h"
#include "security/profile/blobs.h"

namespace tavrix {

// The vendor sections of a wireless profile as the service hands them over: XML fragments, each of which may be absent.
struct ProfileSections {
    std::optional<std::wstring_view> connectivity;
    std::optional<std::wstring_view> security;
};

// WEP key slots, by index.
using WepKeySlots = std::bitset<kWepKeyCount>;

// Which sections the last pre-association brought.
struct BlobFlags {
    bool connection = false;
    bool security = false;
    WepKeySlots fillerKeys; // Left empty by the security section, and filled for the driver's key table.
};

enum class SectionState { Absent, NoElement, Undecodable, Read };

template <typename Blob>
struct DecodedSection {
    SectionState state = SectionState::Absent;
    Wiped<Blob> blob;
};

enum class DigestCheck { Skip, Verify };

// A fragment too long to be one of ours is undecodable.
DecodedSection<IHV_CONN_BLOB> DecodeConnectivity(const ProfileSections& sections,
                                                 DigestCheck check = DigestCheck::Skip);
DecodedSection<IHV_SEC_BLOB> DecodeSecurity(const ProfileSections& sections, DigestCheck check = DigestCheck::Skip);

} // namespace tavrix
