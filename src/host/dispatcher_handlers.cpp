#include "host/dispatcher.h"

#include "adapters/control_record.h"
#include "base/os_version.h"
#include "base/trace.h"

namespace tavrix {
namespace {

enum Locking { kUnlocked, kLocked };

constexpr char kAborted[] = "aborted due to adapter disable";
constexpr char kUnknownException[] = "Unknown Exception";
constexpr char kInvalidParameters[] = "INVALID PARAMETERS";

DWORD Fail(const char* operation, const char* cause)
{
    if (cause)
        TRACE_FAILURE("NelwaSvc: %s() - %s", operation, cause);
    return ERROR_INVALID_PARAMETER;
}

ProfileSections SectionsOf(const wchar_t* connectivityXml, const wchar_t* securityXml)
{
    ProfileSections sections;
    if (connectivityXml)
        sections.connectivity = connectivityXml;
    if (securityXml)
        sections.security = securityXml;
    return sections;
}

bool IsVirtualStationOf(const ADAPTER_RECORD& candidate, const GUID& physicalAdapter)
{
    const auto query = g_Dot11VirtualStationAPIs.Dot11ExtQueryVirtualStationProperties;
    BOOL isVirtual = FALSE;
    GUID primary{};
    const auto pass = candidate.handleGate.Enter();
    return pass && query && query(candidate.serviceHandle, &isVirtual, &primary, nullptr) == ERROR_SUCCESS &&
           isVirtual && primary == physicalAdapter;
}

} // namespace

// How a call is made, and what is traced when it fails.
struct CTavrixAdapters::Handler {
    const char* name;
    Locking locking;
    const char* onException;
    const char* onMissingAdapter = kInvalidParameters;
};

template <typename Call>
DWORD CTavrixAdapters::Dispatch(const Handler& handler, const ADAPTER_RECORD& record, Call call)
{
    try {
        std::optional<CAutoLock> lock;
        if (handler.locking == kLocked)
            lock.emplace(m_MainLock);
        if (const AdapterPtr adapter = m_Adapters.FindByRecord(record))
            return call(*adapter);
    } catch (...) {
        return Fail(handler.name, handler.onException);
    }
    return Fail(handler.name, handler.onMissingAdapter);
}

DWORD CTavrixAdapters::PerformPreAssociate(const ADAPTER_RECORD& record, HANDLE connection,
                                           const DOT11EXT_IHV_PROFILE_PARAMS* params, const wchar_t* connectivityXml,
                                           const wchar_t* securityXml, const DOT11_BSS_LIST*, DWORD* reason)
{
    if (!params || !reason)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kLocked, kAborted}, record, [&](CBasicAdapter& adapter) {
        const DWORD result =
            adapter.PerformPreAssociate(connection, *params, SectionsOf(connectivityXml, securityXml), *reason);
        if (result == ERROR_SUCCESS)
            m_PreAssociatedBy = &adapter;
        return result;
    });
}

DWORD CTavrixAdapters::ContinuePerformPreAssociate(const ADAPTER_RECORD& record, HANDLE connection, DWORD* reason)
{
    if (!reason)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kLocked, kAborted}, record,
                    [&](CBasicAdapter& adapter) { return adapter.FinishPreAssociation(connection, *reason); });
}

DWORD CTavrixAdapters::PerformPostAssociate(const ADAPTER_RECORD& record, HANDLE securitySession,
                                            const DOT11_PORT_STATE* portState, ULONG size,
                                            const DOT11_ASSOCIATION_COMPLETION_PARAMETERS* parameters)
{
    if (!portState)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kLocked, kAborted}, record, [&](CBasicAdapter& adapter) {
        return adapter.PerformPostAssociate(securitySession, *portState, SpanOf(parameters, size));
    });
}

DWORD CTavrixAdapters::StopPostAssociate(const ADAPTER_RECORD& record, DOT11_MAC_ADDRESS* peer,
                                         DOT11_ASSOC_STATUS status)
{
    return Dispatch({__func__, kLocked, kAborted}, record, [&](CBasicAdapter& adapter) {
        return adapter.StopPostAssociate(ReadPadded<MacAddress>(SpanOf(peer, sizeof(*peer))), status);
    });
}

DWORD CTavrixAdapters::OnexIndicateResult(const ADAPTER_RECORD& record, DOT11_MSONEX_RESULT result,
                                          const DOT11_MSONEX_RESULT_PARAMS* params)
{
    return Dispatch({__func__, kUnlocked, nullptr, nullptr}, record,
                    [&](CBasicAdapter& adapter) { return adapter.OnexIndicateResult(result, params); });
}

DWORD CTavrixAdapters::AdapterReset(const ADAPTER_RECORD& record)
{
    return Dispatch({__func__, kUnlocked, kUnknownException}, record,
                    [](CBasicAdapter& adapter) { return adapter.AdapterReset(); });
}

DWORD CTavrixAdapters::ValidateProfile(const ADAPTER_RECORD& record, const DOT11EXT_IHV_PROFILE_PARAMS*,
                                       const wchar_t* connectivityXml, const wchar_t* securityXml, DWORD* reason)
{
    if (!reason)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kUnlocked, kUnknownException}, record, [&](CBasicAdapter& adapter) {
        return adapter.ValidateProfile(SectionsOf(connectivityXml, securityXml), *reason);
    });
}

