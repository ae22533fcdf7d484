#include "base/text.h"
#include "sim/network/com_object.h"
#include "sim/network/services.h"

#include <devguid.h>
#include <netcfgx.h>

namespace sim {
namespace {

// Bindings that take effect when they are applied.
struct PendingChanges {
    struct Change {
        GUID guid;
        std::string protocol;
        bool bound;
    };

    bool writable = false;
    std::vector<Change> changes;
};

template <class... More>
class Component : public InterfaceObject<SERVES(INetCfgComponent), More...> {
public:
    using InterfaceObject<SERVES(INetCfgComponent), More...>::InterfaceObject;

    HRESULT GetPnpDevNodeId(LPWSTR* id) override
    {
        *id = this->entry.pnpId.empty() ? nullptr : TaskText(this->entry.pnpId);
        return *id ? S_OK : E_NOTIMPL;
    }

    UNSERVED(GetDisplayName, LPWSTR*)
    UNSERVED(SetDisplayName, LPCWSTR)
    UNSERVED(GetHelpText, LPWSTR*)
    UNSERVED(GetId, LPWSTR*)
    UNSERVED(GetCharacteristics, LPDWORD)
    UNSERVED(GetInstanceGuid, GUID*)
    UNSERVED(GetClassGuid, GUID*)
    UNSERVED(GetBindName, LPWSTR*)
    UNSERVED(GetDeviceStatus, ULONG*)
    UNSERVED(OpenParamKey, HKEY*)
    UNSERVED(RaisePropertyUi, HWND, DWORD, IUnknown*)
};

using Device = Component<>;

class Protocol : public Component<SERVES(INetCfgComponentBindings)> {
public:
    Protocol(NetworkModel& model, std::string id, std::shared_ptr<PendingChanges> pending)
        : Component(model, {}), m_Id(std::move(id)), m_Pending(std::move(pending))
    {
    }

    HRESULT BindTo(INetCfgComponent* device) override { return Request("BindTo", device, true); }
    HRESULT UnbindFrom(INetCfgComponent* device) override { return Request("UnbindFrom", device, false); }
    HRESULT IsBindableTo(INetCfgComponent*) override { return m_Model.Enter("IsBindableTo"); }

    HRESULT IsBoundTo(INetCfgComponent* device) override
    {
        return static_cast<Device*>(device)->entry.protocols.contains(m_Id) ? S_OK : S_FALSE;
    }

    UNSERVED(SupportsBindingInterface, DWORD, LPCWSTR)
    UNSERVED(EnumBindingPaths, DWORD, IEnumNetCfgBindingPath**)
    UNSERVED(MoveBefore, INetCfgBindingPath*, INetCfgBindingPath*)
    UNSERVED(MoveAfter, INetCfgBindingPath*, INetCfgBindingPath*)

private:
    HRESULT Request(const char* function, INetCfgComponent* device, bool bound)
    {
        const Interface& target = static_cast<Device*>(device)->entry;
        if (const HRESULT failure = m_Model.Enter(function, target.name))
            return failure;
        if (!m_Pending->writable)
            return NETCFG_E_NO_WRITE_LOCK;
        m_Pending->changes.push_back({target.guid, m_Id, bound});
        return S_OK;
    }

    const std::string m_Id;
    const std::shared_ptr<PendingChanges> m_Pending;
};

class Devices : public ComObject<SERVES(IEnumNetCfgComponent)> {
public:
    using ComObject::ComObject;

    HRESULT Next(ULONG, INetCfgComponent** device, ULONG* fetched) override
    {
        return m_Cursor.Next<Device>(m_Model, device, fetched);
    }

    UNSERVED(Skip, ULONG)
    UNSERVED(Reset)
    UNSERVED(Clone, IEnumNetCfgComponent**)

private:
    InterfaceCursor m_Cursor{m_Model.Interfaces()};
};

class NetCfg : public ComObject<SERVES(INetCfg), SERVES(INetCfgLock)> {
public:
    using ComObject::ComObject;

    HRESULT Initialize(PVOID) override { return m_Model.Enter("Initialize"); }
    HRESULT Uninitialize() override { return m_Model.Enter("Uninitialize"); }

    HRESULT Apply() override
    {
        for (const auto& change : std::exchange(m_Pending->changes, {})) {
            m_Model.Change(change.guid, [&](Interface& entry) {
                entry.protocols.erase(change.protocol);
                if (change.bound)
                    entry.protocols.insert(change.protocol);
            });
            if (change.bound && change.protocol == "ms_tcpip")
                m_Model.LoadSettings(change.guid);
        }
        return S_OK;
    }

    HRESULT EnumComponents(const GUID* deviceClass, IEnumNetCfgComponent** devices) override
    {
        return *deviceClass == GUID_DEVCLASS_NET ? HandOut<Devices>("EnumComponents", devices) : E_NOTIMPL;
    }

    // A device's component id is its hardware id: its instance path without the revision and the instance.
    HRESULT FindComponent(LPCWSTR wideId, INetCfgComponent** component) override
    {
        const std::string id = tavrix::ToLower(tavrix::ToNarrow(wideId));
        if (id == "ms_tcpip" || id == "ms_tcpip6")
            return HandOut<Protocol>("FindComponent", component, id, m_Pending);
        for (const Interface& entry : m_Model.Interfaces()) {
            const size_t end = std::min(entry.pnpId.find("&REV_"), entry.pnpId.rfind('\\'));
            if (!id.empty() && id == tavrix::ToLower(entry.pnpId.substr(0, end)))
                return HandOut<Device>("FindComponent", component, entry);
        }
        return S_FALSE;
    }

    // Does not wait for another holder.
    HRESULT AcquireWriteLock(DWORD, LPCWSTR, LPWSTR*) override
    {
        m_Pending->writable = !m_Model.netCfgLocked.exchange(true);
        return m_Pending->writable ? S_OK : S_FALSE;
    }

    HRESULT ReleaseWriteLock() override
    {
        m_Pending->writable = false;
        m_Model.netCfgLocked = false;
        return S_OK;
    }

    UNSERVED(Cancel)
    UNSERVED(QueryNetCfgClass, const GUID*, REFIID, void**)
    UNSERVED(IsWriteLocked, LPWSTR*)

private:
    const std::shared_ptr<PendingChanges> m_Pending = std::make_shared<PendingChanges>();
};

} // namespace

IUnknown* NewNetCfg(NetworkModel& model)
{
    return (new NetCfg(model))->Unknown();
}

} // namespace sim
