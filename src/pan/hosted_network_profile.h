#pragma once

#include "platform/hosted_network.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// Reads the hosted network's name, security and secondary key into a profile, which a failure leaves as it was.
DWORD GetHostedNetworkProfile(const CHostedNetworkApi& hostedNetwork, ProfileRecord& profile);

} // namespace tavrix
