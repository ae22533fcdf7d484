// The handlers that check their arguments, find the adapter's record and pass the call on to the dispatcher.

#include "host/handlers.h"

namespace tavrix {
namespace {

constexpr size_t kEtherTypeOffset = 6;

struct PreAssociation {
    HANDLE adapter;
    HANDLE connection;
    CallGate::Pass pass; // Has a removal wait for the completion, which needs the handle.
};

const wchar_t* XmlOf(const DOT11EXT_IHV_CONNECTIVITY_PROFILE* profile)
{
    return profile ? profile->pszXmlFragmentIhvConnectivity : nullptr;
}

const wchar_t* XmlOf(const DOT11EXT_IHV_SECURITY_PROFILE* profile)
{
    return profile ? profile->pszXmlFragmentIhvSecurity : nullptr;
}

// Calls a dispatcher operation with the adapter's record and the arguments.
template <typename Operation, typename... Arguments>
DWORD Forward(const char* handler, const char* notFoundTrace, HANDLE adapter, Operation operation,
              Arguments... arguments)
try {
    if (const auto record = App().Table().FindAdapterByHandle(adapter))
        return (App().Dispatcher().*operation)(*record, arguments...);
    TRACE_FAILURE_TEXT(notFoundTrace);
    return ERROR_INVALID_PARAMETER;
} catch (...) {
    return OnUnknownException(handler);
}

DWORD ContinuePerformPreAssociate(const PreAssociation& step, DWORD* reason)
try {
    if (const auto record = App().Table().FindAdapterByHandle(step.adapter))
        return App().Dispatcher().ContinuePerformPreAssociate(*record, step.connection, reason);
    TRACE_FAILURE("ContinuePerformPreAssociate: failure Null pAdapter");
    return ERROR_INVALID_PARAMETER;
} catch (...) {
    return OnUnknownException("ContinuePerformPreAssociate");
}

void PreAssociationHandler(const PreAssociation& step)
{
    DWORD reason = L2_REASON_CODE_SUCCESS;
    const DWORD result = ContinuePerformPreAssociate(step, &reason);
    reason = ReasonFor(result, reason);
    TRACE_INFO("PreAssociationHandler - Error Code: %d Reason Code: %d\n", static_cast<int>(result),
               static_cast<int>(reason));

    const auto complete = g_Dot11ExtAPIs.Dot11ExtPreAssociateCompletion;
    if (const DWORD error = complete ? complete(step.adapter, step.connection, reason, result) : ERROR_SUCCESS)
        TRACE_FAILURE("PreAssociationHandler- Failed to set the connection status - Error: %d\n",
                      static_cast<int>(error));
}

DWORD RefusePreAssociation(DWORD error)
{
    TRACE_FAILURE("Dot11ExtIhvPerformPreAssociate - Exception\n");
    return error;
}

DWORD ReceiveSecurityPacket(HANDLE adapter, ByteSpan frame)
{
    if (const auto record = App().Table().FindAdapterByHandle(adapter))
        return App().Dispatcher().ReceiveSecurityPacket(*record, frame);
    TraceDebugString("NelwaSvc: ReceiveSecurityPacket() - Failed, Adapter not found\n");
    return ERROR_INVALID_PARAMETER;
}

} // namespace

DWORD WINAPI Dot11ExtIhvPerformPreAssociate(HANDLE adapter, HANDLE connection, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                            DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                            DOT11EXT_IHV_SECURITY_PROFILE* security, DOT11_BSS_LIST* bssList,
                                            DWORD* reason)
try {
    if (!adapter || !params || !bssList || !reason) {
        TRACE_INFO("Dot11ExtIhvPerformPreAssociate - Null Adapter, Params");
        return RefusePreAssociation(ERROR_INVALID_PARAMETER);
    }
    const auto record = App().Table().FindAdapterByHandle(adapter);
    if (!record) {
        TRACE_FAILURE("Dot11ExtIhvPerformPreAssociate() - Failed, Adapter not found");
        return RefusePreAssociation(ERROR_INVALID_PARAMETER);
    }
    // Taken first: once the adapter accepts, the step must be completed, and a removal that has begun would not wait.
    PreAssociation step{adapter, connection, record->handleGate.Enter()};
    if (!step.pass) {
        TRACE_FAILURE("Dot11ExtIhvPerformPreAssociate() - Failed, Adapter is being removed");
        return RefusePreAssociation(ERROR_INVALID_PARAMETER);
    }
    if (const DWORD error = App().Dispatcher().PerformPreAssociate(*record, connection, params, XmlOf(connectivity),
                                                                   XmlOf(security), bssList, reason))
        return RefusePreAssociation(error);

    if (!StartDetachedThread([step] { PreAssociationHandler(step); })) {
        TRACE_FAILURE("Dot11ExtIhvPerformPreAssociate() Failed to create Thread\n");
        return ERROR_OUTOFMEMORY;
    }
    return ERROR_SUCCESS;
} catch (...) {
    TRACE_FAILURE("Dot11ExtIhvPerformPreAssociate - Exception - default\n");
    return ERROR_OUTOFMEMORY;
}

DWORD WINAPI Dot11ExtIHVAdapterReset(HANDLE adapter)
{
    TRACE_INFO("NelwaSvc: Enter Dot11ExtIHVAdapterReset\n");
    const DWORD result = Forward(__func__, "NelwaSvc: Dot11ExtIHVAdapterReset() - Failed, Adapter not found", adapter,
                                 &CTavrixAdapters::AdapterReset);
    TRACE_INFO("NelwaSvc: Exit Dot11ExtIHVAdapterReset\n");
    return result;
}

DWORD WINAPI Dot11ExtIhvPerformPostAssociate(HANDLE adapter, HANDLE securitySession, DOT11_PORT_STATE* portState,
                                             ULONG size, DOT11_ASSOCIATION_COMPLETION_PARAMETERS* parameters)
{
    if (!adapter || !securitySession || !portState || !parameters) {
        TRACE_FAILURE("Dot11ExtIhvPerformPostAssociate - Null Adapter, Params");
        return ERROR_INVALID_PARAMETER;
    }
    return Forward(__func__, "NelwaSvc: Dot11ExtIhvPerformPostAssociate() - Failed, Adapter not found", adapter,
                   &CTavrixAdapters::PerformPostAssociate, securitySession, portState, size, parameters);
}

DWORD WINAPI Dot11ExtIhvStopPostAssociate(HANDLE adapter, DOT11_MAC_ADDRESS* peer, DOT11_ASSOC_STATUS status)
{
    const DWORD result = Forward(__func__, "Dot11ExtIhvStopPostAssociate() - Failed, Adapter not found", adapter,
                                 &CTavrixAdapters::StopPostAssociate, peer, status);
    g_ConnectedSessionId = 0;
    return LOWORD(result);
}

DWORD WINAPI Dot11ExtIhvValidateProfile(HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                        DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                        DOT11EXT_IHV_SECURITY_PROFILE* security, DWORD* reason)
{
    if (!reason)
        return ERROR_INVALID_PARAMETER;
    *reason = L2_REASON_CODE_SUCCESS;
    return Forward(__func__, "Dot11ExtIhvValidateProfile() - Failed, Adapter not found", adapter,
                   &CTavrixAdapters::ValidateProfile, params, XmlOf(connectivity), XmlOf(security), reason);
}

DWORD WINAPI Dot11ExtIhvPerformCapabilityMatch(HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                               DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                               DOT11EXT_IHV_SECURITY_PROFILE* security, DOT11_BSS_LIST* bssList,
                                               DWORD* reason)
{
    if (!reason)
        return ERROR_INVALID_PARAMETER;
    *reason = L2_REASON_CODE_SUCCESS;
    return Forward(__func__, "NelwaSvc: Dot11ExtIhvPerformCapabilityMatch() - Failed, Adapter not found", adapter,
                   &CTavrixAdapters::PerformCapabilityMatch, params, XmlOf(connectivity), XmlOf(security), bssList,
                   reason);
}

DWORD WINAPI Dot11ExtIhvCreateDiscoveryProfiles(HANDLE adapter, BOOL insecure, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                                DOT11_BSS_LIST* bssList, DOT11EXT_IHV_DISCOVERY_PROFILE_LIST* profiles,
                                                DWORD* reason)
{
    if (!profiles || !reason)
        return ERROR_INVALID_PARAMETER;
    return Forward(__func__, "Dot11ExtIhvCreateDiscoveryProfiles() - Failed, Adapter not found", adapter,
                   &CTavrixAdapters::CreateDiscoveryProfiles, insecure != FALSE, params, bssList, profiles, reason);
}

DWORD WINAPI Dot11ExtIhvReceivePacket(HANDLE adapter, DWORD size, void* frame)
try {
    const ByteSpan bytes = SpanOf(frame, size);
    const auto etherType = ReadAt<uint16_t>(bytes, kEtherTypeOffset);
    if (!etherType) {
        TRACE_FAILURE("Dot11ExtIhvReceivePacket: Invalid parameter");
        return ERROR_INVALID_PARAMETER;
    }
    TRACE_INFO("Dot11ExtIhvReceivePacket:Ether Type : %x\n", *etherType);
    return ReceiveSecurityPacket(adapter, bytes);
} catch (...) {
    return OnUnknownException("Dot11ExtIhvReceivePacket");
}

DWORD WINAPI Dot11ExtIhvSendPacketCompletion(HANDLE token)
{
    if (!token) {
        TRACE_FAILURE("Dot11ExtIhvSendPacketCompletion- Invalid param");
        return ERROR_INVALID_PARAMETER;
    }
    SetEvent(token);
    return ERROR_SUCCESS;
}

DWORD WINAPI Dot11ExtIhvIsUIRequestPending(GUID request, BOOL* pending)
{
    if (!pending || !App().Table().IsOpen())
        return ERROR_INVALID_PARAMETER;
    return App().Dispatcher().IsUIRequestPending(request, pending);
}

DWORD WINAPI Dot11ExtIhvProcessUIResponse(GUID request, DWORD size, void* response)
{
    if (!App().Table().IsOpen())
        return ERROR_INVALID_PARAMETER;
    // An empty response is how the user cancels, so it goes on all the same.
    if (size == 0 || !response)
        TRACE_FAILURE("Dot11ExtIhvProcessUIResponse Invalid response buffer - Length %d\n", static_cast<int>(size));
    return App().Dispatcher().ProcessUIResponse(request, SpanOf(response, size));
}

DWORD WINAPI Dot11ExtIHVQueryUIRequest(HANDLE adapter, DOT11EXT_IHV_CONNECTION_PHASE phase,
                                       DOT11EXT_IHV_UI_REQUEST** request)
{
    if (!request)
        return ERROR_INVALID_PARAMETER;
    return Forward(__func__, "Dot11ExtIHVQueryUIRequest() - Failed, Adapter not found", adapter,
                   &CTavrixAdapters::QueryUIRequest, phase, request);
}

DWORD WINAPI Dot11ExtOnexIndicateResult(HANDLE adapter, DOT11_MSONEX_RESULT result, DOT11_MSONEX_RESULT_PARAMS* params)
try {
    TRACE_INFO("Dot11ExtOnexIndicateResult (msOneXResult = %d)\n", static_cast<int>(result));
    const auto record = App().Table().FindAdapterByHandle(adapter);
    return record ? App().Dispatcher().OnexIndicateResult(*record, result, params) : ERROR_INVALID_PARAMETER;
} catch (...) {
    return OnUnknownException("Dot11ExtOnexIndicateResult");
}

DWORD WINAPI Dot11ExtIhvControl(HANDLE adapter, DWORD inputSize, BYTE* input, DWORD outputSize, BYTE* output,
                                DWORD* bytesReturned)
{
    if (!input || !output || !bytesReturned) {
        TRACE_FAILURE("Dot11ExtIhvControl- NULL buffer");
        return ERROR_INVALID_PARAMETER;
    }
    const MutableByteSpan reply = WritableSpanOf(output, outputSize);
    WriteAt(reply, 0, uint8_t{0});
    return Forward(__func__, "Dot11ExtIhvControl() - Failed, Adapter not found", adapter, &CTavrixAdapters::IhvControl,
                   SpanOf(input, inputSize), reply, bytesReturned);
}

} // namespace tavrix
