#pragma once

#include "base/win32.h"

#include "adapters/scan/scan_entry.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// How capability matching fails for a network that does not suit the profile: the service takes any success for a
// match, whatever its reason says.
inline constexpr DWORD kResultNoMatch = ERROR_GEN_FAILURE;
inline constexpr DWORD kReasonNoMatch = ERROR_NO_MATCH;

bool IsEncryptionMatched(uint32_t pairwiseBits, ProfileCipher cipher);
bool IsAuthenticationMatched(uint32_t authenticationBits, ProfileAuthMode mode);
bool IsCckmOrRmMatched(uint32_t flagBits, uint32_t ciscoFeatures);
// Whether the network suits the profile.
bool CompareNetworkAndProfile(const ScanEntry& network, const ProfileRecord& profile);

} // namespace tavrix
