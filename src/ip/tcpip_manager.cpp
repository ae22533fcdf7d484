#include "ip/tcpip_manager.h"

#include "base/registry.h"
#include "base/scope_exit.h"
#include "base/trace.h"
#include "ip/binding.h"
#include "ip/ip_tables.h"
#include "ip/tcpip_reader.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr char kRefreshEventName[] = "Global\\TAVRIX_REFRESH_IP_ADDRESS";

void WriteAddresses(const RegistryKey& key, const TCPIP_SETTINGS& settings)
{
    key.WriteTextList("IPAddress", {std::string(TextOf(settings.IpAddress))});
    key.WriteTextList("SubnetMask", {std::string(TextOf(settings.SubnetMask))});
    key.WriteTextList("DefaultGateway", {std::string(TextOf(settings.DefaultGateway))});
    key.WriteNumber("EnableDHCP", settings.DhcpEnabled != 0);
}

// A record read from the system holds "0.0.0.0" where it knows of no server, and is written back as it is.
std::string DnsServerOf(std::span<const char> field)
{
    const std::string_view text = TextOf(field);
    return std::string(text == kNoIpv4Address ? std::string_view() : text);
}

std::string NameServerText(const TCPIP_SETTINGS& settings)
{
    const std::string primary = DnsServerOf(settings.PrimaryDns);
    const std::string secondary = DnsServerOf(settings.SecondaryDns);
    if (settings.AutoDnsEnabled || primary.empty())
        return {};
    return secondary.empty() ? primary : primary + ',' + secondary;
}

bool UpdateSettingsWin2K_XP(const std::string& name, TCPIP_SETTINGS& settings)
{
    if (settings.DhcpEnabled) {
        CopyText(settings.IpAddress, kNoIpv4Address);
        CopyText(settings.SubnetMask, kNoIpv4Address);
        CopyText(settings.DefaultGateway, "");
    }

    const auto interfaceKey = RegistryKey::Open(TcpipInterfaceKeyPath(name), KEY_WRITE);
    if (interfaceKey) {
        interfaceKey.WriteText("NameServer", NameServerText(settings));
        interfaceKey.WriteTextList("DefaultGatewayMetric", {TextOf(settings.DefaultGateway).empty() ? "" : "1"});
        WriteAddresses(interfaceKey, settings);
    }

    const auto serviceKey = RegistryKey::Open(kServicesKey + name + "\\Parameters\\Tcpip", KEY_WRITE);
    if (!serviceKey)
        return false;
    TRACE_INFO("CTcpIpMgr::UpdateSettingsWin2K_XP - Instance %s Enable DHCP - %d", name.c_str(),
               settings.DhcpEnabled != 0);
    WriteAddresses(serviceKey, settings);
    return static_cast<bool>(interfaceKey);
}

// Calls back after every address change, and whenever someone sets the refresh event, until asked to stop.
void AddressChangeThread(const CNelwaThread::Control& control, const std::function<void()>& refresh)
{
    control.SignalStarted();
    const IpTables tables;
    const auto notify = tables.Module().Find<decltype(NotifyAddrChange)>("NotifyAddrChange");
    const auto cancel = tables.Module().Find<decltype(CancelIPChangeNotify)>("CancelIPChangeNotify");
    if (!notify || !cancel)
        return;

    const Event changed(ResetMode::Auto);
    const Event refreshWanted = Event::Shared(ResetMode::Auto, kRefreshEventName);
    const HANDLE events[] = {changed.Get(), refreshWanted.Get(), control.GetStopEvent(), ShutdownEvent()};
    OVERLAPPED overlapped{};
    overlapped.hEvent = changed.Get();
    bool pending = false;
    const ScopeExit cancelPending([&] {
        // The system writes to the record until the cancellation has completed.
        if (pending && cancel(&overlapped))
            changed.Wait(CNelwaThread::kStartTimeoutMs);
    });

    while (!control.StopRequested()) {
        if (!pending) {
            HANDLE unused = nullptr;
            const DWORD result = notify(&unused, &overlapped);
            if (result == NO_ERROR)
                continue;
            if (result != ERROR_IO_PENDING) {
                TRACE_FAILURE("NotifyAddrChange error...%d", static_cast<int>(result));
                return;
            }
        }
        const DWORD woken = WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE);
        pending = woken != WAIT_OBJECT_0;
        if (woken > WAIT_OBJECT_0 + 1)
            return;
        refresh();
    }
}

} // namespace

