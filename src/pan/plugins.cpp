// The authenticator and the peer-to-peer supplicant: their requests, and the frames that they exchange.

#include "pan/pelno_adapter.h"

#include "base/trace.h"

namespace tavrix {
namespace {

// The elements follow, and the ranges count from there.
struct PAN_PLUGIN_WPS_ELEMENTS {
    uint8_t DriverData[36];
    PSI_PAN_RANGE Beacon;
    PSI_PAN_RANGE ProbeResponse;
};
static_assert(sizeof(PAN_PLUGIN_WPS_ELEMENTS) == 52);

std::optional<ByteSpan> ElementsIn(ByteSpan data, const PSI_PAN_RANGE& range)
{
    return range.Length == 0 ? ByteSpan() : Slice(data, range.Offset, range.Length);
}

} // namespace

bool CPelnoAdapter::SetPanPlugins()
{
    TRACE_INFO("CPelnoAdapter::SetPanPlugins - Getting eKmmdlWpaAp...\r\n");
    m_Authenticator = PluginHost().KMMDL_GetPlugin(*this, KmmdlPluginId::eKmmdlWpaAp);
    if (!m_Authenticator)
        TRACE_FAILURE("CPelnoAdapter::SetPanPlugins - KMMDL_GetPlugin failed\r\n");

    TRACE_INFO("CPelnoAdapter::SetPanPlugins - Getting eKmmdlP2PDot1x...\r\n");
    m_P2pSupplicant = PluginHost().KMMDL_GetPlugin(*this, KmmdlPluginId::eKmmdlP2PDot1x);
    if (!m_P2pSupplicant)
        TRACE_FAILURE("CPelnoAdapter::SetPanPlugins(2) - KMMDL_GetPlugin failed\r\n");
    return m_Authenticator && m_P2pSupplicant;
}

void CPelnoAdapter::ActivatePlugin(KmmdlPluginId id, const char* successTrace, const char* failureTrace)
{
    if (PluginHost().SetActivePlugin(*this, id))
        TRACE_INFO_TEXT(successTrace);
    else
        TRACE_FAILURE_TEXT(failureTrace);
}

// Safe during a removal or a shut-down too: a plug-in that has gone can no longer be locked.
void CPelnoAdapter::StopPanPlugins()
{
    // Frames and events still queued for the plug-ins belong to the run that ends here.
    PluginHost().EndSession(*this);
    for (const PluginRef<>& reference : {m_Authenticator, m_P2pSupplicant}) {
        if (const auto plugin = reference.Lock())
            plugin->Stop();
    }
}

bool CPelnoAdapter::StartStepPlugin(KmmdlPluginId id, CKmmdlPluginIf& plugin, ByteSpan data,
                                    const StepPluginTraces& traces)
{
    ActivatePlugin(id, traces.activating, traces.notActivating);
    const KmmdlResult started = plugin.Start(data.data(), static_cast<uint32_t>(data.size()));
    if (started == S_OK)
        return true;
    TRACE_FAILURE(traces.notStarted, static_cast<unsigned long>(started));
    AbandonPlugin(id, plugin);
    return false;
}

// Stops a plug-in that a step has started and cannot finish, and takes it out of the adapter's frames.
void CPelnoAdapter::AbandonPlugin(KmmdlPluginId id, CKmmdlPluginIf& plugin)
{
    PluginHost().EndSession(*this);
    plugin.Stop();
    PluginHost().SetActivePlugin(*this, id, false);
}

HRESULT CPelnoAdapter::KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                                    uint32_t& outputLength)
{
    uint32_t count = 0;
    DWORD error = ERROR_SUCCESS;

    TRACE_INFO("CPelnoAdapter::KmmdlRequest- entered...\r\n");
    switch (code) {
    case KmmdlRequestCode::eKmmdlGetConnectedDevices:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlGetConnectedDevices...\r\n");
        error = GetConnectedDevices(output, outputLength);
        break;
    case KmmdlRequestCode::eKmmdlUpdateWPSIEs:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlUpdateWPSIEs...\r\n");
        error = UpdateWpsElementsForPlugin(input);
        break;
    case KmmdlRequestCode::eKmmdlSetPanCipherPairwiseKey:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlSetPanCipherPairwiseKey...\r\n");
        error = SetForPlugin(Oid::PanPairwiseKey, input, count);
        break;
    case KmmdlRequestCode::eKmmdlSetPanCipherGroupKey:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlSetPanCipherGroupKey...\r\n");
        error = SetForPlugin(Oid::PanGroupKey, input, count);
        break;
    case KmmdlRequestCode::eKmmdlPanDeauthDevice:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlPanDeauthDevice...\r\n");
        error = SetForPlugin(Oid::PanDeauthDevice, input, count);
        break;
    case KmmdlRequestCode::eKmmdlPanInterface:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- eKmmdlPanInterface...\r\n");
        error = QueryOidAutoSize(KmmdlOidRequest::Query, ToNumber(Oid::PanInterface), output, 0,
                                 static_cast<uint32_t>(output.size()), outputLength);
        break;
    default:
        TRACE_INFO("CPelnoAdapter::KmmdlRequest- CPelnoAdapter...\r\n");
        return CBasicAdapter::KmmdlRequest(code, input, output, outputLength);
    }
    return HRESULT_FROM_WIN32(error);
}

