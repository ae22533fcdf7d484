#include "pan/pelno_adapter.h"

#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

uint8_t TimeoutByte(uint32_t timeout)
{
    return static_cast<uint8_t>(std::min(timeout, kMaxGoTimeout));
}

} // namespace

// What a caller wants traced for each step that fails.
struct CPelnoAdapter::BringUpTraces {
    const char* opMode;
    const char* networkConfig;
    const char* elements;
    const char* configMethods;
};

// Stops at the first step that fails and undoes nothing.
Status CPelnoAdapter::BringUpNetwork(const BringUpTraces& traces, const PSI_PAN_P2P_NETWORK_CONFIG& config,
                                     P2pRole mode)
{
    const auto failure = [](Status status, const char* trace) {
        TRACE_SEVERE_TEXT(trace);
        return status;
    };
    const Bytes network = BuildNetworkConfig(config, WscPlugin() ? PrepareOidBuffer() : AdvertisedElements());

    P2pRole driverMode = ToP2pRole(ToNumber(mode));
    if (const Status status = OidP2pOpMode(OidType::Set, driverMode); status != Status::Success)
        return failure(status, traces.opMode);
    SetLocalP2pMode(mode);
    if (mode == P2pRole::GroupOwner)
        m_GroupSsid = TextOf(config.Ssid);

    if (const Status status = OidP2pSetNetworkConfig(network); status != Status::Success)
        return failure(status, traces.networkConfig);
    if (const Status status = OidP2pModifyP2pIes(BuildModifyIes(PrepareOidBuffer())); status != Status::Success)
        return failure(status, traces.elements);
    if (const Status status = OidP2pWpsSupportedConfigMethods(kSupportedConfigMethods); status != Status::Success)
        return failure(status, traces.configMethods);
    return Status::Success;
}

Reply CPelnoAdapter::AddPanCPNetwork(const Request& request)
{
    auto network = ReadNetworkRequest(request.Data());
    if (!network)
        return Reply::Failure(Status::InvalidRequest);

    PSI_PAN_P2P_NETWORK_CONFIG& config = network->config;
    m_GoWithoutTimeout = network->withoutTimeout;
    config.GoTimeout = network->withoutTimeout ? 0 : TimeoutByte(m_GoTimeout);
    const bool onlyListens = network->mode == P2pRole::Device;
    if (onlyListens) {
        config.Channel = static_cast<uint16_t>(m_ListenChannel);
        TRACE_INFO("CPelnoAdapter::AddPanCPNetwork - using ePanDevice listen channel = %lu\r\n", ULong(config.Channel));
    } else {
        TRACE_INFO("CPelnoAdapter::AddPanCPNetwork - using profile channel = %lu\r\n", ULong(config.Channel));
    }

    constexpr BringUpTraces kTraces = {
        "CPelnoAdapter:: AddPanCPNetwork - Error Setting OP Mode",
        "CPelnoAdapter:: AddPanCPNetwork - Error setting Netowork config\r\n",
        "CPelnoAdapter:: AddPanCPNetwork - error setting P2PModify IEs\r\n",
        "CPelnoAdapter:: AddPanCPNetwork - error setting Supported WPS config Methods\r\n",
    };
    if (const Status status = BringUpNetwork(kTraces, config, network->mode); status != Status::Success)
        return Reply::Failure(status);
    if (const Status status = onlyListens ? OidP2pActivateP2pDevice() : Status::Success; status != Status::Success) {
        TRACE_SEVERE("CPelnoAdapter:: Error activate P2P Device Mode\r\n");
        return Reply::Failure(status);
    }
    return Reply::Success().WithFlag(request.Flag());
}

void CPelnoAdapter::SetDeviceToP2PDeviceMode()
{
    PSI_PAN_P2P_NETWORK_CONFIG config = DeviceModeConfig(m_Record.mac);
    config.Channel = static_cast<uint16_t>(m_ListenChannel);
    config.GoTimeout = TimeoutByte(m_GoTimeout);
    constexpr BringUpTraces kTraces = {
        "CPelnoAdapter:: SetDeviceToP2PDeviceMode - Error Setting OP Mode",
        "CPelnoAdapter:: SetDeviceToP2PDeviceMode - Error setting Netowork config\r\n",
        "CPelnoAdapter:: SetDeviceToP2PDeviceMode - error setting P2PModify IEs\r\n",
        "CPelnoAdapter:: SetDeviceToP2PDeviceMode - error setting Supported WPS config Methods\r\n",
    };
    if (BringUpNetwork(kTraces, config, P2pRole::Device) == Status::Success &&
        OidP2pActivateP2pDevice() != Status::Success)
        TRACE_SEVERE("CPelnoAdapter:: SetDeviceToP2PDeviceMode - Error activate P2P Device Mode\r\n");
}

} // namespace tavrix
