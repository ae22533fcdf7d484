#include "sim/network/com_object.h"
#include "sim/network/services.h"

#include <netcon.h>

namespace sim {
namespace {

class Connection : public InterfaceObject<SERVES(INetConnection)> {
public:
    using InterfaceObject::InterfaceObject;

    HRESULT GetProperties(NETCON_PROPERTIES** place) override
    {
        if (const HRESULT failure = m_Model.Enter("GetProperties", entry.name))
            return failure;
        NETCON_PROPERTIES& properties = *(*place = static_cast<NETCON_PROPERTIES*>(CoTaskMemAlloc(sizeof(**place))));
        properties = {};
        properties.guidId = entry.guid;
        properties.pszwName = TaskText(entry.name);
        properties.pszwDeviceName = entry.description.empty() ? nullptr : TaskText(entry.description);
        return S_OK;
    }

    UNSERVED(Connect)
    UNSERVED(Disconnect)
    UNSERVED(Delete)
    UNSERVED(Duplicate, LPCWSTR, INetConnection**)
    UNSERVED(GetUiObjectClassId, CLSID*)
    UNSERVED(Rename, LPCWSTR)
};

class Configuration : public InterfaceObject<SERVES(INetSharingConfiguration)> {
public:
    using InterfaceObject::InterfaceObject;

    HRESULT get_SharingEnabled(VARIANT_BOOL* enabled) override
    {
        *enabled = ToVariantBool(entry.sharing != Sharing::Off);
        return m_Model.Enter("get_SharingEnabled", entry.name);
    }

    HRESULT DisableSharing() override { return Set("DisableSharing", Sharing::Off); }

    HRESULT EnableSharing(SHARINGCONNECTIONTYPE type) override
    {
        return Set("EnableSharing", type == ICSSHARINGTYPE_PUBLIC ? Sharing::Public : Sharing::Private);
    }

    HRESULT get_SharingConnectionType(SHARINGCONNECTIONTYPE* type) override
    {
        *type = entry.sharing == Sharing::Private ? ICSSHARINGTYPE_PRIVATE : ICSSHARINGTYPE_PUBLIC;
        return m_Model.Enter("get_SharingConnectionType", entry.name);
    }

    UNSERVED(get_InternetFirewallEnabled, VARIANT_BOOL*)
    UNSERVED(DisableInternetFirewall)
    UNSERVED(EnableInternetFirewall)
    UNSERVED(get_EnumPortMappings, SHARINGCONNECTION_ENUM_FLAGS, INetSharingPortMappingCollection**)
    UNSERVED(AddPortMapping, BSTR, UCHAR, USHORT, USHORT, DWORD, BSTR, ICS_TARGETTYPE, INetSharingPortMapping**)
    UNSERVED(RemovePortMapping, INetSharingPortMapping*)

private:
    HRESULT Set(const char* function, Sharing side)
    {
        const HRESULT failure = m_Model.Enter(function, entry.name);
        if (!failure)
            m_Model.SetSharing(entry.guid, side);
        return failure;
    }
};

class ConnectionItems : public ComObject<SERVES(IEnumVARIANT)> {
public:
    using ComObject::ComObject;

    HRESULT Next(ULONG, VARIANT* item, ULONG* fetched) override
    {
        const HRESULT result = m_Cursor.Next<Connection>(m_Model, &item->punkVal, fetched);
        item->vt = result == S_OK ? VT_UNKNOWN : VT_EMPTY;
        return result;
    }

    UNSERVED(Skip, ULONG)
    UNSERVED(Reset)
    UNSERVED(Clone, IEnumVARIANT**)

private:
    InterfaceCursor m_Cursor{m_Model.Interfaces()};
};

class Connections : public ComObject<SERVES(INetSharingEveryConnectionCollection)> {
public:
    using ComObject::ComObject;

    HRESULT get__NewEnum(IUnknown** items) override { return HandOut<ConnectionItems>("get__NewEnum", items); }

    HRESULT get_Count(LONG* count) override
    {
        *count = static_cast<LONG>(m_Model.Interfaces().size());
        return S_OK;
    }
};

class SharingManager : public ComObject<SERVES(INetSharingManager)> {
public:
    using ComObject::ComObject;

    HRESULT get_EnumEveryConnection(INetSharingEveryConnectionCollection** connections) override
    {
        return HandOut<Connections>("get_EnumEveryConnection", connections);
    }

    // Failing it for one connection's name lists a connection that cannot be shared at all.
    HRESULT get_INetSharingConfigurationForINetConnection(INetConnection* connection,
                                                          INetSharingConfiguration** configuration) override
    {
        const Interface& entry = static_cast<Connection*>(connection)->entry;
        const HRESULT failure = m_Model.Enter("get_INetSharingConfigurationForINetConnection", entry.name);
        *configuration = failure ? nullptr : new Configuration(m_Model, entry);
        return failure;
    }

    UNSERVED(get_SharingInstalled, VARIANT_BOOL*)
    UNSERVED(get_EnumPublicConnections, SHARINGCONNECTION_ENUM_FLAGS, INetSharingPublicConnectionCollection**)
    UNSERVED(get_EnumPrivateConnections, SHARINGCONNECTION_ENUM_FLAGS, INetSharingPrivateConnectionCollection**)
    UNSERVED(get_NetConnectionProps, INetConnection*, INetConnectionProps**)
};

} // namespace

IUnknown* NewSharingManager(NetworkModel& model)
{
    return (new SharingManager(model))->Unknown();
}

} // namespace sim
