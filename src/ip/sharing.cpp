#include "ip/sharing.h"

#include <netcon.h>

#include <functional>

#include "base/com.h"
#include "base/library.h"
#include "base/system_text.h"
#include "base/trace.h"
#include "ip/network_list.h"

namespace tavrix {
namespace {

struct NetShellExports {
    explicit NetShellExports(const Library& library) { library.Bind(freeProperties, "NcFreeNetconProperties"); }

    decltype(&NcFreeNetconProperties) freeProperties;
};

LateBound<NetShellExports> g_NetShell("netshell.dll");

void FreeProperties(NETCON_PROPERTIES* properties)
{
    if (g_NetShell->freeProperties)
        return g_NetShell->freeProperties(properties);
    CoTaskMemFree(properties->pszwName);
    CoTaskMemFree(properties->pszwDeviceName);
    CoTaskMemFree(properties);
}

std::wstring TextOrEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

struct Connection {
    ComPtr<INetConnection> object;
    GUID guid{};
    std::wstring name;
    std::wstring deviceName;
};

using Match = std::function<bool(const Connection&)>;

// Some connections have no device name, and an empty text must not pick one of those.
Match Named(std::string_view name)
{
    return [name](const Connection& connection) {
        return !name.empty() && (ToNarrow(connection.deviceName) == name || ToNarrow(connection.name) == name);
    };
}

Match WithGuid(const GUID& guid)
{
    return [guid](const Connection& connection) { return connection.guid == guid; };
}

// One operation's use of the sharing manager. The first step that fails ends it: the later ones do nothing.
class SharingSession {
public:
    SharingSession() { IcsCreateSharingManager(); }

    HRESULT Result() const { return m_Result; }
    const char* FailedStep() const { return m_FailedStep; }
    uint32_t ConnectionCount();

    // Walks the connections up to the first that matches. The connection must not outlive the session.
    std::optional<Connection> IcsFindConnection(const Match& match);

    bool IsShared(const Connection& connection);
    struct RoleReading {
        HRESULT result = S_OK;
        SharingRole role = SharingRole::None;
        // Sharing is on, also where its side could not be read.
        bool shared = false;
    };
    // Leaves the session going when it fails: some connections cannot be shared at all.
    RoleReading ReadRole(const Connection& connection) const;
    void SetRole(const Connection& connection, SharingRole role);

private:
    void IcsCreateSharingManager();
    ComPtr<IEnumVARIANT> Enumerate();
    std::optional<Connection> ReadConnection(IUnknown* item);
    ComPtr<INetSharingConfiguration> ConfigurationOf(const Connection& connection);

    bool Check(const char* step, HRESULT result)
    {
        if (FAILED(result) && SUCCEEDED(m_Result)) {
            m_Result = result;
            m_FailedStep = step;
        }
        return SUCCEEDED(result);
    }

    // A step that succeeds without handing over its object has failed.
    template <typename Object>
    bool Check(const char* step, HRESULT result, const Object& object)
    {
        return Check(step, SUCCEEDED(result) && !object ? E_FAIL : result);
    }

