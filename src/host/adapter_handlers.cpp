// The handlers of an adapter's arrival, its removal and its driver's indications.

#include "base/os_version.h"
#include "base/system_text.h"
#include "host/adapter_binding.h"
#include "host/handlers.h"
#include "platform/ether_types.h"

namespace tavrix {
namespace {

constexpr char kDeviceNamePrefix[] = "\\Device\\Q17Trans_";
constexpr size_t kMaxDescriptionLength = 63;

// The last adapter that the service called a virtual station.
std::atomic<HANDLE> g_VirtualStation = nullptr;

void SendIHVEvent(HANDLE adapter, const AdapterEvent& event)
{
    if (const auto record = App().Table().FindAdapterByHandle(adapter))
        App().Dispatcher().SignalAdapterEvent(*record, event);
    else
        DebugPrint("NelwaSvc: SendIHVEvent() - Failed, Adapter not found\n");
}

void SendIHVBindEvent(HANDLE adapter)
{
    SendIHVEvent(adapter, {EventCode::Bind});
}

void SendIHVUnbindEvent(HANDLE adapter)
{
    SendIHVEvent(adapter, {EventCode::Unbind});
}

// Plug-ins and providers get the data behind a 16-bit length.
void SendFrameworkIndication(HANDLE adapter, EventCode code, ByteSpan data)
{
    if (data.size() <= UINT16_MAX)
        SendIHVEvent(adapter, {code, data});
}

void SendDriverIndication(HANDLE adapter, ByteSpan record)
{
    if (const auto event = ReadIndication(record)) {
        TRACE_INFO("Dot11ExtIhvReceiveIndication: IndicationTypeNicSpecificNotification, Event ID - %d\n",
                   ToNumber(event->code));
        SendIHVEvent(adapter, *event);
    }
}

ADAPTER_RECORD Describe(const DOT11_ADAPTER& adapter, HANDLE serviceHandle)
{
    ADAPTER_RECORD record;
    record.serviceHandle = serviceHandle;
    record.guid = adapter.gAdapterId;
    record.guidText = GuidToString(record.guid);
    record.deviceName = kDeviceNamePrefix + record.guidText;
    if (adapter.pszDescription)
        record.description = ToNarrow(adapter.pszDescription).substr(0, kMaxDescriptionLength);
    return record;
}

void QueryVirtualStation(ADAPTER_RECORD& record)
{
    TRACE_INFO("Dot11ExtInitAdapter- Running Windows 7 or later");
    const auto query = g_Dot11VirtualStationAPIs.Dot11ExtQueryVirtualStationProperties;
    if (!query)
        return;
    BOOL isVirtual = FALSE;
    GUID physicalAdapter{};
    if (const DWORD error = query(record.serviceHandle, &isVirtual, &physicalAdapter, nullptr)) {
        TRACE_FAILURE("Dot11ExtInitAdapter - Dot11ExtQueryVirtualStationProperties failed with error %lu\r\n", error);
        return;
    }
    record.isVirtualStation = isVirtual != FALSE;
    if (record.isVirtualStation)
        g_VirtualStation = record.serviceHandle;
    // A physical adapter's class key replaces this.
    record.classGuidText = kPelnoClassGuid;
}

void ReleaseVirtualStation(HANDLE adapter)
{
    const auto release = g_Dot11VirtualStationAPIs.Dot11ExtReleaseVirtualStation;
    if (!release)
        TRACE_FAILURE("Dot11ExtDeInitAdapter - g_Dot11VirtualStationAPIs.Dot11ExtReleaseVirtualStation is NULL\r\n");
    else if (const DWORD error = release(adapter, nullptr))
        TRACE_FAILURE("Dot11ExtDeInitAdapter - Dot11ExtReleaseVirtualStation failed with error %lu\r\n", error);
    else
        TRACE_INFO("Dot11ExtDeInitAdapter - Successfully called Dot11ExtReleaseVirtualStation\r\n");
}

} // namespace

DWORD WINAPI Dot11ExtInitAdapter(DOT11_ADAPTER* adapter, HANDLE serviceHandle, HANDLE* ihvHandle)
try {
    if (!adapter || !ihvHandle || !App().Table().IsOpen())
        return ERROR_INVALID_PARAMETER;
    // Before anything is registered or asked in its name: that belongs to the arrival that listed it. The table refuses
    // as well, for an arrival of the same handle on another thread that gets past this.
    if (App().Table().IsListed(serviceHandle)) {
        TRACE_FAILURE("Dot11ExtInitAdapter - Adapter already initialised\r\n");
        return ERROR_INVALID_PARAMETER;
    }
    SetEtherTypeHandling(serviceHandle);
    *ihvHandle = serviceHandle;

    ADAPTER_RECORD record = Describe(*adapter, serviceHandle);
    if (IsWindows7OrLater())
        QueryVirtualStation(record);
    if (const DWORD error = AddIHVAdapter(App().Table(), App().Dispatcher(), std::move(record)))
        return error;
    SendIHVBindEvent(serviceHandle);
    return ERROR_SUCCESS;
} catch (...) {
    return OnUnknownException("Dot11ExtInitAdapter");
}

void WINAPI Dot11ExtDeInitAdapter(HANDLE adapter)
try {
    if (const auto record = App().Table().FindAdapterByHandle(adapter))
        record->handleGate.Close();
    SendIHVUnbindEvent(adapter);
    RemoveIHVAdapter(App().Table(), App().Dispatcher(), adapter);
    // Forgotten at once: the service may give the handle's value to the next adapter.
    if (HANDLE station = adapter; adapter && g_VirtualStation.compare_exchange_strong(station, nullptr))
        ReleaseVirtualStation(adapter);
} catch (...) {
    OnUnknownException("Dot11ExtDeInitAdapter");
}

DWORD WINAPI Dot11ExtIhvReceiveIndication(HANDLE adapter, DOT11EXT_IHV_INDICATION_TYPE type, ULONG size, void* data)
try {
    if (!data)
        return ERROR_SUCCESS;
    switch (type) {
    case IndicationTypeNicSpecificNotification:
        SendDriverIndication(adapter, SpanOf(data, size));
        break;
    case IndicationTypePmkidCandidateList:
        TRACE_INFO("Dot11ExtIhvReceiveIndication: IndicationTypePmkidCandidateList\n");
        SendFrameworkIndication(adapter, EventCode::PmkidCandidates, SpanOf(data, size));
        break;
    case IndicationTypeTkipMicFailure:
        TRACE_INFO("Dot11ExtIhvReceiveIndication: IndicationTypeTkipMicFailure\n");
        SendFrameworkIndication(adapter, EventCode::MicFailure, SpanOf(data, size));
        break;
    case IndicationTypePhyStateChange:
        TRACE_INFO("Dot11ExtIhvReceiveIndication: IndicationTypePhyStateChange - IGNORED\n");
        break;
    case IndicationTypeLinkQuality:
        TRACE_INFO("Dot11ExtIhvReceiveIndication: IndicationTypeLinkQuality - IGNORED\n");
        break;
    default:
        TRACE_INFO("Dot11ExtIhvReceiveIndication: Unknown Indication %d - IGNORED\n", static_cast<int>(type));
    }
    return ERROR_SUCCESS;
} catch (...) {
    TRACE_FAILURE("NelwaSvc:Dot11ExtIhvReceiveIndication - Caught an exception\n");
    return ERROR_SUCCESS;
}

} // namespace tavrix
