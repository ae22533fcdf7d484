#include "pan/pelno_adapter.h"

#include "adapters/route.h"
#include "base/registry.h"
#include "base/trace.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kGroupOwnerEvent[] = "Global\\{451276E4-403A-4579-B5DB-3AFA549180FD}";
constexpr char kDeviceModeEvent[] = "Global\\{460BB726-39BC-4d53-9142-E0C57FDB667A}";
constexpr char kGoTimeoutValue[] = "P2pGoTimeout";

const char* ModeName(P2pRole mode)
{
    constexpr const char* kNames[] = {"ePanOff", "ePanDevice", "ePanGO", "ePanSTA"};
    return ToNumber(mode) < std::size(kNames) ? kNames[ToNumber(mode)] : "(unsupported)";
}

} // namespace

void CPelnoAdapter::InitializeP2p()
{
    m_GroupOwnerEvent = Event(ResetMode::Manual, kGroupOwnerEvent);
    m_DeviceModeEvent = Event(ResetMode::Manual, kDeviceModeEvent);
    SetLocalP2pMode(P2pRole::None);

    const auto key = RegistryKey::Open(kPanKey);
    if (!key)
        return;
    if (const auto timeout = key.ReadNumber(kGoTimeoutValue)) {
        TRACE_INFO("CPelnoAdapter::CPelnoAdapter(): Read P2P_GO_TIMEOUT from registry.\r\n");
        m_GoTimeout = *timeout;
    }
    m_DeviceName = m_p2pParser.ComputerName().value_or(kBrandDeviceName);
}

void CPelnoAdapter::SetLocalP2pMode(P2pRole mode)
{
    m_LocalP2pMode = mode;
    TRACE_INFO("CPelnoAdapter::SetLocalP2pMode - p2pMode = %s\r\n", ModeName(mode));
    (mode == P2pRole::GroupOwner ? m_GroupOwnerEvent : m_DeviceModeEvent).Set();
}

std::optional<Reply> CPelnoAdapter::ServeP2pRequest(const Request& request)
{
    using Code = RequestCode;
    using Self = CPelnoAdapter;
    static constexpr Route<Self> kRoutes[] = {
        // State and settings
        {Code::GetP2pState, &Self::GetP2pState},
        {Code::SetP2pState, &Self::SetP2pState, sizeof(P2pConnectionState)},
        {Code::GetP2pListenChannel, &Self::GetP2pListenChannel},
        {Code::SetP2pListenChannel, &Self::SetP2pListenChannel, sizeof(uint32_t)},
        {Code::GetP2pGoTimeout, &Self::GetP2pGoTimeout},
        {Code::SetP2pGoTimeout, &Self::SetP2pGoTimeout, sizeof(uint16_t)},
        {Code::SetP2pGoTimeoutDisabled, &Self::SetP2pGoTimeoutDisabled, sizeof(uint32_t)},
        {Code::GetP2pOpMode, &Self::GetP2pOpModeRequest},
        {Code::SetP2pOpMode, &Self::SetP2pOpModeRequest, sizeof(P2pRole)},
        {Code::GetP2pDeviceRecord, &Self::GetP2pDeviceRecord},
        {Code::GetP2pConnectionInfo, &Self::GetP2pConnectionInfo},
        {Code::SetWPSStartInfo, &Self::SetWPSStartInfo, sizeof(PAN_WPS_METHOD)},

        // Flows; those with data check its counts and lengths themselves
        {Code::AddPanCPNetwork, &Self::AddPanCPNetwork},
        {Code::UpdatePanWPSIEsOn, &Self::UpdatePanWPSIEs},
        {Code::UpdatePanWPSIEsOff, &Self::UpdatePanWPSIEs},
        {Code::SetP2pServices, &Self::SetP2pServices},
        {Code::ActivateP2p, &Self::ActivateP2pRequest},
        {Code::GetP2pDiscoveryList, &Self::GetP2pDiscoveryList},
        {Code::SetP2pConnectAction, &Self::SetP2pConnectAction},
        {Code::AbortGroupFormation, &Self::AbortGroupFormationRequest},
    };
    return Serve(*this, kRoutes, request);
}

Reply CPelnoAdapter::GetP2pState(const Request&)
{
    return Reply::Value(m_P2pState.load());
}

Reply CPelnoAdapter::SetP2pState(const Request& request)
{
    m_P2pState = request.As<P2pConnectionState>();
    return Reply::Success();
}

Reply CPelnoAdapter::GetP2pListenChannel(const Request& request)
{
    return Reply::Value(m_ListenChannel).WithStatus(request.StatusWord());
}

Reply CPelnoAdapter::SetP2pListenChannel(const Request& request)
{
    m_ListenChannel = request.As<uint32_t>();
    return Reply::Success();
}

Reply CPelnoAdapter::GetP2pGoTimeout(const Request& request)
{
    return Reply::Value(static_cast<uint16_t>(m_GoTimeout)).WithStatus(request.StatusWord());
}

Reply CPelnoAdapter::SetP2pGoTimeout(const Request& request)
{
    const uint32_t timeout = std::min<uint32_t>(request.As<uint16_t>(), kMaxGoTimeout);
    if (!RegistryKey::Open(kPanKey, KEY_WRITE).WriteNumber(kGoTimeoutValue, timeout))
        return Reply::Failure(Status::GeneralFailure);
    m_GoTimeout = timeout;
    return Reply::Success();
}

Reply CPelnoAdapter::SetP2pGoTimeoutDisabled(const Request& request)
{
    m_GoWithoutTimeout = request.As<uint32_t>() != 0;
    return Reply::Success();
}

Reply CPelnoAdapter::GetP2pOpModeRequest(const Request&)
{
    P2pRole mode = P2pRole::None;
    const Status status = OidP2pOpMode(OidType::Query, mode);
    return status == Status::Success ? Reply::Value(ToP2pRole(ToNumber(mode))) : Reply::Failure(status);
}

Reply CPelnoAdapter::SetP2pOpModeRequest(const Request& request)
{
    const auto requested = request.As<P2pRole>();
    if (requested == P2pRole::Device)
        m_P2pState = P2pConnectionState::Idle;
    P2pRole driverMode = ToP2pRole(ToNumber(requested));
    const Status status = OidP2pOpMode(OidType::Set, driverMode);
    if (status == Status::Success)
        SetLocalP2pMode(requested);
    return Reply::Of(status);
}

Reply CPelnoAdapter::GetP2pDeviceRecord(const Request&)
{
    return Reply::Value(m_SecondaryTypes.Get());
}

Reply CPelnoAdapter::GetP2pConnectionInfo(const Request&)
{
    PAN_P2P_DEVICE_RECORD record{};
    record.DeviceAddress = m_Record.mac;
    record.Role = m_LocalP2pMode;
    CopyText(record.GroupSsid, m_GroupSsid);
    record.Category = kComputerCategory;
    record.SubCategory = kPcSubCategory;
    CopyText(record.DeviceName, m_DeviceName);
    record.ConfigMethods = kSupportedConfigMethods;
    record.SecondaryTypes = m_SecondaryTypes.Get();
    return Reply::Value(record);
}

Reply CPelnoAdapter::SetWPSStartInfo(const Request& request)
{
    TRACE_INFO("CPelnoAdapter::SetWPSStartInfo - Success");
    CopyBytes(AsWritableBytes(*m_wpsMethod), request.Data());
    return Reply::Success();
}

} // namespace tavrix
