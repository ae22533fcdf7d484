#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::ValidateProfile(const ProfileSections&, DWORD&)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CBasicAdapter::PerformCapabilityMatch(const DOT11EXT_IHV_PROFILE_PARAMS*, const ProfileSections&,
                                            const DOT11_BSS_LIST*, DWORD&)
{
    return ERROR_NOT_SUPPORTED;
}

} // namespace tavrix
