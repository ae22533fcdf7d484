#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
bool CBasicAdapter::SetWSClugin()
{
    return false;
}

DWORD CBasicAdapter::QueryOidAutoSize(KmmdlOidRequest, uint32_t, MutableByteSpan, uint32_t, uint32_t, uint32_t&)
{
    return ERROR_NOT_SUPPORTED;
}

HRESULT CBasicAdapter::KmmdlRequest(KmmdlRequestCode, ByteSpan, MutableByteSpan, uint32_t&)
{
    return E_FAIL;
}

HRESULT CBasicAdapter::SendEventMsgToKmmdl(std::string_view, ByteSpan)
{
    return E_FAIL;
}

void CBasicAdapter::ForwardNicEventToKmmdl(const AdapterEvent&) {}

} // namespace tavrix