    ComScope m_Com{COINIT_APARTMENTTHREADED};
    ComPtr<INetSharingManager> m_Manager;
    ComPtr<INetSharingEveryConnectionCollection> m_Connections;
    HRESULT m_Result = S_OK;
    const char* m_FailedStep = "";
};

void SharingSession::IcsCreateSharingManager()
{
    // Fails, harmlessly, once the process has its security settings.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    if (Check("CoCreateInstance", m_Manager.Create(CLSID_NetSharingManager, IID_INetSharingManager), m_Manager))
        Check("get_EnumEveryConnection", m_Manager->get_EnumEveryConnection(m_Connections.Put()), m_Connections);
}

uint32_t SharingSession::ConnectionCount()
{
    LONG count = 0;
    return SUCCEEDED(m_Result) && Check("get_Count", m_Connections->get_Count(&count)) ? count : 0;
}

ComPtr<IEnumVARIANT> SharingSession::Enumerate()
{
    ComPtr<IUnknown> unknown;
    ComPtr<IEnumVARIANT> items;
    if (SUCCEEDED(m_Result) && Check("get__NewEnum", m_Connections->get__NewEnum(unknown.Put()), unknown))
        Check("QueryInterface", unknown.Query(IID_IEnumVARIANT, items), items);
    return items;
}

std::optional<Connection> SharingSession::ReadConnection(IUnknown* item)
{
    ComPtr<INetConnection> object;
    Owner<NETCON_PROPERTIES*, &FreeProperties> properties;
    if (!Check("QueryInterface", item ? item->QueryInterface(IID_INetConnection, object.PutVoid()) : E_FAIL, object) ||
        !Check("GetProperties", object->GetProperties(properties.Put()), properties))
        return std::nullopt;
    return Connection{std::move(object), properties->guidId, TextOrEmpty(properties->pszwName),
                      TextOrEmpty(properties->pszwDeviceName)};
}

std::optional<Connection> SharingSession::IcsFindConnection(const Match& match)
{
    const ComPtr<IEnumVARIANT> items = Enumerate();
    Variant item;
    while (SUCCEEDED(m_Result)) {
        const HRESULT next = items->Next(1, item.Put(), nullptr);
        if (!Check("Next", next) || next != S_OK)
            break;
        if (item.vt != VT_UNKNOWN)
            continue;
        if (auto connection = ReadConnection(item.punkVal); connection && match(*connection))
            return connection;
    }
    return std::nullopt;
}

ComPtr<INetSharingConfiguration> SharingSession::ConfigurationOf(const Connection& connection)
{
    ComPtr<INetSharingConfiguration> configuration;
    Check("get_INetSharingConfigurationForINetConnection",
          m_Manager->get_INetSharingConfigurationForINetConnection(connection.object.Get(), configuration.Put()),
          configuration);
    return configuration;
}

bool SharingSession::IsShared(const Connection& connection)
{
    const auto configuration = ConfigurationOf(connection);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    return configuration && Check("get_SharingEnabled", configuration->get_SharingEnabled(&enabled)) &&
           enabled != VARIANT_FALSE;
}

SharingSession::RoleReading SharingSession::ReadRole(const Connection& connection) const
{
    RoleReading reading;
    ComPtr<INetSharingConfiguration> configuration;
    reading.result =
        m_Manager->get_INetSharingConfigurationForINetConnection(connection.object.Get(), configuration.Put());
    if (SUCCEEDED(reading.result) && !configuration)
        reading.result = E_FAIL;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (SUCCEEDED(reading.result))
        reading.result = configuration->get_SharingEnabled(&enabled);
    if (FAILED(reading.result) || enabled == VARIANT_FALSE)
        return reading;
    reading.shared = true;
    SHARINGCONNECTIONTYPE type = ICSSHARINGTYPE_PUBLIC;
    reading.result = configuration->get_SharingConnectionType(&type);
    if (SUCCEEDED(reading.result))
        reading.role = type == ICSSHARINGTYPE_PRIVATE ? SharingRole::Private : SharingRole::Public;
    return reading;
}

void SharingSession::SetRole(const Connection& connection, SharingRole role)
{
    const auto configuration = ConfigurationOf(connection);
    if (!configuration)
        return;
    if (role == SharingRole::None)
        Check("DisableSharing", configuration->DisableSharing());
    else
        Check("EnableSharing", configuration->EnableSharing(role == SharingRole::Public ? ICSSHARINGTYPE_PUBLIC
                                                                                        : ICSSHARINGTYPE_PRIVATE));
}

HRESULT SetConnectionSharing(const Match& match, SharingRole role)
{
    SharingSession session;
    if (const auto connection = session.IcsFindConnection(match))
        session.SetRole(*connection, role);
    return session.Result();
}

HRESULT IsConnectionShared(const Match& match, bool& shared)
{
    SharingSession session;
    const auto connection = session.IcsFindConnection(match);
    shared = connection && session.IsShared(*connection);
    return session.Result();
}

} // namespace

HRESULT IcsGetSharingState(bool& enabled)
{
    SharingSession session;
    enabled = session.IcsFindConnection([&](const Connection& next) { return session.IsShared(next); }).has_value();
    return session.Result();
}

HRESULT IcsBuildConnectionList(ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record)
{
    InternetMap internet;
    FindNetworkConnectionForAdapter(internet, record);

    SharingSession session;
    list = {session.ConnectionCount(), {}};
    session.IcsFindConnection([&](const Connection& connection) {
        ICS_CONNECTION_ENTRY& entry = list.entries.emplace_back();
        connection.name.copy(entry.Name, std::size(entry.Name) - 1);
        entry.Guid = connection.guid;
        entry.ReachesInternet = internet[GuidToString(connection.guid)];
        // In a session of its own: a connection that cannot be shared at all must not end the list.
        bool shared = false;
        IsConnectionShared(WithGuid(connection.guid), shared);
        entry.SharingEnabled = shared;
        return list.entries.size() == kMaxListedConnections;
    });
    return session.Result();
}

ICS_CONNECTION_REPLY IcsGetConnectionList(ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record)
{
    IcsBuildConnectionList(list, record);
    ICS_CONNECTION_REPLY reply{static_cast<uint32_t>(list.entries.size()), {}};
    std::ranges::copy(list.entries, reply.Entries);
    return reply;
}

namespace {

struct SharedConnection {
    GUID guid;
    SharingRole role;

    bool operator==(const SharedConnection&) const = default;
};

// The sides that the connections hold. Some connections cannot be shared at all: one whose sharing cannot be read
// counts as holding no side, and is left alone.
struct SharingState {
    std::vector<SharedConnection> shared;
    std::vector<GUID> unreadable;

