#pragma once

// The functions behind the handler table. The service calls them on any of its threads, several at a time.

#include <atomic>

#include "base/trace.h"
#include "host/application.h"
#include "platform/framework.h"

// The traces of all the service's entry points carry one source name.
#undef TRACE_FILE
#define TRACE_FILE "MSMIHVInterface"

namespace tavrix {

// The session of the user whose connection is up. Nothing records one yet, so a logoff ends no connection; a stop of
// post-association forgets it.
inline std::atomic<DWORD> g_ConnectedSessionId = 0;

void WINAPI Dot11ExtDeInitService();
DWORD WINAPI Dot11ExtIhvProcessSessionChange(ULONG event, WTSSESSION_NOTIFICATION* notification);

DWORD WINAPI Dot11ExtInitAdapter(DOT11_ADAPTER* adapter, HANDLE serviceHandle, HANDLE* ihvHandle);
void WINAPI Dot11ExtDeInitAdapter(HANDLE adapter);
DWORD WINAPI Dot11ExtIhvReceiveIndication(HANDLE adapter, DOT11EXT_IHV_INDICATION_TYPE type, ULONG size, void* data);

DWORD WINAPI Dot11ExtIhvPerformPreAssociate(HANDLE adapter, HANDLE connection, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                            DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                            DOT11EXT_IHV_SECURITY_PROFILE* security, DOT11_BSS_LIST* bssList,
                                            DWORD* reason);
DWORD WINAPI Dot11ExtIHVAdapterReset(HANDLE adapter);
DWORD WINAPI Dot11ExtIhvPerformPostAssociate(HANDLE adapter, HANDLE securitySession, DOT11_PORT_STATE* portState,
                                             ULONG size, DOT11_ASSOCIATION_COMPLETION_PARAMETERS* parameters);
DWORD WINAPI Dot11ExtIhvStopPostAssociate(HANDLE adapter, DOT11_MAC_ADDRESS* peer, DOT11_ASSOC_STATUS status);
DWORD WINAPI Dot11ExtIhvValidateProfile(HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                        DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                        DOT11EXT_IHV_SECURITY_PROFILE* security, DWORD* reason);
DWORD WINAPI Dot11ExtIhvPerformCapabilityMatch(HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                               DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                                               DOT11EXT_IHV_SECURITY_PROFILE* security, DOT11_BSS_LIST* bssList,
                                               DWORD* reason);
DWORD WINAPI Dot11ExtIhvCreateDiscoveryProfiles(HANDLE adapter, BOOL insecure, DOT11EXT_IHV_PROFILE_PARAMS* params,
                                                DOT11_BSS_LIST* bssList, DOT11EXT_IHV_DISCOVERY_PROFILE_LIST* profiles,
                                                DWORD* reason);
DWORD WINAPI Dot11ExtIhvReceivePacket(HANDLE adapter, DWORD size, void* frame);
DWORD WINAPI Dot11ExtIhvSendPacketCompletion(HANDLE token);
DWORD WINAPI Dot11ExtIhvIsUIRequestPending(GUID request, BOOL* pending);
DWORD WINAPI Dot11ExtIhvProcessUIResponse(GUID request, DWORD size, void* response);
DWORD WINAPI Dot11ExtIHVQueryUIRequest(HANDLE adapter, DOT11EXT_IHV_CONNECTION_PHASE phase,
                                       DOT11EXT_IHV_UI_REQUEST** request);
DWORD WINAPI Dot11ExtOnexIndicateResult(HANDLE adapter, DOT11_MSONEX_RESULT result, DOT11_MSONEX_RESULT_PARAMS* params);
DWORD WINAPI Dot11ExtIhvControl(HANDLE adapter, DWORD inputSize, BYTE* input, DWORD outputSize, BYTE* output,
                                DWORD* bytesReturned);

// The answer of a handler that caught an exception: none may reach the service.
inline DWORD OnUnknownException(const char* handler)
{
    TRACE_FAILURE("%s() - Unknown Exception", handler);
    return ERROR_INVALID_PARAMETER;
}

} // namespace tavrix
