// The functions that fill a buffer of the caller's, and DHCP.

#include "base/system_text.h"
#include "base/text.h"
#include "sim/standins/iphlpapi/model_access.h"

using namespace sim;
using tavrix::CopyText;
using tavrix::GuidToString;

namespace {

// Lays out records that point at one another.
class Arena {
public:
    explicit Arena(void* start) : m_Start(static_cast<std::byte*>(start)) {}

    template <class T>
    T* Add(size_t size = sizeof(T))
    {
        void* const place = memset(m_Start + m_Used, 0, size);
        m_Used += (size + 7) & ~size_t{7};
        return static_cast<T*>(place);
    }

    size_t Used() const { return m_Used; }

private:
    std::byte* m_Start;
    size_t m_Used = 0;
};

// Lays the answer out once to learn its size, and again in the caller's buffer when that is large enough.
DWORD Answer(void* buffer, ULONG* size, DWORD tooSmall, const std::function<void(Arena&)>& layOut)
{
    constexpr size_t kLargestAnswer = 256 * 1024;
    const auto scratch = std::make_unique_for_overwrite<std::byte[]>(kLargestAnswer);
    Arena trial(scratch.get());
    layOut(trial);
    if (trial.Used() == 0)
        return ERROR_NO_DATA;
    if (!buffer || *size < trial.Used()) {
        *size = static_cast<ULONG>(trial.Used());
        return tooSmall;
    }
    Arena arena(buffer);
    layOut(arena);
    return NO_ERROR;
}

template <class Node, class Item, class Fill>
Node* List(Arena& arena, const std::vector<Item>& items, Fill fill)
{
    Node* first = nullptr;
    Node** link = &first;
    for (const Item& item : items) {
        *link = arena.Add<Node>();
        fill(**link, item);
        link = &(*link)->Next;
    }
    return first;
}

// A list whose first node is part of its owner, and holds the zero address when there is no other.
void FillTexts(Arena& arena, IP_ADDR_STRING& head, std::vector<IpAddress> addresses)
{
    if (addresses.empty())
        addresses.push_back({"0.0.0.0", 0});
    head = *List<IP_ADDR_STRING>(arena, addresses, [](IP_ADDR_STRING& node, const IpAddress& address) {
        CopyText(node.IpAddress.String, address.text);
        CopyText(node.IpMask.String, MaskOf(address));
    });
}

std::vector<IpAddress> Hosts(const std::vector<std::string>& texts, size_t first = 0, size_t count = SIZE_MAX)
{
    std::vector<IpAddress> hosts;
    for (size_t position = first; position < texts.size() && hosts.size() < count; ++position) {
        if (!texts[position].empty())
            hosts.push_back({texts[position], 32});
    }
    return hosts;
}

SOCKET_ADDRESS AddSocketAddress(Arena& arena, const std::string& text)
{
    SOCKADDR_INET* const address = arena.Add<SOCKADDR_INET>();
    *address = SocketAddress(text);
    return {reinterpret_cast<SOCKADDR*>(address),
            static_cast<INT>(address->si_family == AF_INET ? sizeof(SOCKADDR_IN) : sizeof(SOCKADDR_IN6))};
}

template <class Node>
void FillAddresses(Arena& arena, Node*& first, const std::vector<std::string>& texts)
{
    first = List<Node>(arena, texts,
                       [&](Node& node, const std::string& text) { node.Address = AddSocketAddress(arena, text); });
}

void FillInfo(Arena& arena, IP_ADAPTER_INFO& info, const Interface& entry)
{
    CopyText(info.AdapterName, GuidToString(entry.guid));
    CopyText(info.Description, entry.description);
    info.AddressLength = sizeof(Mac);
    std::ranges::copy(entry.mac, info.Address);
    info.Index = entry.index;
    info.Type = entry.type;
    info.DhcpEnabled = entry.dhcp;
    info.HaveWins = !entry.winsServers.empty();
    FillTexts(arena, info.IpAddressList, entry.addresses);
    FillTexts(arena, info.GatewayList, Hosts(entry.Gateways()));
    FillTexts(arena, info.DhcpServer, Hosts({entry.dhcpServer}));
    FillTexts(arena, info.PrimaryWinsServer, Hosts(entry.winsServers, 0, 1));
    FillTexts(arena, info.SecondaryWinsServer, Hosts(entry.winsServers, 1, 1));
}

void FillAdapter(Arena& arena, IP_ADAPTER_ADDRESSES& info, const Interface& entry)
{
    const std::string name = GuidToString(entry.guid);
    info.Length = sizeof(info);
    info.IfIndex = info.Ipv6IfIndex = entry.index;
    info.AdapterName = strcpy(arena.Add<char>(name.size() + 1), name.c_str());
    info.PhysicalAddressLength = sizeof(Mac);
    std::ranges::copy(entry.mac, info.PhysicalAddress);
    info.Dhcpv4Enabled = entry.dhcp;
    info.NetbiosOverTcpipEnabled = entry.netbios;
    if (!entry.dhcpServer.empty())
        info.Dhcpv4Server = AddSocketAddress(arena, entry.dhcpServer);
}

// Only the adapters and their addresses.
void FillIpv4(Arena& arena, IP_ADAPTER_ADDRESSES& info, const Interface& entry)
{
    FillAdapter(arena, info, entry);
    FillAddresses(arena, info.FirstUnicastAddress, entry.AddressTexts());
}

void FillIpv6(Arena& arena, IP_ADAPTER_ADDRESSES& info, const Interface& entry, ULONG flags)
{
    FillAdapter(arena, info, entry);
    FillAddresses(arena, info.FirstUnicastAddress, entry.ipv6.addresses);
    FillAddresses(arena, info.FirstDnsServerAddress, entry.ipv6.dnsServers);
    if (flags & GAA_FLAG_INCLUDE_PREFIX)
        FillAddresses(arena, info.FirstPrefix, entry.ipv6.prefixes);
    if (flags & GAA_FLAG_INCLUDE_GATEWAYS)
        FillAddresses(arena, info.FirstGatewayAddress, entry.ipv6.gateways);
    if (flags & GAA_FLAG_INCLUDE_WINS_INFO)
        FillAddresses(arena, info.FirstWinsServerAddress, entry.winsServers);
}

} // namespace

