#include "ip/binding.h"

#include "base/win32.h"

#include <devguid.h>
#include <netcfgx.h>

#include "base/com.h"
#include "base/system_text.h"
#include "base/text.h"
#include "base/thread.h"

namespace tavrix {
namespace {

constexpr wchar_t kLockClient[] = L"Sample Netcfg Application (netcfg.exe)";
constexpr DWORD kLockWaitMs = 15000;
constexpr DWORD kSettleMs = 500;
constexpr size_t kMaxAdapterIdLength = 2048;
constexpr int kAmpersandSearches = 3;

// The network configuration, open from a successful HrGetINetCfg to the end of the scope.
class NetCfgSession {
public:
    enum class Access { Read, Write };

    ~NetCfgSession() { HrReleaseINetCfg(); }

    INetCfg* operator->() const { return m_Config.Get(); }

    HRESULT HrGetINetCfg(Access access)
    {
        HRESULT result = m_Config.Create(CLSID_CNetCfg, IID_INetCfg, CLSCTX_INPROC_SERVER);
        if (SUCCEEDED(result) && access == Access::Write)
            result = AcquireWriteLock();
        if (SUCCEEDED(result))
            result = m_Config->Initialize(nullptr);
        m_Initialized = SUCCEEDED(result);
        return result;
    }

    // Null when there is no component with that id.
    ComPtr<INetCfgComponent> Find(std::string_view componentId) const
    {
        ComPtr<INetCfgComponent> component;
        if (m_Config->FindComponent(ToWide(componentId).c_str(), component.Put()) != S_OK)
            return {};
        return component;
    }

    // Null when no network device has that instance path.
    ComPtr<INetCfgComponent> FindDevice(std::string_view devNodeId) const
    {
        ComPtr<IEnumNetCfgComponent> devices;
        if (devNodeId.empty() || FAILED(m_Config->EnumComponents(&GUID_DEVCLASS_NET, devices.Put())))
            return {};

        ComPtr<INetCfgComponent> device;
        for (ULONG count = 0; devices->Next(1, device.Put(), &count) == S_OK;) {
            Owner<wchar_t*, &CoTaskMemFree> id;
            if (SUCCEEDED(device->GetPnpDevNodeId(id.Put())) && id && EqualsIgnoringCase(ToNarrow(id.Get()), devNodeId))
                return device;
        }
        return {};
    }

private:
    HRESULT AcquireWriteLock()
    {
        ComPtr<INetCfgLock> lock;
        HRESULT result = m_Config.Query(IID_INetCfgLock, lock);
        if (SUCCEEDED(result))
            result = lock->AcquireWriteLock(kLockWaitMs, kLockClient, nullptr);
        if (result == S_OK)
            m_Lock = std::move(lock);
        return result == S_FALSE ? NETCFG_E_NO_WRITE_LOCK : result;
    }

    // The lock is the whole system's, so it is given back whatever else fails.
    HRESULT HrReleaseINetCfg()
    {
        const HRESULT result = m_Initialized ? m_Config->Uninitialize() : S_OK;
        if (m_Lock)
            m_Lock->ReleaseWriteLock();
        return result;
    }

    ComScope m_Com{COINIT_MULTITHREADED};
    ComPtr<INetCfg> m_Config;
    ComPtr<INetCfgLock> m_Lock; // Set while the lock is held.
    bool m_Initialized = false;
};

void ChangeBinding(const ComPtr<INetCfgComponent>& protocol, INetCfgComponent* device, Binding change)
{
    ComPtr<INetCfgComponentBindings> bindings;
    if (!protocol || !device || FAILED(protocol.Query(IID_INetCfgComponentBindings, bindings)))
        return;

    if (change == Binding::Unbind) {
        if (bindings->IsBoundTo(device) == S_OK)
            bindings->UnbindFrom(device);
    } else if (bindings->IsBindableTo(device) == S_OK && bindings->IsBoundTo(device) == S_FALSE) {
        bindings->BindTo(device);
    }
}

// Changes the device that has the first of the ids that any device has.
bool SetBinding(std::initializer_list<std::string_view> adapterIds, Binding change, std::string_view protocol)
{
    NetCfgSession session;
    if (FAILED(session.HrGetINetCfg(NetCfgSession::Access::Write)))
        return false;

    for (const std::string_view id : adapterIds) {
        if (const auto device = session.FindDevice(id)) {
            ChangeBinding(session.Find(protocol), device.Get(), change);
            break;
        }
    }
    session->Apply();
    return true;
}

} // namespace

std::string GetDevNodeIdFromPnpPath(std::string_view pnpPath)
{
    // After a search that fails, the next one starts over at the first character.
    size_t position = 0;
    for (int search = 0; search < kAmpersandSearches; ++search)
        position = pnpPath.find('&', position == std::string_view::npos ? 0 : position + 1);
    return ToLower(pnpPath.substr(0, std::min(position, kMaxAdapterIdLength)));
}

bool SetProtocolBinding(std::string_view adapterId, Binding change, std::string_view protocol)
{
    return SetBinding({adapterId}, change, protocol);
}

bool IsProtocolBoundToAdapter(std::string_view adapterId, std::string_view protocol)
{
    NetCfgSession session;
    if (FAILED(session.HrGetINetCfg(NetCfgSession::Access::Read)))
        return false;
    const auto protocolComponent = session.Find(protocol);
    if (!protocolComponent)
        return false;

    ComPtr<INetCfgComponentBindings> bindings;
    if (FAILED(protocolComponent.Query(IID_INetCfgComponentBindings, bindings)))
        return true;
    auto adapter = session.FindDevice(adapterId);
    if (!adapter)
        adapter = session.Find(adapterId);
    return !adapter || bindings->IsBoundTo(adapter.Get()) == S_OK;
}

void RebindTcpip(std::string_view pnpPath)
{
    // A device-node id is a whole instance path, which an adapter id that was cut short cannot equal.
    const std::string adapterId = GetDevNodeIdFromPnpPath(pnpPath);
    for (const Binding change : {Binding::Unbind, Binding::Bind}) {
        SetBinding({pnpPath, adapterId}, change, kTcpipProtocol);
        // Also when shut-down cuts the pause short, the adapter must be bound again.
        Pause(kSettleMs);
    }
}

} // namespace tavrix
