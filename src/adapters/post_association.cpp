#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::PerformPostAssociate(HANDLE, const DOT11_PORT_STATE&, ByteSpan)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CBasicAdapter::OnexIndicateResult(DOT11_MSONEX_RESULT, const DOT11_MSONEX_RESULT_PARAMS*)
{
    return ERROR_NOT_SUPPORTED;
}

HRESULT CBasicAdapter::IndicateKeyExchangeResult(KeyExchangeResult)
{
    return E_FAIL;
}

DWORD CBasicAdapter::CompletePostAssociation(DWORD, DWORD)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CBasicAdapter::StopPostAssociate(const MacAddress&, uint32_t)
{
    return 0;
}

DWORD CBasicAdapter::AdapterReset()
{
    return 0;
}

} // namespace tavrix
