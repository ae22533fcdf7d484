#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::CreateDiscoveryProfiles(bool, const DOT11EXT_IHV_PROFILE_PARAMS*, const DOT11_BSS_LIST*,
                                             DOT11EXT_IHV_DISCOVERY_PROFILE_LIST&, DWORD&)
{
    return ERROR_NOT_SUPPORTED;
}

} // namespace tavrix
