#include "pan/pelno_adapter.h"

#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

using Wsc = CKmmdlWscPluginIf;

// A client's data for the simple-config plug-in follows.
struct PAN_WPS_UPDATE_HEADER {
    uint32_t Reserved1;
    uint32_t Length;
    uint32_t Reserved2;
};
static_assert(sizeof(PAN_WPS_UPDATE_HEADER) == 12);

struct WSC_DEVICE_TYPE_RECORD {
    uint32_t Kind = 4;
    uint32_t Length = sizeof(PAN_DEVICE_TYPE);
    uint16_t Category;
    DeviceTypeOui ReversedOui;
    uint16_t SubCategory;
};
static_assert(sizeof(WSC_DEVICE_TYPE_RECORD) == Wsc::kDeviceTypeSize);

// What one of the plug-in's builders writes, whatever length it claims; nothing without a plug-in.
template <typename... Parameters, typename... Arguments>
Bytes AskForElements(Wsc* wsc, KmmdlResult (Wsc::*build)(void*, uint32_t*, Parameters...), Arguments... arguments)
{
    Bytes elements(Wsc::kMaxElementsSize);
    uint32_t length = 0;
    if (wsc)
        (wsc->*build)(elements.data(), &length, arguments...);
    elements.resize(std::min(length, Wsc::kMaxElementsSize));
    return elements;
}

Bytes OverrideOrAsk(ByteSpan given, Wsc* wsc, KmmdlResult (Wsc::*build)(void*, uint32_t*))
{
    const ByteSpan elements = Clip(given, 0, Wsc::kMaxElementsSize);
    return elements.empty() ? AskForElements(wsc, build) : Bytes(elements.begin(), elements.end());
}

// A category is advertised once for each OUI; what finds no room is dropped.
void Merge(PAN_SECONDARY_DEVICE_TYPES& types, const PAN_DEVICE_TYPE& type)
{
    for (PAN_DEVICE_TYPE& known : std::span(types.Types, types.Count)) {
        if (known.Category == type.Category && known.Oui == type.Oui) {
            known.SubCategory = type.SubCategory;
            return;
        }
    }
    if (types.Count < kMaxSecondaryDeviceTypes)
        types.Types[types.Count++] = type;
}

void Announce(Wsc& wsc, const PAN_DEVICE_TYPE& type)
{
    WSC_DEVICE_TYPE_RECORD record{.Category = type.Category, .ReversedOui = type.Oui, .SubCategory = type.SubCategory};
    std::ranges::reverse(record.ReversedOui);
    wsc.SetSecondaryDeviceType(&record, true);
}

} // namespace

Bytes CPelnoAdapter::DeviceInfoElement() const
{
    return m_p2pParser.ConstructP2PIEForDeviceInfo(m_SecondaryTypes.Get(), m_Record.mac, m_p2pParser.AdvertisedName());
}

AdvertisedElements CPelnoAdapter::PrepareOidBuffer(ByteSpan beacon, ByteSpan probeResponse) const
{
    const auto wsc = WscPlugin();
    AdvertisedElements elements;
    elements.beacon = OverrideOrAsk(beacon, wsc.get(), &Wsc::GetBeaconElements);
    TraceHexDump("pBeaconIE:", elements.beacon);
    elements.probeResponse = OverrideOrAsk(probeResponse, wsc.get(), &Wsc::GetProbeResponseElements);
    TraceHexDump("pProbeResponseIE:", elements.probeResponse);
    elements.probeRequest = AskForElements(wsc.get(), &Wsc::GetProbeRequestElements);
    TraceHexDump("pProbeRequestIE:", elements.probeRequest);
    elements.deviceInfo = DeviceInfoElement();
    elements.deviceName = m_p2pParser.ConstructWPSDeviceNameSubElement(m_DeviceName).value_or(Bytes());
    return elements;
}

Status CPelnoAdapter::ReplaceWpsElements(ByteSpan beacon, ByteSpan probeResponse)
{
    const AdvertisedElements elements = PrepareOidBuffer(beacon, probeResponse);
    // A slow plug-in may have outlasted the adapter's removal.
    const Status status = IsRetired() ? Status::GeneralFailure : OidP2pModifyP2pIes(BuildModifyIes(elements));
    if (status != Status::Success) {
        TRACE_SEVERE("CPelnoAdapter::UpdatePanWPSIEs - Initial OidP2pModifyP2pIes call failed with %lu.\r\n",
                     ULong(status));
    }
    return status;
}

Reply CPelnoAdapter::UpdatePanWPSIEs(const Request& request)
{
    const auto header = request.As<PAN_WPS_UPDATE_HEADER>();
    const auto data = Slice(request.Data(), 0, sizeof(header) + size_t{header.Length});
    if (!data)
        return Reply::Failure(Status::InvalidRequest);
    const auto wsc = WscPlugin();
    if (!wsc)
        return Reply::Failure(Status::GeneralFailure);

    const SecretBytes copy = ToSecretBytes(*data);
    const uint32_t on = request.Code() == RequestCode::UpdatePanWPSIEsOn;
    const Bytes beacon = AskForElements(wsc.get(), &Wsc::UpdateBeaconElements, copy.data(), on);
    const Bytes probeResponse = AskForElements(wsc.get(), &Wsc::UpdateProbeResponseElements, copy.data(), on);
    return Reply::Unchanged(request).WithStatus(ReplaceWpsElements(beacon, probeResponse));
}

Reply CPelnoAdapter::SetP2pServices(const Request& request)
{
    const auto services = ReadAt<PAN_SECONDARY_DEVICE_TYPES>(request.Data());
    if (!services || services->Count > kMaxSecondaryDeviceTypes)
        return Reply::Failure(Status::InvalidRequest);

    PAN_SECONDARY_DEVICE_TYPES types = m_SecondaryTypes.Get();
    for (const PAN_DEVICE_TYPE& type : services->Used())
        Merge(types, type);
    m_SecondaryTypes = types;
    if (const auto wsc = WscPlugin()) {
        for (const PAN_DEVICE_TYPE& type : services->Used())
            Announce(*wsc, type);
    }

    const OidResult result = m_Driver.SetBytes(Oid::P2pModifyElements, BuildModifyIes(PrepareOidBuffer()));
    if (result)
        TRACE_INFO("CPelnoAdapter:: SetP2pServices - Success to set OID_WIFI_PAN_P2P_MODIFY_P2P_IES......");
    else
        TRACE_SEVERE("CPelnoAdapter:: SetP2pServices - Error Setting OID_WIFI_PAN_P2P_MODIFY_P2P_IES......");
    return DriverOutcome(result);
}

} // namespace tavrix
