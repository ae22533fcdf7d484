#pragma once

#include "base/win32.h"

#include "adapters/scan/scan_entry.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// The reason code of a network that does not suit the profile. The call itself still succeeds.
inline constexpr DWORD kReasonNoMatch = ERROR_NO_MATCH;

bool IsEncryptionMatched(uint32_t pairwiseBits, ProfileCipher cipher);
bool IsAuthenticationMatched(uint32_t authenticationBits, ProfileAuthMode mode);
bool IsCckmOrRmMatched(uint32_t flagBits, uint32_t ciscoFeatures);
// Whether the network suits the profile.
bool CompareNetworkAndProfile(const ScanEntry& network, const ProfileRecord& profile);

} // namespace tavrix
