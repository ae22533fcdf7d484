#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
bool CBasicAdapter::IsUIRequestPending(const GUID&)
{
    return false;
}

DWORD CBasicAdapter::QueryUIRequest(DOT11EXT_IHV_UI_REQUEST*&)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CBasicAdapter::ProcessUIResponse(const GUID&, ByteSpan)
{
    return ERROR_NOT_FOUND;
}

} // namespace tavrix
