#pragma once

#include "base/win32.h"

#include <atomic>
#include <string>

#include "adapters/basic_adapter.h"
#include "ip/service_manager.h"
#include "ip/sharing.h"
#include "pan/workers.h"

namespace tavrix {

inline constexpr char kPanSubnetMask[] = "255.255.255.0";

// The DHCP server's settings as clients see them.
struct PAN_IP_CONFIG {
    static constexpr size_t kTextSize = 16;

    char Address[kTextSize];
    char Mask[kTextSize]; // Fixed, and ignored when a client sends it.
    char RangeStart[kTextSize];
    char RangeEnd[kTextSize];
    uint32_t Reserved;
};
static_assert(sizeof(PAN_IP_CONFIG) == 68 && offsetof(PAN_IP_CONFIG, RangeStart) == 32);

// The IP side of the access point: its fixed address, the DHCP/DNS service, and giving way to connection sharing.
// A member of its adapter, used under the dispatcher's main lock unless said otherwise. Where no profile is given, the
// adapter's current one counts.
class CDhcpManager {
public:
    CDhcpManager(CBasicAdapter& owner, AdapterHost& host, const std::atomic<bool>& linkUp)
        : m_Owner(owner), m_Host(host), m_LinkUp(linkUp)
    {
    }
    ~CDhcpManager() { StopIcsMonitor(); }

    // Settings and leases, on any thread (dhcp_settings.cpp)
    // Fills in the address and the range. False when a value was missing, and its default has been stored and given.
    static bool GetPanDhcpSettings(PAN_IP_CONFIG& config);
    static void GetPanIpConfig(PAN_IP_CONFIG& config);
    static bool SavePanDhcpSettings(const PAN_IP_CONFIG& config);
    static bool SetDhcpServerEnabled(bool enabled);

    bool IsICSEnabled() const { return tavrix::IsICSEnabled(m_Record.guidText); }
    // The profile asks for the server, and connection sharing has not taken the interface over.
    bool IsDhcpServerInUse(const ProfileRecord* profile = nullptr) const;
    // The address is 0 after a failure, and for a lease that was released.
    DWORD GetPanClientIpAddress(const MacAddress& client, uint32_t& address) const;
    // Marks the client's lease as released.
    DWORD UpdatePanClientIpAddress(const MacAddress& client) const;

    // The service (dhcp_service.cpp)
    // Whether it runs, or is about to.
    static bool GetDhcpServiceStatus();
    // Also gives the interface its address, or takes it away once the service has stopped. A server that is not in use
    // starts by doing nothing. A switch that fails leaves the service and the address as it found them.
    bool StartOrStopDHCPService(bool start);

    // The interface's address; true when it is the configured one afterwards (dhcp_address.cpp)
    // Through the registry and a rebinding of TCP/IP. The other two fall back on this one.
    bool InitializePANAdapterIPAddress(const ProfileRecord* profile = nullptr);
    // Through WMI.
    bool InitializePANAdapterIPAddress2(const ProfileRecord* profile = nullptr);
    // Through IP Helper, until the next restart.
    bool InitializePANAdapterIPAddress3(const ProfileRecord* profile = nullptr);

    // The watch on the interface's address (dhcp_watch.cpp)
    // The watch acts only under the main lock. Stopping therefore need not wait for its thread, and does not: nothing
    // is under way at that moment, and nothing begins afterwards.
    void StartIcsMonitor();
    void StopIcsMonitor();

private:
    // What an address method did to the interface.
    enum class AddressOutcome { Failed, Kept, Assigned };

    // The interface's key as the watch takes it in: a digest of all of it, and the address.
    struct KeyReading {
        uint64_t digest = 0;
        std::optional<std::string> address; // Nothing when it cannot be read.
    };

    // What the watch has accounted for: what it read itself, and what the manager's own writes left. A change from
    // outside is one that it has not accounted for.
    struct WatchLedger {
        bool open = false;
        uint64_t digest = 0;
        std::string address;
        // A change from outside that an own write found before it, and whether it moved the address as the watch
        // takes it (or left none), or switched sharing while the write ran.
        bool outsideChange = false;
        bool outsideMoved = false;
        // An own write moved the address, or a switch that a request decided came after a change that did: the
        // clients' leases are of the address before.
        bool clientsToRejoin = false;

        // Takes in a reading; true when it holds a change from outside.
        bool TakeIn(const KeyReading& reading);
    };

    // Marks a write of the manager's own under the interface's key, which switches no service. The outermost one
    // takes in what came from outside before it, as the watch would have, and accounts for what it leaves itself.
    // A switch of sharing meanwhile, which writes there too, stays news. Under the main lock.
    class OwnWrite {
    public:
        // A switch of the service decides it: a change from outside found before it switches nothing more.
        enum class Of { Address, ServiceSwitch };

        explicit OwnWrite(const CDhcpManager& manager, Of what = Of::Address);
        ~OwnWrite();
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        const CDhcpManager& m_Manager;
        const Of m_Of;
        bool m_Accounts = false;
        bool m_SharedBefore = false;
        std::string m_AddressBefore;
    };

    bool IsServerWanted(const ProfileRecord* profile = nullptr) const;

    bool StartServer(CServiceManager& service, DWORD state);
    bool StopServer(CServiceManager& service, DWORD state, bool inUse) const;
    static bool StopService(CServiceManager& service, DWORD state);
    static bool WaitForServiceStop(CServiceManager& service, unsigned seconds);
    // The state that the service was last seen in, once it is one of those wanted or the time is up; 0 when it could
    // not be read.
    static DWORD WaitForServiceState(CServiceManager& service, unsigned seconds, std::initializer_list<DWORD> wanted);

    AddressOutcome AssignThroughTcpip(const ProfileRecord* profile);
    AddressOutcome AssignThroughWmi(const ProfileRecord* profile);

    // Nothing when WMI cannot be reached.
    std::optional<std::string> ReadAddressThroughWmi() const;
    bool SetAddressThroughWmi(const std::string& address) const;
    bool RecoverFromError(HRESULT error) const;
    bool HasIpConfiguration(std::string_view address, std::string_view mask) const;
    void RemoveStaticAddress(bool returnToDhcp) const;

    static void IcsMonitorThread(const CNelwaThread::Control& control, const std::weak_ptr<CDhcpManager>& weakManager,
                                 CQ17CriticalSection& mainLock, const std::string& keyPath);
    KeyReading ReadInterfaceKey() const;
    void OpenLedger(const CNelwaThread::Control& control);
    void OnInterfaceChanged();
    void ProcessIcsMessage();
    void DeauthenticateConnectedPanDevices() const;
    static std::vector<MacAddress> GetDeviceList(ByteSpan driverList);

    CBasicAdapter& m_Owner;
    const ADAPTER_RECORD& m_Record = m_Owner.GetAdapterRecord();
    AdapterHost& m_Host;
    const std::atomic<bool>& m_LinkUp;
    CNelwaThread m_Watch;
    mutable CQ17CriticalSection m_LedgerLock;
    mutable WatchLedger m_Ledger;
    mutable int m_OwnWriteDepth = 0;
};

} // namespace tavrix
