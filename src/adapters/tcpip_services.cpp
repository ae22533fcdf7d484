#include "adapters/basic_adapter.h"

#include "base/os_version.h"
#include "base/text.h"
#include "base/trace.h"
#include "ip/address.h"

namespace tavrix {
namespace {

TCPIP_SETTINGS SettingsOf(const ProfileRecord& profile)
{
    TCPIP_SETTINGS settings{};
    settings.DhcpEnabled = profile.DhcpEnabled;
    settings.AutoDnsEnabled = profile.AutoDnsEnabled;
    CopyText(settings.IpAddress, TextOf(profile.StaticIp));
    CopyText(settings.SubnetMask, TextOf(profile.SubnetMask));
    CopyText(settings.DefaultGateway, TextOf(profile.GatewayIp));
    CopyText(settings.PrimaryDns, TextOf(profile.PrimaryDns));
    CopyText(settings.SecondaryDns, TextOf(profile.SecondaryDns));
    return settings;
}

} // namespace

TCPIP_SETTINGS CBasicAdapter::GetTcpipSettings()
{
    return m_TcpIpMgr.GetIPv4Settings();
}

std::optional<TCPIP_V6_SETTINGS> CBasicAdapter::GetTcpipV6Settings()
{
    try {
        return m_TcpIpMgr.GetIPv6Settings();
    } catch (const std::runtime_error&) {
        TRACE_FAILURE("Failed to get ipv6 address");
        return std::nullopt;
    }
}

Reply CBasicAdapter::QueryTcpipSettings(const Request&)
{
    return Reply::Value(GetTcpipSettings());
}

Reply CBasicAdapter::QueryTcpipV6Settings(const Request&)
{
    const auto settings = GetTcpipV6Settings();
    return settings ? Reply::Value(*settings) : Reply::Failure(Status::TcpipSettingsUnavailable);
}

Reply CBasicAdapter::CheckTcpipBinding(const Request&)
{
    return Reply::Value<uint16_t>(m_TcpIpMgr.IsBoundToTcpip() || m_TcpIpMgr.IsBoundToTcpipV6());
}

Reply CBasicAdapter::RenewIpAddress(const Request&)
{
    return Reply::SuccessIf(m_TcpIpMgr.RenewWithIpconfig(m_Record.guidText));
}

bool CBasicAdapter::HandlesAddressesOf(const ProfileRecord& profile) const
{
    return m_FeatureSet.HandlesTcpipAddresses() || (profile.ProfileOptions & kProfileOptionPending) != 0;
}

Status CBasicAdapter::RenewIpAddressIfNeeded(const ProfileRecord& profile, bool& addressChange)
{
    if (!HandlesAddressesOf(profile))
        return Status::Success;

    const TCPIP_SETTINGS current = GetTcpipSettings();
    if (!(profile.DhcpEnabled && profile.AutoDnsEnabled && current.DhcpEnabled && current.AutoDnsEnabled))
        addressChange = true;

    // Later systems release the lease by themselves.
    if (!IsOsVersion(OsClass::Windows2000) && !IsOsVersion(OsClass::XpOrServer2003))
        return Status::Success;
    if (!m_LinkUp || !current.DhcpEnabled || !IsUsableAddress(TextOf(current.IpAddress)))
        return Status::Success;

    const std::string_view name = m_Record.deviceName;
    const std::string_view guidText = name.substr(std::min(name.find('{'), name.size()));
    return CTcpIpMgr::StartReleaseThread(guidText) ? Status::Success : Status::ReleaseWorkerNotStarted;
}

Status CBasicAdapter::UpdateTcpipSettings(const ProfileRecord& profile, bool force, bool& applied)
{
    const bool isNt4 = IsOsVersion(OsClass::Nt4OrEarlier);
    if (!HandlesAddressesOf(profile) || (!isNt4 && !force))
        return Status::Success;

    if (!isNt4)
        applied = true;
    TCPIP_SETTINGS settings = SettingsOf(profile);
    return m_TcpIpMgr.UpdateSettings(settings) ? Status::Success : Status::TcpipSettingsNotApplied;
}

} // namespace tavrix
