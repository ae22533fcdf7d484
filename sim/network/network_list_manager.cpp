#include "base/com.h"
#include "sim/network/com_object.h"
#include "sim/network/services.h"

#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

namespace sim {
namespace {

class ListedNetwork : public InterfaceObject<SERVES(INetwork)> {
public:
    using InterfaceObject::InterfaceObject;

    HRESULT SetCategory(NLM_NETWORK_CATEGORY category) override
    {
        const HRESULT failure = m_Model.Enter("SetCategory", entry.name);
        if (!failure)
            m_Model.SetCategory(entry.guid, category == NLM_NETWORK_CATEGORY_PRIVATE);
        return failure;
    }

    UNSERVED(GetCategory, NLM_NETWORK_CATEGORY*)
    UNSERVED(GetName, BSTR*)
    UNSERVED(SetName, BSTR)
    UNSERVED(GetDescription, BSTR*)
    UNSERVED(SetDescription, BSTR)
    UNSERVED(GetNetworkId, GUID*)
    UNSERVED(GetDomainType, NLM_DOMAIN_TYPE*)
    UNSERVED(GetNetworkConnections, IEnumNetworkConnections**)
    UNSERVED(GetTimeCreatedAndConnected, DWORD*, DWORD*, DWORD*, DWORD*)
    UNSERVED(get_IsConnectedToInternet, VARIANT_BOOL*)
    UNSERVED(get_IsConnected, VARIANT_BOOL*)
    UNSERVED(GetConnectivity, NLM_CONNECTIVITY*)
};

class NetworkConnection : public InterfaceObject<SERVES(INetworkConnection)> {
public:
    using InterfaceObject::InterfaceObject;

    HRESULT GetNetwork(INetwork** network) override { return HandOut<ListedNetwork>("GetNetwork", network, entry); }

    HRESULT get_IsConnectedToInternet(VARIANT_BOOL* connected) override
    {
        *connected = ToVariantBool(entry.reachesInternet);
        return S_OK;
    }

    HRESULT GetAdapterId(GUID* id) override
    {
        *id = entry.guid;
        return m_Model.Enter("GetAdapterId", entry.name);
    }

    UNSERVED(get_IsConnected, VARIANT_BOOL*)
    UNSERVED(GetConnectivity, NLM_CONNECTIVITY*)
    UNSERVED(GetConnectionId, GUID*)
    UNSERVED(GetDomainType, NLM_DOMAIN_TYPE*)
};

class NetworkConnections : public ComObject<SERVES(IEnumNetworkConnections)> {
public:
    NetworkConnections(NetworkModel& model, std::vector<Interface> entries)
        : ComObject(model), m_Cursor(std::move(entries))
    {
    }

    HRESULT Next(ULONG, INetworkConnection** connection, ULONG* fetched) override
    {
        return m_Cursor.Next<NetworkConnection>(m_Model, connection, fetched);
    }

    UNSERVED(get__NewEnum, IEnumVARIANT**)
    UNSERVED(Skip, ULONG)
    UNSERVED(Reset)
    UNSERVED(Clone, IEnumNetworkConnections**)

private:
    InterfaceCursor m_Cursor;
};

class NetworkEventsPoint : public ComObject<SERVES(IConnectionPoint)> {
public:
    using ComObject::ComObject;

    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (const HRESULT failure = m_Model.Enter("Advise"))
            return failure;
        tavrix::ComPtr<INetworkEvents> events;
        if (FAILED(sink->QueryInterface(IID_INetworkEvents, events.PutVoid())))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = m_Model.Subscribe(kNetworkEventsTopic, events.Get());
        return S_OK;
    }

    HRESULT Unadvise(DWORD cookie) override { return m_Model.Unsubscribe(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }

    UNSERVED(GetConnectionInterface, IID*)
    UNSERVED(GetConnectionPointContainer, IConnectionPointContainer**)
    UNSERVED(EnumConnections, IEnumConnections**)
};

class ListManager : public ComObject<SERVES(INetworkListManager), SERVES(IConnectionPointContainer)> {
public:
    using ComObject::ComObject;

    HRESULT GetNetworkConnections(IEnumNetworkConnections** connections) override
    {
        std::vector<Interface> entries = m_Model.Interfaces();
        std::erase_if(entries, [](const Interface& entry) { return !entry.mediaConnected; });
        return HandOut<NetworkConnections>("GetNetworkConnections", connections, std::move(entries));
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        return iid == IID_INetworkEvents ? HandOut<NetworkEventsPoint>("FindConnectionPoint", point)
                                         : CONNECT_E_NOCONNECTION;
    }

    UNSERVED(GetNetworks, NLM_ENUM_NETWORK, IEnumNetworks**)
    UNSERVED(GetNetwork, GUID, INetwork**)
    UNSERVED(GetNetworkConnection, GUID, INetworkConnection**)
    UNSERVED(IsConnectedToInternet, VARIANT_BOOL*)
    UNSERVED(IsConnected, VARIANT_BOOL*)
    UNSERVED(GetConnectivity, NLM_CONNECTIVITY*)
    UNSERVED(EnumConnectionPoints, IEnumConnectionPoints**)
};

} // namespace

IUnknown* NewNetworkListManager(NetworkModel& model)
{
    return (new ListManager(model))->Unknown();
}

} // namespace sim
