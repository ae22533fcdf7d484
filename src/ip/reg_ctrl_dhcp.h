#pragma once

#include "base/win32.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace tavrix {

// The DHCP state of one TCP/IP interface, which is found by MAC address in IP Helper and by GUID in the registry. While
// the interface is not found, each operation that needs it looks for about 100 ms. Not safe from several threads.
class CRegCtrlDhcp {
public:
    CRegCtrlDhcp() = default;
    CRegCtrlDhcp(const MacAddress& mac, std::string_view guidText) { Init(mac, guidText); }

    // Whether the interface is found. Changes nothing once it is, or without a GUID text.
    bool Init(const MacAddress& mac, std::string_view guidText);

    bool HasDhcpAddress();
    bool WaitForDhcpAddress();
    // A static address is not released.
    bool ReleaseAddress();
    // IP Helper's result; nothing when the interface is not found.
    std::optional<DWORD> RenewAddress();
    std::optional<bool> IsAutoconfigActive();

    bool IsDhcpEnabled() const;
    bool IsAutoconfigEnabled() const;
    bool IsOnAutoconfigAddress() const;
    std::optional<std::string> GetAutoconfigAddress() const;
    std::optional<std::string> GetDhcpAddress() const;
    void DeleteDhcpLeaseValues() const;

    static uint32_t GetDhcpTimeout();
    static uint32_t GetDhcpMaxRetry();

private:
    bool FindAdapterIndexMap();
    bool EnsureIndexMap();

    std::optional<MacAddress> m_Mac;
    std::string m_KeyPath;
    std::optional<IP_ADAPTER_INDEX_MAP> m_IndexMap;
};

} // namespace tavrix
