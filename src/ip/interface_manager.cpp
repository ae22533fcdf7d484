#include "ip/interface_manager.h"

#include <bit>
#include <ranges>

#include "base/bytes.h"
#include "base/library.h"
#include "ip/address.h"

namespace tavrix {
namespace {

constexpr uint8_t kAddressBits = 32;
constexpr size_t kShortestAddressText = 7;
constexpr uint32_t kLastNumberMask = 0xFF;
constexpr uint32_t kLowestHostAboveAGateway = 2;

// Bound by name, so that the module loads where IP Helper lacks some of them.
struct TableExports {
    explicit TableExports(const Library& library)
    {
        library.Bind(getInterfaces, "GetIfTable2");
        library.Bind(getAddresses, "GetUnicastIpAddressTable");
        library.Bind(getRoutes, "GetIpForwardTable2");
        library.Bind(freeTable, "FreeMibTable");
        library.Bind(initializeAddress, "InitializeUnicastIpAddressEntry");
        library.Bind(createAddress, "CreateUnicastIpAddressEntry");
        library.Bind(setAddress, "SetUnicastIpAddressEntry");
        library.Bind(initializeRoute, "InitializeIpForwardEntry");
        library.Bind(createRoute, "CreateIpForwardEntry2");
        library.Bind(setRoute, "SetIpForwardEntry2");
        library.Bind(deleteRoute, "DeleteIpForwardEntry2");
    }

