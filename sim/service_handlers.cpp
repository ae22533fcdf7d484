// The service's calls into the DLL's handlers.

#include "sim/service.h"

#include <wincrypt.h>

#include <algorithm>

namespace sim {
namespace {

template <class T>
T* As(Bytes& bytes)
{
    return reinterpret_cast<T*>(bytes.data());
}

ULONG SizeOf(const Bytes& bytes)
{
    return static_cast<ULONG>(bytes.size());
}

Bytes BssEntry(const Bss& bss)
{
    return Bytes(64)
        .Put(16, bss.bssid)
        .PutU32(24, bss.type)
        .PutU32(28, bss.rssi)
        .PutU16(56, bss.capabilities)
        .PutU32(60, SizeOf(bss.elements))
        .Add(bss.elements);
}

Bytes CompletionParameters(const Association& association)
{
    Bytes parameters(88);
    parameters.Put(4, association.peer)
        .PutU32(52, association.authentication)
        .PutU32(56, association.unicastCipher)
        .PutU32(60, association.multicastCipher);
    const auto append = [&](size_t field, const Bytes& frame) {
        if (!frame.empty())
            parameters.PutU32(field, SizeOf(parameters)).PutU32(field + 4, SizeOf(frame)).Add(frame);
    };
    append(20, association.request);
    append(28, association.response);
    append(36, association.beacon);
    return parameters;
}

// A network as the arguments of the profile handlers.
struct ProfileArguments {
    explicit ProfileArguments(const Network& given) : network(given)
    {
        // The length is passed on as it is, so that it can claim more than the field holds.
        ssids.PutU32(0, 1).PutU32(4, static_cast<uint32_t>(network.ssid.size())).PutText(8, network.ssid.substr(0, 32));
        parameters = {As<DOT11EXT_IHV_SSID_LIST>(ssids), network.type,
                      network.windowsSecurity ? &*network.windowsSecurity : nullptr};
        Fragments& profile = network.profile;
        connectivity = {profile.connectivity ? profile.connectivity->data() : nullptr};
        security = {profile.security ? profile.security->data() : nullptr, profile.useWindowsOneX};
        for (const Bss& bss : network.visible)
            entries.Add(BssEntry(bss));
        visible = {SizeOf(entries), entries.data()};
    }

