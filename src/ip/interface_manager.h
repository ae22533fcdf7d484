#pragma once

#include "base/win32.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

// An interface's first usable address and its first route through a usable gateway.
struct ValidConfiguration {
    bool hasAddress = false;
    bool addressFromDhcp = false;
    std::string address;
    std::string mask;
    MIB_UNICASTIPADDRESS_ROW addressRow{};
    bool hasGateway = false;
    std::string gateway;
    MIB_IPFORWARD_ROW2 routeRow{};
};

// A snapshot of IP Helper's interfaces, IPv4 addresses and IPv4 routes; a table that cannot be read is empty. Results
// are Win32 codes, ERROR_PROC_NOT_FOUND where IP Helper lacks the function.
class CInterfaceManager {
public:
    CInterfaceManager();

    std::optional<MIB_IF_ROW2> GetInterface(const GUID& guid) const;
    std::optional<NET_IFINDEX> GetInterfaceIndex(const GUID& guid) const;
    std::optional<MIB_IF_ROW2> GetInterfaceAt(size_t position) const;
    size_t GetInterfaceCount() const { return m_Interfaces.size(); }

    // The nth of an interface, counted from 0.
    std::optional<MIB_UNICASTIPADDRESS_ROW> GetUnicastAddress(NET_IFINDEX index, size_t nth) const;
    std::optional<MIB_UNICASTIPADDRESS_ROW> GetUnicastAddressByGuid(const GUID& guid, size_t nth) const;
    size_t GetUnicastAddressCount(NET_IFINDEX index) const;
    std::optional<MIB_IPFORWARD_ROW2> GetRoute(NET_IFINDEX index, size_t nth) const;
    std::optional<MIB_IPFORWARD_ROW2> GetRouteByGuid(const GUID& guid, size_t nth) const;
    size_t GetRouteCount(NET_IFINDEX index) const;

    // ERROR_NOT_FOUND for an interface without any route; its address is filled in all the same.
    DWORD GetValidConfiguration(NET_IFINDEX index, ValidConfiguration& configuration) const;

    // The address lasts until the adapter or the system restarts.
    DWORD SetTempStaticIp(const GUID& guid, std::string_view address, std::string_view mask) const;
    static DWORD SetUnicastAddress(NET_IFINDEX index, const SOCKADDR_INET& address, uint8_t prefixLength);
    // Both set the interface's default route.
    DWORD SetGateway(const GUID& guid, std::string_view gateway) const;
    static DWORD SetRoute(NET_IFINDEX index, const SOCKADDR_INET& nextHop);
    // Tries every route and gives the first failure.
    DWORD DeleteRoutes(NET_IFINDEX index) const;

    DWORD RefreshInterfaceTable();
    DWORD RefreshAddressTable();
    DWORD RefreshRouteTable();
    void FreeInterfaceTable() { m_Interfaces.clear(); }
    void FreeAddressTable() { m_Addresses.clear(); }
    void FreeRouteTable() { m_Routes.clear(); }

    // The address just below; nothing when the last number is under 2, or the text is no address.
    static std::optional<std::string> GetGatewayFromIpAddress(std::string_view address);
    static bool IsValidAddress(std::string_view text);
    static SOCKADDR_INET InitAddress();
    static std::optional<SOCKADDR_INET> TextToAddress(std::string_view text);
    static std::string AddressToText(const SOCKADDR_INET& address);
    static uint8_t PrefixLengthFromMask(uint32_t mask);
    static std::string MaskFromPrefixLength(uint8_t prefixLength);

private:
    std::vector<MIB_IF_ROW2> m_Interfaces;
    std::vector<MIB_UNICASTIPADDRESS_ROW> m_Addresses;
    std::vector<MIB_IPFORWARD_ROW2> m_Routes;
};

} // namespace tavrix