    decltype(&GetIfTable2) getInterfaces;
    decltype(&GetUnicastIpAddressTable) getAddresses;
    decltype(&GetIpForwardTable2) getRoutes;
    decltype(&FreeMibTable) freeTable;
    decltype(&InitializeUnicastIpAddressEntry) initializeAddress;
    decltype(&CreateUnicastIpAddressEntry) createAddress;
    decltype(&SetUnicastIpAddressEntry) setAddress;
    decltype(&InitializeIpForwardEntry) initializeRoute;
    decltype(&CreateIpForwardEntry2) createRoute;
    decltype(&SetIpForwardEntry2) setRoute;
    decltype(&DeleteIpForwardEntry2) deleteRoute;
};

LateBound<TableExports> g_Tables("iphlpapi.dll");

void FreeTable(void* table)
{
    g_Tables->freeTable(table);
}

template <typename Function, typename... Arguments>
DWORD Call(Function* function, Arguments... arguments)
{
    return function ? function(arguments...) : ERROR_PROC_NOT_FOUND;
}

template <typename Table, typename Row, typename Function, typename... Family>
DWORD ReadMibTable(std::vector<Row>& rows, Function* read, Family... family)
{
    rows.clear();
    Owner<Table*, &FreeTable> table;
    const DWORD error = Call(g_Tables->freeTable ? read : nullptr, family..., table.Put());
    if (error == NO_ERROR)
        std::copy_n(+table->Table, table->NumEntries, std::back_inserter(rows));
    return error;
}

template <typename Row>
auto RowsOf(const std::vector<Row>& rows, NET_IFINDEX index)
{
    return rows | std::views::filter([index](const Row& row) { return row.InterfaceIndex == index; });
}

template <typename Row>
std::optional<Row> NthRowOf(const std::vector<Row>& rows, NET_IFINDEX index, size_t nth)
{
    for (const Row& row : RowsOf(rows, index)) {
        if (nth-- == 0)
            return row;
    }
    return std::nullopt;
}

template <typename Row, typename Function>
DWORD CreateOrUpdate(const Row& row, Function* create, Function* update)
{
    const DWORD error = Call(create, &row);
    return error == ERROR_OBJECT_ALREADY_EXISTS ? Call(update, &row) : error;
}

} // namespace

CInterfaceManager::CInterfaceManager()
{
    RefreshInterfaceTable();
    RefreshAddressTable();
    RefreshRouteTable();
}

DWORD CInterfaceManager::RefreshInterfaceTable()
{
    return ReadMibTable<MIB_IF_TABLE2>(m_Interfaces, g_Tables->getInterfaces);
}

DWORD CInterfaceManager::RefreshAddressTable()
{
    return ReadMibTable<MIB_UNICASTIPADDRESS_TABLE>(m_Addresses, g_Tables->getAddresses, ADDRESS_FAMILY{AF_INET});
}

DWORD CInterfaceManager::RefreshRouteTable()
{
    return ReadMibTable<MIB_IPFORWARD_TABLE2>(m_Routes, g_Tables->getRoutes, ADDRESS_FAMILY{AF_INET});
}

std::optional<MIB_IF_ROW2> CInterfaceManager::GetInterface(const GUID& guid) const
{
    const auto found =
        std::ranges::find_if(m_Interfaces, [&](const MIB_IF_ROW2& row) { return row.InterfaceGuid == guid; });
    return GetInterfaceAt(found - m_Interfaces.begin());
}

std::optional<NET_IFINDEX> CInterfaceManager::GetInterfaceIndex(const GUID& guid) const
{
    const auto row = GetInterface(guid);
    return row ? std::optional(row->InterfaceIndex) : std::nullopt;
}

std::optional<MIB_IF_ROW2> CInterfaceManager::GetInterfaceAt(size_t position) const
{
    return position < m_Interfaces.size() ? std::optional(m_Interfaces[position]) : std::nullopt;
}

std::optional<MIB_UNICASTIPADDRESS_ROW> CInterfaceManager::GetUnicastAddress(NET_IFINDEX index, size_t nth) const
{
    return NthRowOf(m_Addresses, index, nth);
}

std::optional<MIB_UNICASTIPADDRESS_ROW> CInterfaceManager::GetUnicastAddressByGuid(const GUID& guid, size_t nth) const
{
    const auto index = GetInterfaceIndex(guid);
    return index ? GetUnicastAddress(*index, nth) : std::nullopt;
}

size_t CInterfaceManager::GetUnicastAddressCount(NET_IFINDEX index) const
{
    return std::ranges::distance(RowsOf(m_Addresses, index));
}

std::optional<MIB_IPFORWARD_ROW2> CInterfaceManager::GetRoute(NET_IFINDEX index, size_t nth) const
{
    return NthRowOf(m_Routes, index, nth);
}

std::optional<MIB_IPFORWARD_ROW2> CInterfaceManager::GetRouteByGuid(const GUID& guid, size_t nth) const
{
    const auto index = GetInterfaceIndex(guid);
    return index ? GetRoute(*index, nth) : std::nullopt;
}

size_t CInterfaceManager::GetRouteCount(NET_IFINDEX index) const
{
    return std::ranges::distance(RowsOf(m_Routes, index));
}

DWORD CInterfaceManager::GetValidConfiguration(NET_IFINDEX index, ValidConfiguration& configuration) const
{
    configuration = {};
    for (const MIB_UNICASTIPADDRESS_ROW& row : RowsOf(m_Addresses, index)) {
        if (std::string text = AddressToText(row.Address); IsValidAddress(text)) {
            configuration.hasAddress = true;
            configuration.addressFromDhcp = row.PrefixOrigin == IpPrefixOriginDhcp;
            configuration.address = std::move(text);
            configuration.mask = MaskFromPrefixLength(row.OnLinkPrefixLength);
            configuration.addressRow = row;
            break;
        }
    }
    for (const MIB_IPFORWARD_ROW2& row : RowsOf(m_Routes, index)) {
        if (std::string text = AddressToText(row.NextHop); IsValidAddress(text)) {
            configuration.hasGateway = true;
            configuration.gateway = std::move(text);
            configuration.routeRow = row;
            break;
        }
    }
    return GetRouteCount(index) == 0 ? ERROR_NOT_FOUND : NO_ERROR;
}

DWORD CInterfaceManager::SetTempStaticIp(const GUID& guid, std::string_view address, std::string_view mask) const
{
    const auto index = GetInterfaceIndex(guid);
    if (!index)
        return ERROR_NOT_FOUND;
    const auto parsedAddress = TextToAddress(address);
    const auto parsedMask = ParseIpv4(mask);
    if (!parsedAddress || !parsedMask)
        return ERROR_INVALID_DATA;
    return SetUnicastAddress(*index, *parsedAddress, PrefixLengthFromMask(*parsedMask));
}

DWORD CInterfaceManager::SetUnicastAddress(NET_IFINDEX index, const SOCKADDR_INET& address, uint8_t prefixLength)
{
    if (!g_Tables->initializeAddress)
        return ERROR_PROC_NOT_FOUND;
    MIB_UNICASTIPADDRESS_ROW row{};
    g_Tables->initializeAddress(&row);
    row.Address = address;
    row.InterfaceIndex = index;
    row.OnLinkPrefixLength = prefixLength;
    return CreateOrUpdate(row, g_Tables->createAddress, g_Tables->setAddress);
}

DWORD CInterfaceManager::SetGateway(const GUID& guid, std::string_view gateway) const
{
    const auto index = GetInterfaceIndex(guid);
    if (!index)
        return ERROR_NOT_FOUND;
    const auto nextHop = TextToAddress(gateway);
    return nextHop ? SetRoute(*index, *nextHop) : ERROR_INVALID_DATA;
}

DWORD CInterfaceManager::SetRoute(NET_IFINDEX index, const SOCKADDR_INET& nextHop)
{
    if (!g_Tables->initializeRoute)
        return ERROR_PROC_NOT_FOUND;
    MIB_IPFORWARD_ROW2 row{};
    g_Tables->initializeRoute(&row);
    row.InterfaceIndex = index;
    row.DestinationPrefix = {InitAddress(), 0};
    row.NextHop = nextHop;
    return CreateOrUpdate(row, g_Tables->createRoute, g_Tables->setRoute);
}

DWORD CInterfaceManager::DeleteRoutes(NET_IFINDEX index) const
{
    DWORD firstError = GetRouteCount(index) == 0 ? ERROR_NOT_FOUND : NO_ERROR;
    for (const MIB_IPFORWARD_ROW2& row : RowsOf(m_Routes, index)) {
        const DWORD error = Call(g_Tables->deleteRoute, &row);
        if (firstError == NO_ERROR)
            firstError = error;
    }
    return firstError;
}

std::optional<std::string> CInterfaceManager::GetGatewayFromIpAddress(std::string_view address)
{
    const uint32_t number = ntohl(ParseIpv4(address).value_or(0));
    if ((number & kLastNumberMask) < kLowestHostAboveAGateway)
        return std::nullopt;
    return FormatIpv4(htonl(number - 1));
}

bool CInterfaceManager::IsValidAddress(std::string_view text)
{
    return text.size() >= kShortestAddressText && IsUsableAddress(text);
}

SOCKADDR_INET CInterfaceManager::InitAddress()
{
    auto address = ReadPadded<SOCKADDR_INET>({});
    address.Ipv4.sin_family = AF_INET;
    return address;
}

std::optional<SOCKADDR_INET> CInterfaceManager::TextToAddress(std::string_view text)
{
    const auto number = ParseIpv4(text);
    if (!number)
        return std::nullopt;
    SOCKADDR_INET address = InitAddress();
    address.Ipv4.sin_addr.s_addr = *number;
    return address;
}

std::string CInterfaceManager::AddressToText(const SOCKADDR_INET& address)
{
    return FormatIpv4(address.Ipv4.sin_addr.s_addr);
}

uint8_t CInterfaceManager::PrefixLengthFromMask(uint32_t mask)
{
    return static_cast<uint8_t>(std::popcount(mask));
}

std::string CInterfaceManager::MaskFromPrefixLength(uint8_t prefixLength)
{
    const int hostBits = kAddressBits - std::min(prefixLength, kAddressBits);
    return FormatIpv4(htonl(static_cast<uint32_t>(UINT64_MAX << hostBits)));
}

} // namespace tavrix
