#pragma once

#include "base/win32.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "base/lock.h"
#include "base/thread.h"
#include "ip/address.h"
#include "ip/system_command.h"
#include "ip/tcpip_settings.h"
#include "platform/adapter_record.h"

namespace tavrix {

// The lock of the dispatcher's adapter list. It lives here because the release worker holds it for its whole run.
// It is made on first use, so a static object that takes it in its destructor must ask for it in its constructor.
CQ17CriticalSection& AdapterListLock();

// Holds one adapter's IP settings. Safe from any thread.
class CTcpIpMgr {
public:
    explicit CTcpIpMgr(const ADAPTER_RECORD& record);

    // Read afresh; from when TCP/IP is found unbound until it is bound again, the last reading.
    TCPIP_SETTINGS GetIPv4Settings();
    // Read afresh. Before Windows XP this runs ipconfig, and throws SpawnError when that cannot be started.
    TCPIP_V6_SETTINGS GetIPv6Settings();
    // As of the last reading.
    bool IsDhcpEnabled() const;

    // Writes the interface's registry keys; the texts need not be terminated. With DHCP enabled, the caller's address,
    // mask and gateway are cleared too.
    bool UpdateSettings(TCPIP_SETTINGS& settings) const;

    bool IsBoundToTcpip();
    bool IsBoundToTcpipV6() const;

    // Keeps the IPv4 settings up to date with every address change, until the manager is destroyed.
    bool StartAddressChangeThread();

    // Starts the renewal of the adapter's lease and does not wait for it. True also while the last one still runs,
    // which then stands for this one.
    bool RenewWithIpconfig(const std::string& guidText);
    // Disables and enables the first network device whose instance id contains the given one.
    static bool RestartAdapter(std::string_view instanceId);
    // Releases, on a thread of its own, the lease of the first interface whose name contains the GUID text.
    static bool StartReleaseThread(std::string_view guidText);
    // The adapter's position in IP Helper's list; the second form tries for about 100 ms.
    static std::optional<uint32_t> GetAdapterIndexHelper(const MacAddress& mac);
    static std::optional<uint32_t> GetAdapterIndex(const MacAddress& mac);

private:
    // Shared with the address-change thread, which may outlive the manager.
    struct State;

    const std::shared_ptr<State> m_State;
    const std::string m_DeviceId;
    std::atomic<bool> m_BoundToTcpip = false;
    CNelwaThread m_AddressChangeThread;
    // A renewal without a DHCP server can take a minute.
    SoleProcess m_Renewal;
};

} // namespace tavrix