SIM_EXPORT ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size)
{
    if (const DWORD error = Enter(__func__))
        return error;
    return Answer(buffer, size, ERROR_BUFFER_OVERFLOW, [entries = BoundTo()](Arena& arena) {
        List<IP_ADAPTER_INFO>(arena, entries, [&](auto& info, auto& entry) { FillInfo(arena, info, entry); });
    });
}

SIM_EXPORT ULONG GetAdaptersAddresses(ULONG family, ULONG flags, void*, IP_ADAPTER_ADDRESSES* buffer, ULONG* size)
{
    if (const DWORD error = family == AF_INET6 || family == AF_INET ? Enter(__func__) : ERROR_NOT_SUPPORTED)
        return error;
    if (family == AF_INET) {
        return Answer(buffer, size, ERROR_BUFFER_OVERFLOW, [entries = BoundTo("ms_tcpip")](Arena& arena) {
            List<IP_ADAPTER_ADDRESSES>(arena, entries, [&](auto& info, auto& entry) { FillIpv4(arena, info, entry); });
        });
    }
    return Answer(buffer, size, ERROR_BUFFER_OVERFLOW, [flags, entries = BoundTo("ms_tcpip6")](Arena& arena) {
        List<IP_ADAPTER_ADDRESSES>(arena, entries,
                                   [&](auto& info, auto& entry) { FillIpv6(arena, info, entry, flags); });
    });
}

