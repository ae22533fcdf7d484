#include "sim/network/model.h"

#include "base/system_text.h"
#include "sim/machine.h"
#include "sim/network/services.h"

#include <netcfgx.h>
#include <netcon.h>
#include <netlistmgr.h>
#include <wbemidl.h>

#include <stdexcept>

namespace sim {
namespace {

using tavrix::GuidToString;

struct ComClass {
    const CLSID& clsid;
    const char* name;
    IUnknown* (*create)(NetworkModel&);
};

const ComClass kComClasses[] = {
    {CLSID_WbemLocator, "WbemLocator", NewWbemLocator},
    {CLSID_CNetCfg, "NetCfg", NewNetCfg},
    {CLSID_NetSharingManager, "NetSharingManager", NewSharingManager},
    {CLSID_NetworkListManager, "NetworkListManager", NewNetworkListManager},
};

Key SettingsKey(const GUID& guid)
{
    return kTcpipInterfacesKey / GuidToString(guid);
}

std::vector<IpAddress> StaticAddresses(const Interface& entry)
{
    std::vector<IpAddress> addresses = entry.addresses;
    std::erase_if(addresses, [](const IpAddress& address) { return address.origin != IpAddress::Origin::Static; });
    return addresses;
}

void StoreSettings(const Interface& entry)
{
    Bytes addresses;
    Bytes masks;
    for (const IpAddress& address : StaticAddresses(entry)) {
        addresses.AddText(address.text).AddU8(0);
        masks.AddText(MaskOf(address)).AddU8(0);
    }
    SettingsKey(entry.guid)
        .Set("IPAddress", REG_MULTI_SZ, addresses.AddU8(0))
        .Set("SubnetMask", REG_MULTI_SZ, masks.AddU8(0))
        .SetNumber("EnableDHCP", entry.dhcp);
}

std::string FirstText(const Key& key, const std::string& name)
{
    const auto value = key.Get(name);
    return value && !value->data.empty() ? value->data.Text(0) : "";
}

} // namespace

NetworkModel::NetworkModel(Machine& machine)
{
    for (const ComClass& served : kComClasses)
        (Key("SOFTWARE\\Classes\\CLSID") / GuidToString(served.clsid) / "InprocServer32")
            .SetText("", ProgramFolder() + "netcom.dll")
            .SetText("ThreadingModel", "Both");

    auto functions = SetupApiFunctions(*this);
    functions.merge(CommandFunctions(*this));
    for (const auto& [name, function] : functions) {
        machine.module.Replace(name, function);
        m_ProgramHooks.emplace_back(GetModuleHandleA(nullptr), name, function);
    }
    machine.service.onInstall = [this](const Adapter& adapter) { AddAdapter(adapter); };
}

NetworkModel::~NetworkModel()
{
    Settle();
}

void NetworkModel::AddAdapter(const Adapter& adapter)
{
    Add({.guid = adapter.guid,
         .mac = adapter.mac,
         .type = IF_TYPE_IEEE80211,
         .name = adapter.connectionKey.Text("Name").value_or(""),
         .description = adapter.description,
         .pnpId = adapter.pnpId});
}

GUID NetworkModel::Add(Interface added, bool listedFirst)
{
    const std::lock_guard lock(m_Lock);
    if (added.index == 0)
        added.index = ++m_LastIndex;
    if (added.guid == GUID{})
        added.guid = {0xE7E40000 + added.index, 0x51AB, 0x4C0D, {0x9E, 0x0F, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};

    SettingsKey(added.guid).Delete();
    StoreSettings(added);
    const Key serviceKey = Key("SYSTEM\\CurrentControlSet\\Services") / GuidToString(added.guid);
    serviceKey.Delete();
    (serviceKey / "Parameters\\Tcpip").Create();

    m_Interfaces.insert(listedFirst ? m_Interfaces.begin() : m_Interfaces.end(), added);
    NotifyAddressWatches();
    return added.guid;
}

GUID NetworkModel::AddEthernet(const std::string& name)
{
    const std::lock_guard lock(m_Lock);
    const uint32_t index = ++m_LastIndex;
    Interface wired = {.index = index,
                       .mac = {0x02, 0xE7, 0x00, 0x00, 0x00, static_cast<uint8_t>(index)},
                       .name = name,
                       .description = Format("Ethernet Controller #%u", index),
                       .pnpId = Format("PCI\\VEN_0E7E&DEV_0001&SUBSYS_00010E7E&REV_01\\3&%u", index),
                       .offer = Lease{Format("172.16.0.%u", index), 16, "172.16.0.1", "172.16.0.1"},
                       .reachesInternet = true};
    wired.Renew();
    return Add(wired);
}

void NetworkModel::Remove(const GUID& guid)
{
    const std::lock_guard lock(m_Lock);
    std::erase_if(m_Interfaces, [&](const Interface& entry) { return entry.guid == guid; });
    NotifyAddressWatches();
}

std::vector<Interface> NetworkModel::Interfaces() const
{
    const std::lock_guard lock(m_Lock);
    return m_Interfaces;
}

Interface NetworkModel::Get(const GUID& guid) const
{
    for (const Interface& entry : Interfaces()) {
        if (entry.guid == guid)
            return entry;
    }
    throw std::out_of_range("no interface " + GuidToString(guid));
}

bool NetworkModel::Change(const GUID& guid, const Edit& edit)
{
    const std::lock_guard lock(m_Lock);
    for (Interface& entry : m_Interfaces) {
        if (entry.guid != guid)
            continue;
        const Interface before = entry;
        edit(entry);
        if (entry.dhcp != before.dhcp || StaticAddresses(entry) != StaticAddresses(before))
            StoreSettings(entry);
        if (entry.addresses != before.addresses)
            NotifyAddressWatches();
        return true;
    }
    return false;
}

void NetworkModel::GrantLease(const GUID& guid, const Lease& lease)
{
    Change(guid, [&](Interface& entry) {
        entry.offer = lease;
        entry.UseDhcp();
    });
}

void NetworkModel::SetSharing(const GUID& guid, Sharing side)
{
    const std::lock_guard lock(m_Lock);
    for (const Interface& other : Interfaces()) {
        if (side != Sharing::Off && other.sharing == side && other.guid != guid)
            SetSharing(other.guid, Sharing::Off);
    }
    Change(guid, [&](Interface& entry) {
        const Sharing before = std::exchange(entry.sharing, side);
        if (side == Sharing::Private)
            entry.UseStatic({kSharingAddress});
        else if (before == Sharing::Private)
            entry.UseDhcp();
    });
}

void NetworkModel::SetCategory(const GUID& guid, bool isPrivate)
{
    Change(guid, [&](Interface& entry) {
        if (std::exchange(entry.privateCategory, isPrivate) != isPrivate)
            m_Announcements.push_back(std::async(std::launch::async, [this] {
                RaiseNetworkPropertyChange(NLM_NETWORK_PROPERTY_CHANGE_CATEGORY_VALUE);
            }));
    });
}

void NetworkModel::LoadSettings(const GUID& guid)
{
    const Key key = SettingsKey(guid);
    Change(guid, [&](Interface& entry) {
        entry.stuck = false;
        entry.UseDhcp();
        if (key.Number("EnableDHCP") != 0u)
            return;
        entry.UseStatic({FirstText(key, "IPAddress"), PrefixLengthOf(FirstText(key, "SubnetMask"))});
        if (!ParseDotted(entry.addresses[0].text))
            entry.addresses.clear();
        if (const std::string gateway = FirstText(key, "DefaultGateway");
            ParseDotted(gateway).value_or(in_addr{}).s_addr)
            entry.SetGateways({gateway});
    });
}

void NetworkModel::RaiseNetworkPropertyChange(uint32_t flags)
{
    Notify(kNetworkEventsTopic, [&](IUnknown* sink) {
        static_cast<INetworkEvents*>(sink)->NetworkPropertyChanged({}, static_cast<NLM_NETWORK_PROPERTY_CHANGE>(flags));
    });
}

void NetworkModel::RaiseNdisEvent(const std::string& className, const std::string& name)
{
    Notify(className, [&](IUnknown* sink) { DeliverNdisEvent(*this, sink, className, name); });
}

void NetworkModel::Fail(const std::string& call, DWORD code)
{
    const std::lock_guard lock(m_Lock);
    m_Failures.erase(call);
    if (code != 0)
        m_Failures[call] = code;
}

DWORD NetworkModel::Enter(const std::string& function, const std::string& detail)
{
    const std::string call = detail.empty() ? function : function + " " + detail;
    calls.Add(call);
    const std::lock_guard lock(m_Lock);
    const auto failure = m_Failures.find(m_Failures.contains(call) ? call : function);
    return failure == m_Failures.end() ? 0 : failure->second;
}

std::vector<std::string> NetworkModel::Calls(std::string_view prefix) const
{
    return calls.Where([&](const std::string& call) { return call.starts_with(prefix); });
}

void NetworkModel::HoldCommands(const std::string& eventName)
{
    const std::lock_guard lock(m_Lock);
    m_CommandHold = eventName;
}

std::string NetworkModel::CommandHold() const
{
    const std::lock_guard lock(m_Lock);
    return m_CommandHold;
}

DWORD NetworkModel::Subscribe(const std::string& topic, IUnknown* sink)
{
    const std::lock_guard lock(m_Lock);
    sink->AddRef();
    m_Subscriptions[++m_LastCookie] = {topic, sink};
    return m_LastCookie;
}

bool NetworkModel::Unsubscribe(DWORD cookie)
{
    const std::lock_guard lock(m_Lock);
    const auto ended = m_Subscriptions.extract(cookie);
    if (ended)
        ended.mapped().sink->Release();
    return !ended.empty();
}

void NetworkModel::Unsubscribe(IUnknown* sink)
{
    const std::lock_guard lock(m_Lock);
    for (const auto& [cookie, subscription] : std::map(m_Subscriptions)) {
        if (subscription.sink == sink)
            Unsubscribe(cookie);
    }
}

size_t NetworkModel::SubscriptionCount() const
{
    const std::lock_guard lock(m_Lock);
    return m_Subscriptions.size();
}

void NetworkModel::Notify(const std::string& topic, const std::function<void(IUnknown*)>& deliver)
{
    std::vector<IUnknown*> sinks;
    {
        const std::lock_guard lock(m_Lock);
        for (const auto& [cookie, subscription] : m_Subscriptions) {
            if (subscription.topic == topic)
                sinks.emplace_back(subscription.sink)->AddRef();
        }
    }
    for (IUnknown* sink : sinks) {
        deliver(sink);
        sink->Release();
    }
}

void NetworkModel::Settle()
{
    // Outlives the lock; a future's destructor waits.
    std::list<std::future<void>> underWay;
    const std::lock_guard lock(m_Lock);
    underWay.swap(m_Announcements);
}

void NetworkModel::WatchAddresses(OVERLAPPED* request)
{
    const std::lock_guard lock(m_Lock);
    m_AddressWatches.insert(request);
}

bool NetworkModel::CancelAddressWatch(OVERLAPPED* request)
{
    const std::lock_guard lock(m_Lock);
    return m_AddressWatches.erase(request) && SetEvent(request->hEvent);
}

void NetworkModel::NotifyAddressWatches()
{
    for (const OVERLAPPED* request : std::exchange(m_AddressWatches, {}))
        SetEvent(request->hEvent);
}

HRESULT NetworkModel::CreateObject(REFCLSID clsid, REFIID iid, void** object)
{
    for (const ComClass& served : kComClasses) {
        if (served.clsid != clsid)
            continue;
        if (const HRESULT failure = Enter("CreateInstance", served.name))
            return failure;
        IUnknown* const created = served.create(*this);
        const HRESULT result = created->QueryInterface(iid, object);
        created->Release();
        return result;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace sim
