#pragma once

#include "sim/import_hook.h"
#include "sim/log.h"
#include "sim/network/interface.h"
#include "sim/registry.h"

#include <atomic>
#include <future>
#include <list>
#include <map>

namespace sim {

class Machine;
struct Adapter;

inline const Key kTcpipInterfacesKey{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces"};
// The address that connection sharing gives its private side.
inline const std::string kSharingAddress = "192.168.137.1";

// The machine's network: the one state behind IP Helper, WMI, INetCfg, SetupAPI, netsh, the sharing manager and the
// Network List Manager, for the DLL and for code linked into the program alike. Each adapter has an interface from its
// installation on, with DHCP and no address yet. Static settings are mirrored into the registry, and read from there
// when TCP/IP is bound or the device is enabled. The virtual functions are for the stand-in libraries too.
class NetworkModel {
public:
    using Edit = std::function<void(Interface&)>;

    explicit NetworkModel(Machine& machine);
    virtual ~NetworkModel();

    // Listed last, or else ahead of every other.
    GUID Add(Interface added, bool listedFirst = false);
    // A wired connection that has a lease and reaches the Internet.
    GUID AddEthernet(const std::string& name = "Local Area Connection");
    void Remove(const GUID& guid);

    // Copies, in the order of their adding. Get throws for an unknown GUID.
    virtual std::vector<Interface> Interfaces() const;
    Interface Get(const GUID& guid) const;
    // False for an unknown GUID.
    virtual bool Change(const GUID& guid, const Edit& edit);

    // Puts the interface on DHCP, with this lease.
    void GrantLease(const GUID& guid, const Lease& lease = {});
    // There is at most one connection of each side.
    void SetSharing(const GUID& guid, Sharing side);
    // A change is announced on another thread.
    void SetCategory(const GUID& guid, bool isPrivate);
    void LoadSettings(const GUID& guid);

    // Both deliver on the calling thread. An NDIS event has the name as its instance's and its device's.
    void RaiseNetworkPropertyChange(uint32_t flags);
    void RaiseNdisEvent(const std::string& className, const std::string& name);

    // Every call of a service is logged by the function's name, some with a detail after a blank. Failing either form
    // makes the call return the code (a WMI method: as its ReturnValue; netsh: as its exit code) until it is given 0.
    void Fail(const std::string& call, DWORD code);
    virtual DWORD Enter(const std::string& function, const std::string& detail = {});
    std::vector<std::string> Calls(std::string_view prefix) const;
    Log<std::string> calls;

    // The processes of netsh and ipconfig end at once, or with an event's name, only once that event is set.
    void HoldCommands(const std::string& eventName);
    std::string CommandHold() const;

    std::atomic<bool> netCfgLocked = false;
    // The COM objects, tables and device lists that have been handed out and not yet released.
    std::atomic<int> openObjects = 0;

    // Event sinks, by the name of what they listen to.
    DWORD Subscribe(const std::string& topic, IUnknown* sink);
    bool Unsubscribe(DWORD cookie);
    void Unsubscribe(IUnknown* sink);
    size_t SubscriptionCount() const;
    // Waits for the announcements under way.
    void Settle();

    virtual void WatchAddresses(OVERLAPPED* request);
    virtual bool CancelAddressWatch(OVERLAPPED* request);
    virtual HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** object);

private:
    struct Subscription {
        std::string topic;
        IUnknown* sink;
    };

    void AddAdapter(const Adapter& adapter);
    void Notify(const std::string& topic, const std::function<void(IUnknown*)>& deliver);
    void NotifyAddressWatches();

    mutable std::recursive_mutex m_Lock;
    std::vector<Interface> m_Interfaces;
    uint32_t m_LastIndex = 10;
    std::map<std::string, DWORD> m_Failures;
    std::string m_CommandHold;
    std::map<DWORD, Subscription> m_Subscriptions;
    DWORD m_LastCookie = 0;
    std::set<OVERLAPPED*> m_AddressWatches;
    std::list<std::future<void>> m_Announcements;
    std::list<ImportHook> m_ProgramHooks;
};

} // namespace sim
