#include "ip/ip_tables.h"

namespace tavrix {
namespace {

// Asks for the size, then for the table. The table may grow in between, so the second step is repeated a few times.
template <typename T, typename Read>
IpTable ReadTable(DWORD tooSmall, Read read)
{
    constexpr int kFetchTries = 3;
    ULONG size = 0;
    DWORD result = read(static_cast<T*>(nullptr), &size);
    if (result != tooSmall || size == 0)
        return {IpTable::Failure::Sizing, {}};

    IpTable table;
    for (int i = 0; i < kFetchTries && result == tooSmall; ++i) {
        table.buffer.assign(std::max<size_t>(size, sizeof(T)), 0);
        result = read(reinterpret_cast<T*>(table.buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return {IpTable::Failure::Fetching, {}};
    return table;
}

// The rows of a table that begins with their number.
template <typename Row>
std::vector<Row> CountedRows(const IpTable& table, size_t firstOffset)
{
    std::vector<Row> rows;
    const LONG count = ReadPadded<LONG>(table.buffer);
    for (LONG i = 0; i < count; ++i) {
        const auto row = ReadAt<Row>(table.buffer, firstOffset + i * sizeof(Row));
        if (!row)
            break;
        rows.push_back(*row);
    }
    return rows;
}

DWORD CallOnInterface(const Library& library, const char* name, IP_ADAPTER_INDEX_MAP& map)
{
    const auto call = library.Find<DWORD WINAPI(IP_ADAPTER_INDEX_MAP*)>(name);
    return call ? call(&map) : ERROR_PROC_NOT_FOUND;
}

} // namespace

IpTable IpTables::AdaptersInfo() const
{
    const auto get = m_Library.Find<decltype(GetAdaptersInfo)>("GetAdaptersInfo");
    if (!get)
        return {IpTable::Failure::Missing, {}};
    return ReadTable<IP_ADAPTER_INFO>(ERROR_BUFFER_OVERFLOW, get);
}

IpTable IpTables::Ipv6Addresses() const
{
    const auto get = m_Library.Find<decltype(GetAdaptersAddresses)>("GetAdaptersAddresses");
    if (!get)
        return {IpTable::Failure::Missing, {}};
    return ReadTable<IP_ADAPTER_ADDRESSES>(ERROR_BUFFER_OVERFLOW, [&](IP_ADAPTER_ADDRESSES* list, ULONG* size) {
        constexpr ULONG kWanted = GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_INCLUDE_WINS_INFO | GAA_FLAG_INCLUDE_GATEWAYS;
        return get(AF_INET6, kWanted, nullptr, list, size);
    });
}

IpTable IpTables::InterfaceInfo() const
{
    const auto get = m_Library.Find<decltype(GetInterfaceInfo)>("GetInterfaceInfo");
    if (!get)
        return {IpTable::Failure::Missing, {}};
    return ReadTable<IP_INTERFACE_INFO>(ERROR_INSUFFICIENT_BUFFER, get);
}

std::optional<std::vector<MIB_IFROW>> IpTables::InterfaceRows() const
{
    const auto get = m_Library.Find<decltype(GetIfTable)>("GetIfTable");
    if (!get)
        return std::nullopt;
    const IpTable table = ReadTable<MIB_IFTABLE>(
        ERROR_INSUFFICIENT_BUFFER, [&](MIB_IFTABLE* rows, ULONG* size) { return get(rows, size, FALSE); });
    if (table.failure != IpTable::Failure::None)
        return std::nullopt;
    return CountedRows<MIB_IFROW>(table, offsetof(MIB_IFTABLE, table));
}

std::optional<IP_PER_ADAPTER_INFO> IpTables::PerAdapterInfo(ULONG index) const
{
    const auto get = m_Library.Find<decltype(GetPerAdapterInfo)>("GetPerAdapterInfo");
    if (!get)
        return std::nullopt;
    const IpTable table = ReadTable<IP_PER_ADAPTER_INFO>(
        ERROR_BUFFER_OVERFLOW, [&](IP_PER_ADAPTER_INFO* info, ULONG* size) { return get(index, info, size); });
    return ReadAt<IP_PER_ADAPTER_INFO>(table.buffer);
}

DWORD IpTables::ReleaseAddress(IP_ADAPTER_INDEX_MAP map) const
{
    return CallOnInterface(m_Library, "IpReleaseAddress", map);
}

DWORD IpTables::RenewAddress(IP_ADAPTER_INDEX_MAP map) const
{
    return CallOnInterface(m_Library, "IpRenewAddress", map);
}

std::vector<IP_ADAPTER_INDEX_MAP> IndexMapsOf(const IpTable& interfaceInfo)
{
    return CountedRows<IP_ADAPTER_INDEX_MAP>(interfaceInfo, offsetof(IP_INTERFACE_INFO, Adapter));
}

bool HasMacAddress(const IP_ADAPTER_INFO& adapter, const MacAddress& mac)
{
    return SameBytes(Clip(adapter.Address, 0, adapter.AddressLength), mac);
}

bool HasMacAddress(const IP_ADAPTER_ADDRESSES& adapter, const MacAddress& mac)
{
    return SameBytes(Clip(adapter.PhysicalAddress, 0, adapter.PhysicalAddressLength), mac);
}

} // namespace tavrix
