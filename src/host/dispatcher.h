#pragma once

#include "base/win32.h"

#include <memory>

#include "base/lock.h"
#include "platform/acm_handler.h"
#include "platform/adapter_event.h"
#include "platform/adapter_record.h"
#include "platform/client_request.h"
#include "platform/framework.h"

namespace tavrix {

// Owns the adapter objects; every call into one passes through here, and no exception comes back out.
class CTavrixAdapters {
public:
    explicit CTavrixAdapters(const CAcmHandler& wlan);
    CTavrixAdapters(const CTavrixAdapters&) = delete;
    CTavrixAdapters& operator=(const CTavrixAdapters&) = delete;
    ~CTavrixAdapters();

    // An adapter that is not supported gets no object.
    void AddAdapter(const ADAPTER_RECORD& record);
    void RemoveAdapter(const ADAPTER_RECORD& record);
    void RemoveAllAdapters();

    // An address that starts with four zero bytes names no adapter: the event goes to all of them.
    void SignalAdapterEvent(const MacAddress& mac, const AdapterEvent& event);
    // The form that fits a window message: the address, first byte topmost, and then the code.
    void SignalAdapterEvent(uint32_t macHigh, uint32_t macLowAndCode);
    void HandleTheEvent(const GUID& interfaceGuid, const AdapterEvent& event);

    // The service's handlers. Each answers ERROR_INVALID_PARAMETER when the record has no object.
    DWORD PerformPreAssociate(const ADAPTER_RECORD& record, HANDLE connection,
                              const DOT11EXT_IHV_PROFILE_PARAMS* params, const wchar_t* connectivityXml,
                              const wchar_t* securityXml, const DOT11_BSS_LIST* bssList, DWORD* reason);
    DWORD ContinuePerformPreAssociate(const ADAPTER_RECORD& record, DWORD* reason);
    DWORD PerformPostAssociate(const ADAPTER_RECORD& record, HANDLE securitySession, const DOT11_PORT_STATE* portState,
                               ULONG size, const DOT11_ASSOCIATION_COMPLETION_PARAMETERS* parameters);
    DWORD StopPostAssociate(const ADAPTER_RECORD& record, DOT11_MAC_ADDRESS* peer, DOT11_ASSOC_STATUS status);
    DWORD OnexIndicateResult(const ADAPTER_RECORD& record, DOT11_MSONEX_RESULT result,
                             const DOT11_MSONEX_RESULT_PARAMS* params);
    DWORD AdapterReset(const ADAPTER_RECORD& record);
    DWORD ValidateProfile(const ADAPTER_RECORD& record, const DOT11EXT_IHV_PROFILE_PARAMS* params,
                          const wchar_t* connectivityXml, const wchar_t* securityXml, DWORD* reason);
    DWORD PerformCapabilityMatch(const ADAPTER_RECORD& record, const DOT11EXT_IHV_PROFILE_PARAMS* params,
                                 const wchar_t* connectivityXml, const wchar_t* securityXml,
                                 const DOT11_BSS_LIST* bssList, DWORD* reason);
    DWORD CreateDiscoveryProfiles(const ADAPTER_RECORD& record, bool insecure,
                                  const DOT11EXT_IHV_PROFILE_PARAMS* params, const DOT11_BSS_LIST* bssList,
                                  DOT11EXT_IHV_DISCOVERY_PROFILE_LIST* profiles, DWORD* reason);
    DWORD ReceiveSecurityPacket(const ADAPTER_RECORD& record, ByteSpan frame);
    DWORD SendDot1xSecurityPacket(const ADAPTER_RECORD& record, ByteSpan frame);
    DWORD QueryUIRequest(const ADAPTER_RECORD& record, DOT11EXT_IHV_CONNECTION_PHASE phase,
                         DOT11EXT_IHV_UI_REQUEST** request);
    DWORD IhvControl(const ADAPTER_RECORD& record, ByteSpan input, MutableByteSpan output, DWORD* bytesReturned);

    // These ask every adapter in turn.
    DWORD IsUIRequestPending(const GUID& request, BOOL* pending);
    DWORD ProcessUIResponse(const GUID& request, ByteSpan response);
    DWORD ProcessSessionChange();
};

} // namespace tavrix
