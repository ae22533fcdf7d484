#pragma once

#include "platform/framework.h"
#include "platform/hosted_network.h"
#include "security/profile/profile_record.h"

namespace tavrix {

using AccessPointProperty = DOT11EXT_VIRTUAL_STATION_AP_PROPERTY;
using AccessPointProperties = std::vector<AccessPointProperty, WipingAllocator<AccessPointProperty>>;

// The service's codes; for one that an access point cannot have, the first of the vendors' range.
DOT11_AUTH_ALGORITHM ConvertTavrixAuthToMs(ProfileAuthMode mode);
DOT11_CIPHER_ALGORITHM ConvertTavrixCipherToMs(ProfileCipher cipher);

// The profile's network under its own key and, if there is a secondary key, once more under that.
AccessPointProperties BuildAccessPointProperties(const ProfileRecord& profile,
                                                 const SECONDARY_KEY_RECORD& secondaryKey);

} // namespace tavrix
