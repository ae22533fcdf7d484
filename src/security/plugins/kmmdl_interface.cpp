// What plug-ins call.

#include "security/plugins/adapter_entry.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

// An exception of ours must not unwind through a plug-in's frames.
template <typename Operation>
HRESULT AtEdge(Operation operation) noexcept
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT Refuse(HRESULT result, const char* reason)
{
    TRACE_FAILURE_TEXT(reason);
    return result;
}

} // namespace

std::shared_ptr<PluginAdapter> Kmmdl::CallAdapter(const _KMMDL_ADAPTER_CONTEXT* context) const
{
    const auto entry = GetAdapterEntry(context);
    return entry ? entry->CallAdapter() : nullptr;
}

uint32_t Kmmdl::GetInterfaceVersion()
{
    return kKmmdlInterfaceVersion;
}

CWtsApi* Kmmdl::GetWtsApi()
{
    return &m_WtsApi;
}

HRESULT Kmmdl::TxPacket(_KMMDL_ADAPTER_CONTEXT* context, const void* frame, uint32_t length)
{
    return AtEdge([&] {
        TRACE_INFO("Kmmdl::TxPacket entered...");
        TRACE_INFO("KMMDL:TxPacket- enter: packet length [%lu]", static_cast<ULONG>(length));
        if (!context || !frame)
            return Refuse(E_INVALIDARG, "KMMDL:TxPacket- ERROR: a NULL pointer passed");
        const auto adapter = CallAdapter(context);
        if (!adapter)
            return Refuse(E_FAIL, "KMMDL:TxPacket- BasicAdapter is invalid");
        return static_cast<HRESULT>(adapter->SendDot1xSecurityPacket(SpanOf(frame, length)));
    });
}

HRESULT Kmmdl::RxPacket(_KMMDL_ADAPTER_CONTEXT* context, void* buffer, uint64_t* length)
{
    return AtEdge([&] {
        if (!context || !buffer || !length)
            return Refuse(E_INVALIDARG, "KMMDL:RxPacket- ERROR: a NULL pointer passed\n");
        const auto entry = GetAdapterEntry(context);
        const auto call = entry ? entry->CallAdapter() : nullptr;
        if (!call)
            return Refuse(E_FAIL, "KMMDL:RxPacket- ERROR: no adapter object that corresponds to pAdapterCtx\n");
        return entry->Packet().Fetch(*entry, WritableSpanOf(buffer, *length), *length);
    });
}

HRESULT Kmmdl::OidCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlOidRequest request, uint32_t oid, void* buffer,
                       uint32_t inputLength, uint32_t outputLength, uint32_t* count)
{
    return AtEdge([&] {
        if (!context)
            return Refuse(E_INVALIDARG, "KMMDL:OidCtrl- NULL pAdapterContext passed. ");
        if (!buffer)
            return Refuse(E_INVALIDARG, "KMMDL:OidCtrl- NULL pBuffer passed. ");
        if (!count)
            return Refuse(E_INVALIDARG, "KMMDL:OidCtrl- NULL pCount passed. ");
        const auto adapter = CallAdapter(context);
        if (!adapter)
            return Refuse(E_INVALIDARG, "KMMDL:OidCtrl- BasicAdapter is Invalid ");
        const MutableByteSpan bytes = WritableSpanOf(buffer, std::max(inputLength, outputLength));
        return static_cast<HRESULT>(adapter->QueryOidAutoSize(request, oid, bytes, inputLength, outputLength, *count));
    });
}

HRESULT Kmmdl::SetActivePlugin(_KMMDL_ADAPTER_CONTEXT* context, KmmdlPluginId id, uint32_t on)
{
    return AtEdge([&]() -> HRESULT {
        if (!context)
            return Refuse(ERROR_INVALID_PARAMETER, "SetActivePlugin- ERROR! pCtx is NULL, nothing we can do\n");
        const auto entry = GetAdapterEntry(context);
        const auto call = entry ? entry->CallAdapter() : nullptr;
        if (!call)
            return ERROR_INVALID_PARAMETER;
        entry->SetActivePlugin(id, on != 0);
        return S_OK;
    });
}

HRESULT Kmmdl::AdapterCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlRequestCode code, const void* input,
                           uint32_t inputLength, void* output, uint32_t* outputLength)
{
    return AtEdge([&] {
        if (!context)
            return Refuse(E_INVALIDARG, "Kmmdl::AdapterCtrl - NULL pAdapterContext passed.");
        const auto adapter = CallAdapter(context);
        TRACE_INFO("AdapterCtrl - pAdapter=%p CtlId=%d", static_cast<void*>(adapter.get()), static_cast<int>(code));
        if (!adapter)
            return Refuse(E_INVALIDARG, "Kmmdl::AdapterCtrl- BasicAdapter is Invalid");
        TRACE_INFO("Kmmdl::AdapterCtrl- calling pAdapter->KmmdlRequest...\r\n");
        uint32_t noLength = 0;
        uint32_t& length = outputLength ? *outputLength : noLength;
        return adapter->KmmdlRequest(code, SpanOf(input, inputLength), WritableSpanOf(output, length), length);
    });
}

HRESULT Kmmdl::StoreData(uint32_t id, const char* key1, const char* key2, const void* data, uint32_t length)
{
    if (!key1 || !key2 || (!data && length != 0))
        return E_INVALIDARG;
    return AtEdge([&] { return m_DataStore.Store(PluginDataStore::KeyOf(id, key1, key2), SpanOf(data, length)); });
}

HRESULT Kmmdl::RemoveData(uint32_t id, const char* key1, const char* key2)
{
    if (!key1 || !key2)
        return E_INVALIDARG;
    return AtEdge([&] { return m_DataStore.Remove(PluginDataStore::KeyOf(id, key1, key2)); });
}

HRESULT Kmmdl::RetrieveData(uint32_t id, const char* key1, const char* key2, void* buffer, uint32_t* length)
{
    if (!key1 || !key2 || !length)
        return E_INVALIDARG;
    return AtEdge([&] {
        return m_DataStore.Retrieve(PluginDataStore::KeyOf(id, key1, key2), WritableSpanOf(buffer, *length), *length);
    });
}

HRESULT Kmmdl::IndicateKeyExchangeResult(_KMMDL_ADAPTER_CONTEXT* context, KeyExchangeResult result)
{
    if (!context)
        return E_POINTER;
    return AtEdge([&] {
        const auto adapter = CallAdapter(context);
        return adapter ? adapter->IndicateKeyExchangeResult(result) : E_INVALIDARG;
    });
}

HRESULT Kmmdl::IsValidAdapterContext(_KMMDL_ADAPTER_CONTEXT* context, const void* caller)
{
    if (!context || !caller)
        return E_POINTER;
    return AtEdge([&] { return CallAdapter(context) ? S_OK : E_INVALIDARG; });
}

} // namespace tavrix