DWORD CTavrixAdapters::PerformCapabilityMatch(const ADAPTER_RECORD& record, const DOT11EXT_IHV_PROFILE_PARAMS* params,
                                              const wchar_t* connectivityXml, const wchar_t* securityXml,
                                              const DOT11_BSS_LIST* bssList, DWORD* reason)
{
    if (!reason)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kUnlocked, kUnknownException}, record, [&](CBasicAdapter& adapter) {
        return adapter.PerformCapabilityMatch(params, SectionsOf(connectivityXml, securityXml), bssList, *reason);
    });
}

DWORD CTavrixAdapters::CreateDiscoveryProfiles(const ADAPTER_RECORD& record, bool insecure,
                                               const DOT11EXT_IHV_PROFILE_PARAMS* params, const DOT11_BSS_LIST* bssList,
                                               DOT11EXT_IHV_DISCOVERY_PROFILE_LIST* profiles, DWORD* reason)
{
    if (!profiles || !reason)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kUnlocked, kAborted}, record, [&](CBasicAdapter& adapter) {
        return adapter.CreateDiscoveryProfiles(insecure, params, bssList, *profiles, *reason);
    });
}

DWORD CTavrixAdapters::ReceiveSecurityPacket(const ADAPTER_RECORD& record, ByteSpan frame)
{
    return Dispatch({__func__, kUnlocked, kAborted}, record,
                    [&](CBasicAdapter& adapter) { return adapter.ReceiveSecurityPacket(frame); });
}

DWORD CTavrixAdapters::SendDot1xSecurityPacket(const ADAPTER_RECORD& record, ByteSpan frame)
{
    return Dispatch({__func__, kUnlocked, kUnknownException}, record,
                    [&](CBasicAdapter& adapter) { return adapter.SendDot1xSecurityPacket(frame); });
}

DWORD CTavrixAdapters::QueryUIRequest(const ADAPTER_RECORD& record, DOT11EXT_IHV_CONNECTION_PHASE,
                                      DOT11EXT_IHV_UI_REQUEST** request)
{
    if (!request)
        return Fail(__func__, kInvalidParameters);
    return Dispatch({__func__, kUnlocked, kUnknownException}, record,
                    [&](CBasicAdapter& adapter) { return adapter.QueryUIRequest(*request); });
}

DWORD CTavrixAdapters::IhvControl(const ADAPTER_RECORD& record, ByteSpan input, MutableByteSpan output,
                                  DWORD* bytesReturned)
try {
    const auto request = ReadControlRequest(input);
    if (!request || !bytesReturned)
        return ERROR_INVALID_PARAMETER;
    *bytesReturned = kControlHeaderSize;
    if (output.size() < kControlHeaderSize)
        return ERROR_MORE_DATA;
    WriteControlSuccess(output, {});

    if (request->code != ControlCode::GetVirtualStation) {
        return Dispatch({__func__, kUnlocked, nullptr}, record,
                        [&](CBasicAdapter& adapter) { return adapter.IhvControl(input, output, *bytesReturned); });
    }
    if (IsWindows7OrLater() && output.size() >= kControlHeaderSize + sizeof(GUID)) {
        if (const auto station = FindVirtualStationOf(record))
            *bytesReturned = WriteControlSuccess(output, AsBytes(*station));
    }
    return ERROR_SUCCESS;
} catch (...) {
    return ERROR_INVALID_PARAMETER;
}

std::optional<GUID> CTavrixAdapters::FindVirtualStationOf(const ADAPTER_RECORD& record) const
{
    for (const AdapterPtr& adapter : m_Adapters.All()) {
        const ADAPTER_RECORD& other = adapter->GetAdapterRecord();
        if (other.guid != record.guid && IsVirtualStationOf(other, record.guid))
            return other.guid;
    }
    return std::nullopt;
}

DWORD CTavrixAdapters::IsUIRequestPending(const GUID& request, BOOL* pending)
try {
    if (!pending)
        return ERROR_INVALID_PARAMETER;
    *pending = FALSE;
    *pending = std::ranges::any_of(m_Adapters.All(),
                                   [&](const AdapterPtr& adapter) { return adapter->IsUIRequestPending(request); });
    return ERROR_SUCCESS;
} catch (...) {
    return Fail(__func__, kUnknownException);
}

DWORD CTavrixAdapters::ProcessUIResponse(const GUID& request, ByteSpan response)
try {
    DWORD result = ERROR_SUCCESS;
    for (const AdapterPtr& adapter : m_Adapters.All()) {
        result = adapter->ProcessUIResponse(request, response);
        if (result != ERROR_NOT_FOUND)
            break;
    }
    return result;
} catch (...) {
    return Fail(__func__, kUnknownException);
}

DWORD CTavrixAdapters::ProcessSessionChange()
try {
    DWORD result = ERROR_SUCCESS;
    for (const AdapterPtr& adapter : m_Adapters.All())
        result = adapter->CompletePostAssociation(ERROR_GEN_FAILURE, L2_REASON_CODE_UNKNOWN);
    return result;
} catch (...) {
    return ERROR_INVALID_PARAMETER;
}

} // namespace tavrix
