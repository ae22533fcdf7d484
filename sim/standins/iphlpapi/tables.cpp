// The interface, IPv4 address and IPv4 route tables, and their setters.

#include "sim/standins/iphlpapi/model_access.h"

using namespace sim;

namespace {

// A table of the rows that each interface adds.
template <class Table, class AddRows>
DWORD HandOut(const char* function, Table** place, AddRows addRows)
{
    using Row = std::remove_extent_t<decltype(Table::Table)>;
    if (const DWORD error = Enter(function))
        return error;
    std::vector<Row> rows;
    for (const Interface& entry : BoundTo()) {
        addRows(entry, [&]() -> Row& {
            rows.emplace_back().InterfaceIndex = entry.index;
            return rows.back();
        });
    }
    *place = static_cast<Table*>(calloc(1, sizeof(Table) + rows.size() * sizeof(Row)));
    (*place)->NumEntries = static_cast<ULONG>(rows.size());
    std::ranges::copy(rows, +(*place)->Table);
    ++Model().openObjects;
    return NO_ERROR;
}

// Runs the edit with the row's address and its place among the interface's, which is their end when it is new.
template <class Edit>
DWORD EditAddress(const char* function, const MIB_UNICASTIPADDRESS_ROW& row, Edit edit)
{
    const IpAddress address = {Dotted(row.Address.Ipv4.sin_addr), row.OnLinkPrefixLength, IpAddress::Origin::Temporary};
    const bool valid = row.Address.si_family == AF_INET && row.OnLinkPrefixLength <= 32 && row.ValidLifetime != 0;
    if (const DWORD error = valid ? Enter(function, address.text) : ERROR_INVALID_PARAMETER)
        return error;
    return ChangeAt(row.InterfaceIndex, [&](Interface& entry) {
        return edit(entry.addresses, std::ranges::find(entry.addresses, address.text, &IpAddress::text), address);
    });
}

template <class Edit>
DWORD EditRoute(const char* function, const MIB_IPFORWARD_ROW2& row, Edit edit)
{
    const IP_ADDRESS_PREFIX& to = row.DestinationPrefix;
    const IpRoute route = {Dotted(row.NextHop.Ipv4.sin_addr), Dotted(to.Prefix.Ipv4.sin_addr), to.PrefixLength};
    const bool valid = row.NextHop.si_family == AF_INET && to.Prefix.si_family == AF_INET && row.ValidLifetime != 0;
    if (const DWORD error = valid ? Enter(function, route.nextHop) : ERROR_INVALID_PARAMETER)
        return error;
    return ChangeAt(row.InterfaceIndex, [&](Interface& entry) {
        return edit(entry.routes, std::ranges::find(entry.routes, route), route);
    });
}

constexpr auto kCreate = [](auto& items, auto place, const auto& item) {
    if (place != items.end())
        return ERROR_OBJECT_ALREADY_EXISTS;
    items.push_back(item);
    return NO_ERROR;
};

constexpr auto kSet = [](auto& items, auto place, const auto& item) {
    if (place == items.end())
        return ERROR_NOT_FOUND;
    place->prefixLength = item.prefixLength;
    return NO_ERROR;
};

constexpr auto kDelete = [](auto& items, auto, const auto& item) {
    return std::erase(items, item) ? NO_ERROR : ERROR_NOT_FOUND;
};

constexpr ULONG kForever = 0xFFFFFFFF;

} // namespace

SIM_EXPORT DWORD GetIfTable2(MIB_IF_TABLE2** table)
{
    return HandOut(__func__, table, [](const Interface& entry, auto addRow) { addRow().InterfaceGuid = entry.guid; });
}

SIM_EXPORT DWORD GetUnicastIpAddressTable(ADDRESS_FAMILY, MIB_UNICASTIPADDRESS_TABLE** table)
{
    return HandOut(__func__, table, [](const Interface& entry, auto addRow) {
        for (const IpAddress& address : entry.addresses) {
            MIB_UNICASTIPADDRESS_ROW& row = addRow();
            row.Address = SocketAddress(address.text);
            row.OnLinkPrefixLength = address.prefixLength;
            row.PrefixOrigin = address.origin == IpAddress::Origin::Dhcp ? IpPrefixOriginDhcp : IpPrefixOriginManual;
            row.ValidLifetime = kForever;
        }
    });
}

SIM_EXPORT DWORD GetIpForwardTable2(ADDRESS_FAMILY, MIB_IPFORWARD_TABLE2** table)
{
    return HandOut(__func__, table, [](const Interface& entry, auto addRow) {
        for (const IpRoute& route : entry.routes) {
            MIB_IPFORWARD_ROW2& row = addRow();
            row.DestinationPrefix = {SocketAddress(route.destination), route.prefixLength};
            row.NextHop = SocketAddress(route.nextHop);
            row.ValidLifetime = kForever;
        }
    });
}

SIM_EXPORT void FreeMibTable(void* table)
{
    --Model().openObjects;
    free(table);
}

SIM_EXPORT void InitializeUnicastIpAddressEntry(MIB_UNICASTIPADDRESS_ROW* row)
{
    *row = {};
    row->ValidLifetime = kForever;
}

SIM_EXPORT DWORD CreateUnicastIpAddressEntry(const MIB_UNICASTIPADDRESS_ROW* row)
{
    return EditAddress(__func__, *row, kCreate);
}

SIM_EXPORT DWORD SetUnicastIpAddressEntry(const MIB_UNICASTIPADDRESS_ROW* row)
{
    return EditAddress(__func__, *row, kSet);
}

SIM_EXPORT void InitializeIpForwardEntry(MIB_IPFORWARD_ROW2* row)
{
    *row = {};
    row->ValidLifetime = kForever;
}

SIM_EXPORT DWORD CreateIpForwardEntry2(const MIB_IPFORWARD_ROW2* row)
{
    return EditRoute(__func__, *row, kCreate);
}

SIM_EXPORT DWORD SetIpForwardEntry2(const MIB_IPFORWARD_ROW2* row)
{
    return EditRoute(__func__, *row, kSet);
}

SIM_EXPORT DWORD DeleteIpForwardEntry2(const MIB_IPFORWARD_ROW2* row)
{
    return EditRoute(__func__, *row, kDelete);
}
