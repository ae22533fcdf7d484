// The access point's address, its DHCP server and connection sharing, as clients ask for them.

#include "pan/pelno_adapter.h"

#include "adapters/route.h"
#include "base/trace.h"
#include "ip/address.h"
#include "pan/debug_delays.h"

namespace tavrix {
namespace {

struct PAN_SHARING_STATE {
    bool OnAnyConnection;
    bool OnThisAdapter;
};
static_assert(sizeof(PAN_SHARING_STATE) == 2);

// Success leaves the status as the request carried it.
Reply OutcomeOf(bool succeeded, const Request& request)
{
    return succeeded ? Reply::Unchanged(request).WithFlag(1) : Reply::Failure(Status::GeneralFailure);
}

} // namespace

std::optional<Reply> CPelnoAdapter::ServeIpRequest(const Request& request)
{
    using Code = RequestCode;
    using Self = CPelnoAdapter;
    static constexpr Route<Self> kRoutes[] = {
        {Code::GetPanDhcpSettings, &Self::GetPanDhcpSettings},
        {Code::SetPanDhcpSettings, &Self::SetPanDhcpSettings, offsetof(PAN_IP_CONFIG, Reserved)},
        {Code::StartOrStopDhcpService, &Self::StartOrStopDhcpService, sizeof(uint8_t)},
        {Code::GetPanClientIpAddress, &Self::GetPanClientIpAddress, sizeof(MacAddress)},
        {Code::InitializePanIpAddress, &Self::InitializePanIpAddress,
         offsetof(ProfileRecord, DhcpEnabled) + sizeof(ProfileRecord::DhcpEnabled)},
        {Code::GetSharingState, &Self::GetSharingState},
        {Code::SetSharing, &Self::SetSharing, sizeof(uint32_t)},
        {Code::GetSharingConnections, &Self::GetSharingConnections},
    };
    return Serve(*this, kRoutes, request);
}

Reply CPelnoAdapter::GetPanDhcpSettings(const Request& request)
{
    auto config = ReadPadded<PAN_IP_CONFIG>(request.DataArea());
    CDhcpManager::GetPanIpConfig(config);
    return Reply::Value(config);
}

Reply CPelnoAdapter::SetPanDhcpSettings(const Request& request)
{
    // The texts reach a command line, and a service that runs with system rights.
    const auto config = request.As<PAN_IP_CONFIG>();
    if (!ParseIpv4(TextOf(config.Address)) || !ParseIpv4(TextOf(config.RangeStart)) ||
        !ParseIpv4(TextOf(config.RangeEnd)))
        return Reply::Failure(Status::InvalidRequest);
    return OutcomeOf(CDhcpManager::SavePanDhcpSettings(config), request);
}

Reply CPelnoAdapter::StartOrStopDhcpService(const Request& request)
{
    return OutcomeOf(m_DhcpManager.StartOrStopDHCPService(request.As<uint8_t>() != 0), request);
}

Reply CPelnoAdapter::GetPanClientIpAddress(const Request& request)
{
    const P2pRole mode = m_LocalP2pMode;
    const bool serves = mode == P2pRole::GroupOwner && m_DhcpManager.IsDhcpServerInUse();
    TRACE_INFO(serves ? "CPelnoAdapter::GetPanClientIpAddress- bTavrixDHCPIsEnabled - enabled\r\n"
                      : "CPelnoAdapter::GetPanClientIpAddress- bTavrixDHCPIsEnabled - Disabled\r\n");
    TRACE_INFO("CPelnoAdapter::GetPanClientIpAddress- P2P Opmode is:  %u", ToNumber(mode));

    uint32_t address = 0;
    if (!serves) {
        TRACE_INFO("CPelnoAdapter::GetPanClientIpAddress-  Tavrix DHCP service is not enabled.  Return successful IP "
                   "0.0.0.0 \r\n");
    } else if (const DWORD error = m_DhcpManager.GetPanClientIpAddress(request.As<MacAddress>(), address)) {
        TRACE_INFO("CPelnoAdapter::GetPanClientIpAddress- IP Address value NOT found (but MAC address was).  Return "
                   "error. \r\n");
        return Reply::Failure(static_cast<Status>(error));
    }
    return Reply::Value(address);
}

std::optional<uint32_t> CPelnoAdapter::LeasedAddress(const MacAddress& client)
{
    if (m_LocalP2pMode != P2pRole::GroupOwner)
        return 0;
    uint32_t address = 0;
    const DWORD error = m_DhcpManager.GetPanClientIpAddress(client, address);
    return error == ERROR_SUCCESS || error == ERROR_SERVICE_DISABLED ? std::optional(address) : std::nullopt;
}

// The data is the profile that the client is about to apply.
Reply CPelnoAdapter::InitializePanIpAddress(const Request& request)
{
    const Wiped<ProfileRecord> profile(request.Data());
    const bool done = EnableDebugDelays("UseNonWmiNewMethod") ? m_DhcpManager.InitializePANAdapterIPAddress3(&*profile)
                                                              : m_DhcpManager.InitializePANAdapterIPAddress2(&*profile);
    return Reply::Success().WithFlag(done);
}

Reply CPelnoAdapter::GetSharingState(const Request&)
{
    PAN_SHARING_STATE state{};
    if (const HRESULT result = IcsGetSharingState(state.OnAnyConnection); FAILED(result))
        return Reply::Failure(static_cast<Status>(result));
    state.OnThisAdapter = m_DhcpManager.IsICSEnabled();
    return Reply::Value(state);
}

Reply CPelnoAdapter::SetSharing(const Request& request)
{
    const bool enable = request.As<uint32_t>() != 0;
    const std::string_view publicName = TextOf(Clip(request.Data(), sizeof(uint32_t)));
    const HRESULT result = IcsSetSharing(m_SharingConnections, m_Record, enable, publicName);
    return FAILED(result) ? Reply::Failure(static_cast<Status>(result)) : Reply::Success();
}

Reply CPelnoAdapter::GetSharingConnections(const Request&)
{
    return Reply::Value(IcsGetConnectionList(m_SharingConnections, m_Record));
}

} // namespace tavrix