    bool IsUnreadable(const GUID& guid) const { return std::ranges::find(unreadable, guid) != unreadable.end(); }
};

// Every connection that is shared, and how. Only a failed read of a connection that the request switches ends the
// reading with its failure. One that is shared but whose side cannot be read is left out: switching off still ends its
// share, but it cannot be given back.
HRESULT ReadSharing(const Match& switched, SharingState& state)
{
    SharingSession session;
    HRESULT failure = S_OK;
    session.IcsFindConnection([&](const Connection& connection) {
        const auto reading = session.ReadRole(connection);
        if (FAILED(reading.result) && switched(connection)) {
            failure = reading.result;
            return true;
        }
        if (FAILED(reading.result) && reading.shared) {
            TRACE_FAILURE("IcsSetSharing: the side of %s cannot be read (%08x), so it cannot be given back",
                          GuidToString(connection.guid).c_str(), static_cast<unsigned>(reading.result));
        } else if (FAILED(reading.result)) {
            TRACE_INFO("IcsSetSharing: the sharing of %s cannot be read (%08x), so it holds no side",
                       GuidToString(connection.guid).c_str(), static_cast<unsigned>(reading.result));
            state.unreadable.push_back(connection.guid);
        } else if (reading.role != SharingRole::None) {
            state.shared.push_back({connection.guid, reading.role});
        }
        return false;
    });
    return FAILED(failure) ? failure : session.Result();
}

void SetAndTrace(const SharedConnection& connection, SharingRole role)
{
    if (const HRESULT result = SetConnectionSharing(WithGuid(connection.guid), role); FAILED(result))
        TRACE_FAILURE("IcsSetSharing: restoring %s failed with %08x", GuidToString(connection.guid).c_str(),
                      static_cast<unsigned>(result));
}

// Gives each connection back the side that it had. A side is held by one connection at a time, so what differs is
// ended first; that includes a share that the sharing manager ended for another connection's sake.
void RestoreSharing(const Match& switched, const SharingState& before)
{
    SharingState now;
    if (const HRESULT result = ReadSharing(switched, now); FAILED(result)) {
        TRACE_FAILURE("IcsSetSharing: reading the sharing to restore it failed with %08x",
                      static_cast<unsigned>(result));
        return;
    }
    for (const SharedConnection& connection : now.shared) {
        if (std::ranges::find(before.shared, connection) == before.shared.end())
            SetAndTrace(connection, SharingRole::None);
    }
    for (const SharedConnection& connection : before.shared) {
        if (std::ranges::find(now.shared, connection) == now.shared.end())
            SetAndTrace(connection, connection.role);
    }
}

// Listed connections go by GUID, since the listed name may have been cut. One whose sharing could not be read holds
// nothing to end.
HRESULT EndSharing(const ICS_CONNECTION_LIST& list, const SharingState& before)
{
    for (const ICS_CONNECTION_ENTRY& entry : list.entries) {
        if (before.IsUnreadable(entry.Guid))
            continue;
        if (const HRESULT result = SetConnectionSharing(WithGuid(entry.Guid), SharingRole::None); FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT ShareWith(const ICS_CONNECTION_ENTRY& own, bool hasInternet, std::string_view publicName)
{
    if (hasInternet) {
        if (const HRESULT result = IcsSetConnectionSharing(publicName, SharingRole::Public); FAILED(result))
            return result;
    }
    return SetConnectionSharing(WithGuid(own.Guid), SharingRole::Private);
}

} // namespace

HRESULT IcsSetSharing(const ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record, bool enable,
                      std::string_view publicName)
{
    const auto own = std::ranges::find(list.entries, record.guid, &ICS_CONNECTION_ENTRY::Guid);
    if (enable && own == list.entries.end())
        return kNoListedConnection;
    // Without knowing what was shared, a failure could not be undone.
    const Match switched = [own = WithGuid(record.guid), named = Named(publicName)](const Connection& connection) {
        return own(connection) || named(connection);
    };
    SharingState before;
    if (const HRESULT result = ReadSharing(switched, before); FAILED(result))
        return result;
    const HRESULT result =
        enable ? ShareWith(*own, std::ranges::any_of(list.entries, &ICS_CONNECTION_ENTRY::ReachesInternet), publicName)
               : EndSharing(list, before);
    if (FAILED(result))
        RestoreSharing(switched, before);
    return result;
}

HRESULT IcsSetConnectionSharing(std::string_view name, SharingRole role)
{
    return SetConnectionSharing(Named(name), role);
}

HRESULT IcsIsConnectionShared(std::string_view name, bool& shared)
{
    return IsConnectionShared(Named(name), shared);
}

bool IsICSEnabled(std::string_view guidText)
{
    SharingSession session;
    const auto connection = session.IcsFindConnection(
        [&](const Connection& next) { return EqualsIgnoringCase(GuidToString(next.guid), guidText); });
    const bool shared = connection && session.IsShared(*connection);
    if (FAILED(session.Result()))
        TRACE_FAILURE("IsICSEnabled: %s - Failed", session.FailedStep());
    else if (connection)
        TRACE_INFO("IsICSEnabled: return %d", shared);
    return shared;
}

} // namespace tavrix