    Network network;
    Bytes ssids = Bytes(40);
    Bytes entries;
    DOT11EXT_IHV_PROFILE_PARAMS parameters;
    DOT11EXT_IHV_CONNECTIVITY_PROFILE connectivity;
    DOT11EXT_IHV_SECURITY_PROFILE security;
    DOT11_BSS_LIST visible;
};

Bytes Protect(Bytes key)
{
    DATA_BLOB clear = {SizeOf(key), key.data()};
    DATA_BLOB sealed = {};
    if (key.empty() ||
        !CryptProtectData(&clear, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return {};
    Bytes bytes = Bytes::Copy(sealed.pbData, sealed.cbData);
    LocalFree(sealed.pbData);
    return bytes;
}

} // namespace

Bytes Frame(const Bytes& payload, uint16_t etherType, const Mac& peer)
{
    return Bytes(peer).AddU16Be(etherType).Add(payload);
}

Fragments Service::CopyFragments(const DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                 const DOT11EXT_IHV_SECURITY_PROFILE* security)
{
    Fragments fragments;
    if (connectivity && connectivity->pszXmlFragmentIhvConnectivity)
        fragments.connectivity = connectivity->pszXmlFragmentIhvConnectivity;
    if (security && security->pszXmlFragmentIhvSecurity)
        fragments.security = security->pszXmlFragmentIhvSecurity;
    fragments.useWindowsOneX = security && security->bUseMSOnex;
    return fragments;
}

DWORD Service::InitAdapter(Adapter& adapter)
{
    std::wstring description(adapter.description.begin(), adapter.description.end());
    DOT11_ADAPTER arrival = {adapter.guid, description.data(), {0, DOT11_OPERATION_MODE_EXTENSIBLE_STATION}};
    HANDLE handle = adapter.Handle();
    const DWORD result = m_Handlers.Dot11ExtIhvInitAdapter(&arrival, adapter.Handle(), &handle);
    adapter.ihvHandle = handle;
    adapter.present = result == ERROR_SUCCESS;
    return result;
}

void Service::DeinitAdapter(Adapter& adapter)
{
    adapter.present = false;
    m_Handlers.Dot11ExtIhvDeinitAdapter(adapter.ihvHandle);
}

// A step that the DLL refused is owed no completion.
Outcome Service::Conclude(Outcome step)
{
    const std::lock_guard lock(m_Lock);
    if (step.result != ERROR_SUCCESS)
        m_OpenSessions.erase(step.session);
    return step;
}

Outcome Service::PerformPreAssociate(Adapter& adapter, const Network& network)
{
    ProfileArguments given(network);
    Outcome step{.session = OpenSession()};
    step.result =
        m_Handlers.Dot11ExtIhvPerformPreAssociate(adapter.ihvHandle, step.session, &given.parameters,
                                                  &given.connectivity, &given.security, &given.visible, &step.reason);
    return Conclude(step);
}

Outcome Service::PerformPostAssociate(Adapter& adapter, const Association& association)
{
    Outcome step{.session = OpenSession()};
    {
        const std::lock_guard lock(m_Lock);
        m_Connections[&adapter].securitySession = step.session;
    }
    Bytes port =
        Bytes(20).Put(0, association.peer).PutU32(12, association.controlled).PutU32(16, association.authorized);
    Bytes parameters = CompletionParameters(association);
    step.result = m_Handlers.Dot11ExtIhvPerformPostAssociate(adapter.ihvHandle, step.session,
                                                             As<DOT11_PORT_STATE>(port), SizeOf(parameters),
                                                             As<DOT11_ASSOCIATION_COMPLETION_PARAMETERS>(parameters));
    return Conclude(step);
}

DWORD Service::StopPostAssociate(Adapter& adapter, Mac peer, DOT11_ASSOC_STATUS status)
{
    Bytes address = peer;
    return m_Handlers.Dot11ExtIhvStopPostAssociate(adapter.ihvHandle, As<DOT11_MAC_ADDRESS>(address), status);
}

DWORD Service::AdapterReset(Adapter& adapter)
{
    return m_Handlers.Dot11ExtIhvAdapterReset(adapter.ihvHandle);
}

Outcome Service::ValidateProfile(Adapter& adapter, const Network& network)
{
    ProfileArguments given(network);
    Outcome outcome;
    outcome.result = m_Handlers.Dot11ExtIhvValidateProfile(adapter.ihvHandle, &given.parameters, &given.connectivity,
                                                           &given.security, &outcome.reason);
    return outcome;
}

Outcome Service::PerformCapabilityMatch(Adapter& adapter, const Network& network)
{
    ProfileArguments given(network);
    Outcome outcome;
    outcome.result = m_Handlers.Dot11ExtIhvPerformCapabilityMatch(
        adapter.ihvHandle, &given.parameters, &given.connectivity, &given.security, &given.visible, &outcome.reason);
    return outcome;
}

Discovery Service::CreateDiscoveryProfiles(Adapter& adapter, const Network& network, bool insecure)
{
    ProfileArguments given(network);
    DOT11EXT_IHV_DISCOVERY_PROFILE_LIST list = {};
    Discovery discovery;
    discovery.result = m_Handlers.Dot11ExtIhvCreateDiscoveryProfiles(adapter.ihvHandle, insecure, &given.parameters,
                                                                     &given.visible, &list, &discovery.reason);
    if (discovery.result != ERROR_SUCCESS)
        return discovery;

    for (const auto& profile : std::span(list.pIhvDiscoveryProfiles, list.dwCount)) {
        discovery.profiles.push_back(CopyFragments(&profile.IhvConnectivityProfile, &profile.IhvSecurityProfile));
        Free(profile.IhvConnectivityProfile.pszXmlFragmentIhvConnectivity);
        Free(profile.IhvSecurityProfile.pszXmlFragmentIhvSecurity);
    }
    Free(list.pIhvDiscoveryProfiles);
    return discovery;
}

DWORD Service::ProcessSessionChange(ULONG event, DWORD sessionId)
{
    WTSSESSION_NOTIFICATION notification = {sizeof notification, sessionId};
    return m_Handlers.Dot11ExtIhvProcessSessionChange(event, &notification);
}

DWORD Service::ReceiveIndication(Adapter& adapter, DOT11EXT_IHV_INDICATION_TYPE type, const Bytes& data)
{
    return m_Handlers.Dot11ExtIhvReceiveIndication(adapter.ihvHandle, type, SizeOf(data), Bytes(data).data());
}

DWORD Service::ReceivePacket(Adapter& adapter, const Bytes& frame)
{
    return m_Handlers.Dot11ExtIhvReceivePacket(adapter.ihvHandle, SizeOf(frame), Bytes(frame).data());
}

std::optional<bool> Service::IsUIRequestPending(const GUID& request)
{
    BOOL pending = TRUE;
    if (m_Handlers.Dot11ExtIhvIsUIRequestPending(request, &pending) != ERROR_SUCCESS)
        return std::nullopt;
    return pending != FALSE;
}

DWORD Service::ProcessUIResponse(const GUID& request, const Bytes& response)
{
    return m_Handlers.Dot11ExtIhvProcessUIResponse(request, SizeOf(response), Bytes(response).data());
}

UiRequest Service::QueryUIRequest(Adapter& adapter, DOT11EXT_IHV_CONNECTION_PHASE phase)
{
    DOT11EXT_IHV_UI_REQUEST* given = nullptr;
    UiRequest request;
    request.result = m_Handlers.Dot11ExtIhvQueryUIRequest(adapter.ihvHandle, phase, &given);
    if (request.result != ERROR_SUCCESS || !given)
        return request;

    request.sessionId = given->dwSessionId;
    request.id = given->guidUIRequest;
    request.page = given->UIPageClsid;
    request.data = Bytes::Copy(given->pvUIRequest, given->dwByteCount);
    Free(given->pvUIRequest);
    Free(given);
    return request;
}

DWORD Service::OnexIndicateResult(Adapter& adapter, const OneXResult& result)
{
    const bool succeeded = result.result == DOT11_MSONEX_SUCCESS;
    Bytes sendKey = succeeded ? Protect(result.sendKey) : Bytes();
    Bytes receiveKey = succeeded ? Protect(result.receiveKey) : Bytes();
    DOT11_MSONEX_RESULT_PARAMS parameters = {
        0, result.reason, sendKey.data(), SizeOf(sendKey), receiveKey.data(), SizeOf(receiveKey), nullptr};
    return m_Handlers.Dot11ExtIhvOnexIndicateResult(adapter.ihvHandle, result.result, &parameters);
}

ControlReply Service::Control(Adapter& adapter, const Bytes& input, DWORD outputSize)
{
    const Bytes guard(64, kUnwritten);
    ControlReply reply;
    reply.output = Bytes(outputSize, kUnwritten).Add(guard);
    reply.result = m_Handlers.Dot11ExtIhvControl(adapter.ihvHandle, SizeOf(input), Bytes(input).data(), outputSize,
                                                 reply.output.data(), &reply.bytesReturned);
    if (reply.output.From(outputSize) != guard)
        m_Violations.Add("Control wrote past the end of its output");
    reply.output.resize(outputSize);
    return reply;
}

} // namespace sim