// The plug-in gets the driver's own list.
DWORD CPelnoAdapter::GetConnectedDevices(MutableByteSpan output, uint32_t& outputLength)
{
    TRACE_INFO("CPelnoAdapter::GetConnectedDevices entered...");
    const DWORD error = QueryOidAutoSize(KmmdlOidRequest::Query, ToNumber(Oid::PanDeviceList), output, 0,
                                         static_cast<uint32_t>(output.size()), outputLength);
    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("CPelnoAdapter::GetConnectedDevices - SendOid(2) failed (%lu).\r\n", error);
    return error;
}

DWORD CPelnoAdapter::UpdateWpsElementsForPlugin(ByteSpan input)
{
    const auto head = ReadPadded<PAN_PLUGIN_WPS_ELEMENTS>(input);
    const auto beacon = ElementsIn(Clip(input, sizeof(head)), head.Beacon);
    const auto probeResponse = ElementsIn(Clip(input, sizeof(head)), head.ProbeResponse);
    if (input.size() < sizeof(head) || !beacon || !probeResponse)
        return ERROR_INVALID_PARAMETER;

    uint32_t count = 0;
    SetForPlugin(Oid::PanWpsElements, input, count);
    return ToNumber(ReplaceWpsElements(*beacon, *probeResponse));
}

DWORD CPelnoAdapter::ReceiveSecurityPacket(ByteSpan frame)
{
    const auto type = EapolTypeOf(frame);
    if (!type || frame.size() > kMaxFrameSize - sizeof(MacAddress))
        return ERROR_INVALID_PARAMETER;
    if (*type != EapolType::EapPacket && *type != EapolType::Start && *type != EapolType::Key) {
        TRACE_INFO("Ignored Unknown 802.1X Packet (type = %d)", ToNumber(*type));
        return ERROR_SUCCESS;
    }

    CAutoLock lock(m_csReceive);
    TRACE_INFO("ReceiveSecurityPacket:  Sending EAP package to Pan Plugins***********");
    const HRESULT result =
        PluginHost().PostReceivedFrame(*this, ByteWriter().Write(m_Record.mac).WriteBytes(frame).Written());
    if (result != S_OK)
        TRACE_FAILURE("NelwaSvc: Error processing received .1X packet (0x%X)", static_cast<unsigned>(result));
    return result;
}

DWORD CPelnoAdapter::SendDot1xSecurityPacket(ByteSpan addressedFrame)
{
    const auto frame = ReaddressFrame(addressedFrame);
    return frame ? CBasicAdapter::SendDot1xSecurityPacket(*frame) : ERROR_INVALID_PARAMETER;
}

} // namespace tavrix
