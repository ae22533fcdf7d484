#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::PerformPreAssociate(HANDLE, const DOT11EXT_IHV_PROFILE_PARAMS&, const ProfileSections&, DWORD&)
{
    return 0;
}

DWORD CBasicAdapter::ContinuePerformPreAssociate(DWORD&)
{
    return 0;
}

} // namespace tavrix