SIM_EXPORT DWORD GetPerAdapterInfo(ULONG index, IP_PER_ADAPTER_INFO* buffer, ULONG* size)
{
    if (const DWORD error = Enter(__func__))
        return error;
    return ChangeAt(index, [&](const Interface& entry) {
        return Answer(buffer, size, ERROR_BUFFER_OVERFLOW, [&](Arena& arena) {
            auto& info = *arena.Add<IP_PER_ADAPTER_INFO>();
            info.AutoconfigEnabled = entry.autoconfigEnabled;
            info.AutoconfigActive =
                std::ranges::count(entry.addresses, IpAddress::Origin::Autoconfig, &IpAddress::origin) != 0;
            FillTexts(arena, info.DnsServerList, Hosts(entry.dnsServers));
        });
    });
}

SIM_EXPORT DWORD GetInterfaceInfo(IP_INTERFACE_INFO* buffer, ULONG* size)
{
    if (const DWORD error = Enter(__func__))
        return error;
    return Answer(buffer, size, ERROR_INSUFFICIENT_BUFFER, [entries = BoundTo()](Arena& arena) {
        auto& info = *arena.Add<IP_INTERFACE_INFO>(sizeof(LONG) + entries.size() * sizeof(IP_ADAPTER_INDEX_MAP));
        IP_ADAPTER_INDEX_MAP* map = info.Adapter;
        info.NumAdapters = static_cast<LONG>(entries.size());
        for (const Interface& entry : entries) {
            wcscpy(map->Name, tavrix::ToWide("\\DEVICE\\TCPIP_" + GuidToString(entry.guid)).c_str());
            (map++)->Index = entry.index;
        }
    });
}

SIM_EXPORT DWORD GetIfTable(MIB_IFTABLE* buffer, ULONG* size, BOOL)
{
    if (const DWORD error = Enter(__func__))
        return error;
    return Answer(buffer, size, ERROR_INSUFFICIENT_BUFFER, [entries = Model().Interfaces()](Arena& arena) {
        auto& table = *arena.Add<MIB_IFTABLE>(sizeof(DWORD) + entries.size() * sizeof(MIB_IFROW));
        MIB_IFROW* row = table.table;
        table.dwNumEntries = static_cast<DWORD>(entries.size());
        for (const Interface& entry : entries) {
            row->dwIndex = entry.index;
            row->dwType = entry.type;
            row->dwOperStatus = entry.mediaConnected ? IF_OPER_STATUS_OPERATIONAL : IF_OPER_STATUS_NON_OPERATIONAL;
            row->dwPhysAddrLen = sizeof(Mac);
            std::ranges::copy(entry.mac, row->bPhysAddr);
            row->dwDescrLen = entry.description.copy(reinterpret_cast<char*>(row->bDescr), sizeof(row->bDescr));
            ++row;
        }
    });
}

// Both are logged with the interface's index.
SIM_EXPORT DWORD IpReleaseAddress(IP_ADAPTER_INDEX_MAP* map)
{
    if (const DWORD error = Enter(__func__, std::to_string(map->Index)))
        return error;
    return ChangeAt(map->Index, [](Interface& entry) {
        if (entry.dhcp)
            entry.Release();
        return entry.dhcp ? NO_ERROR : ERROR_FILE_NOT_FOUND;
    });
}

SIM_EXPORT DWORD IpRenewAddress(IP_ADAPTER_INDEX_MAP* map)
{
    if (const DWORD error = Enter(__func__, std::to_string(map->Index)))
        return error;
    return ChangeAt(map->Index, [](Interface& entry) { return entry.Renew() ? NO_ERROR : ERROR_SEM_TIMEOUT; });
}

SIM_EXPORT DWORD NotifyAddrChange(HANDLE*, OVERLAPPED* request)
{
    DWORD result = Enter(__func__);
    if (result == NO_ERROR) {
        Model().WatchAddresses(request);
        result = ERROR_IO_PENDING;
    }
    SetLastError(result);
    return result;
}

SIM_EXPORT BOOL CancelIPChangeNotify(OVERLAPPED* request)
{
    return Enter(__func__) == NO_ERROR && Model().CancelAddressWatch(request);
}
