#include "adapters/basic_adapter.h"

namespace tavrix {

void CBasicAdapter::FailPreAssociation()
{
    CAutoLock lock(m_csPostAssoc);
    m_AssocContext.PreAssoc = {ERROR_GEN_FAILURE, L2_REASON_CODE_UNKNOWN};
}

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