struct CTcpIpMgr::State {
    explicit State(const ADAPTER_RECORD& record) : adapter{record.guidText, record.mac} {}

    void Refresh()
    {
        CAutoLock guard(lock);
        ipv4 = RetrieveSettingsInternal(adapter);
    }

    const AdapterIdentity adapter;
    CQ17CriticalSection lock;
    TCPIP_SETTINGS ipv4{};
};

CTcpIpMgr::CTcpIpMgr(const ADAPTER_RECORD& record)
    : m_State(std::make_shared<State>(record)), m_DeviceId(record.pnpInstanceId)
{
    IsBoundToTcpip();
    m_State->Refresh();
}

TCPIP_SETTINGS CTcpIpMgr::GetIPv4Settings()
{
    // Nothing tells the manager when TCP/IP is bound again, so it asks for as long as the answer is no.
    const bool bound = m_BoundToTcpip || IsBoundToTcpip();
    CAutoLock lock(m_State->lock);
    if (bound)
        m_State->Refresh();
    return m_State->ipv4;
}

TCPIP_V6_SETTINGS CTcpIpMgr::GetIPv6Settings()
{
    return RetrieveIPV6Settings(m_State->adapter);
}

bool CTcpIpMgr::IsDhcpEnabled() const
{
    CAutoLock lock(m_State->lock);
    return m_State->ipv4.DhcpEnabled != 0;
}

bool CTcpIpMgr::UpdateSettings(TCPIP_SETTINGS& settings) const
{
    // Without a name the values would go into the key that holds all interfaces.
    const std::string& name = m_State->adapter.name;
    return !name.empty() && UpdateSettingsWin2K_XP(name, settings);
}

bool CTcpIpMgr::IsBoundToTcpip()
{
    return m_BoundToTcpip = IsProtocolBoundToAdapter(m_DeviceId);
}

bool CTcpIpMgr::IsBoundToTcpipV6() const
{
    return IsProtocolBoundToAdapter(m_DeviceId, kTcpipV6Protocol);
}

bool CTcpIpMgr::StartAddressChangeThread()
{
    return m_AddressChangeThread.Start([state = m_State](const CNelwaThread::Control& control) {
        AddressChangeThread(control, [&] { state->Refresh(); });
    });
}

std::optional<uint32_t> CTcpIpMgr::GetAdapterIndexHelper(const MacAddress& mac)
{
    const IpTable entries = IpTables().AdaptersInfo();
    if (entries.failure == IpTable::Failure::Sizing)
        TRACE_FAILURE("CTcpIpMgr::GetAdapterIndexHelper- GetAdaptersInfo returns ulBufSize = 0\n");
    if (entries.failure == IpTable::Failure::Fetching)
        TRACE_FAILURE("CTcpIpMgr::GetAdapterIndexHelper- 2nd GetAdaptersInfo did NOT return ERROR_SUCCESS\n");

    std::optional<uint32_t> found;
    uint32_t position = 0;
    for (const auto* entry = entries.First<IP_ADAPTER_INFO>(); entry; entry = entry->Next, ++position) {
        if (HasMacAddress(*entry, mac))
            found = position;
    }
    return found;
}

std::optional<uint32_t> CTcpIpMgr::GetAdapterIndex(const MacAddress& mac)
{
    std::optional<uint32_t> found;
    RetryBriefly([&] { return (found = GetAdapterIndexHelper(mac)).has_value(); });
    return found;
}

} // namespace tavrix
