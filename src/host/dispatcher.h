#pragma once

#include "base/win32.h"

#include <atomic>
#include <functional>
#include <optional>

#include "adapters/adapter_host.h"
#include "adapters/voice/qos_info_queue.h"
#include "adapters/voice/vow_sections.h"
#include "base/lock.h"
#include "host/adapter_list.h"
#include "host/status_events.h"
#include "platform/acm_handler.h"
#include "platform/adapter_event.h"
#include "platform/adapter_record.h"
#include "platform/client_request.h"
#include "platform/framework.h"

namespace tavrix {

// The object of any type's class, not yet registered.
AdapterPtr CreateAdapterOfType(AdapterType type, AdapterHost& host, const ADAPTER_RECORD& record);

// Owns the adapter objects; every call into one passes through here, and no exception comes back out. Client requests,
// events and the steps of association run under the main lock, which comes before the list lock.
class CTavrixAdapters final : public AdapterHost {
public:
    using AdapterFactory = std::function<AdapterPtr(AdapterType, AdapterHost&, const ADAPTER_RECORD&)>;

    explicit CTavrixAdapters(const CAcmHandler& wlan, AdapterFactory factory = CreateAdapterOfType);
    CTavrixAdapters(const CTavrixAdapters&) = delete;
    CTavrixAdapters& operator=(const CTavrixAdapters&) = delete;
    ~CTavrixAdapters();

    // Arrival and removal (dispatcher.cpp). An adapter that is not supported, or whose handle has an object, gets no
    // object. Removal waits for the plug-ins, so its caller must not hold the main lock.
    void AddAdapter(const ADAPTER_RECORD& record);
    void RemoveAdapter(const ADAPTER_RECORD& record);
    void RemoveAdapter(const CBasicAdapter& adapter);
    void RemoveAllAdapters();
    // Unsupported for an address that names no adapter.
    AdapterType GetAdapterType(const MacAddress& mac) const { return m_Adapters.TypeOf(mac); }
    // Of both kinds.
    size_t AdapterCount() const { return m_Adapters.Count(); }
    // From the first removal on, for good.
    bool HasAdapterBeenRemoved() const { return m_AdapterRemoved; }

    // Events (dispatcher_events.cpp). An address that starts with four zero bytes names no adapter: the event goes to
    // all of them.
    void SignalAdapterEvent(const MacAddress& mac, const AdapterEvent& event);
    // One adapter's own event. It is dropped when the adapter has no address, lest all the others get it.
    void SignalAdapterEvent(const ADAPTER_RECORD& record, const AdapterEvent& event);
    // The form that fits a window message: the address, first byte topmost, and then the code.
    void SignalAdapterEvent(uint32_t macHigh, uint32_t macLowAndCode);
    void HandleTheEvent(const GUID& interfaceGuid, const AdapterEvent& event);
    // Tells the provider of an event's 802.1X progress, whatever came before it; other events tell it nothing.
    static void SendDot1xEvent(const MacAddress& mac, EventCode code);
    // Hands a received key frame to the plug-ins of the adapter with that address.
    HRESULT HandleThePacket(const MacAddress& mac, ByteSpan frame);

    // Client requests (dispatcher_requests.cpp)
    Reply FulfillTheRequest(const ADAPTER_RECORD& record, const Request& request);
    Reply FulfillTheSystemRequest(const Request& request, const ADAPTER_RECORD* record);
    // As many whole records as a reply holds.
    Reply GetAdapterList(bool pan);

    // The service's handlers (dispatcher_handlers.cpp). Each answers ERROR_INVALID_PARAMETER when the record has no
    // object.
    DWORD PerformPreAssociate(const ADAPTER_RECORD& record, HANDLE connection,
                              const DOT11EXT_IHV_PROFILE_PARAMS* params, const wchar_t* connectivityXml,
                              const wchar_t* securityXml, const DOT11_BSS_LIST* bssList, DWORD* reason);
    DWORD ContinuePerformPreAssociate(const ADAPTER_RECORD& record, HANDLE connection, DWORD* reason);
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

    // What the adapters may ask
    CQ17CriticalSection& MainLock() override { return m_MainLock; }
    void SignalAllAdapters(EventCode code) override { SignalAdapterEvent(MacAddress{}, AdapterEvent{code}); }
    std::optional<bool> CheckAdaptersIp(std::string_view address) override;
    std::string ConnectionProfileName() override;
    uint32_t CoexSystemMode() const override { return m_CoexSystemMode; }
    void RememberCoexSystemMode(uint32_t mode) override { m_CoexSystemMode = mode; }
    CQOSInfoQueue& TrafficStreams() override { return m_TrafficStreams; }
    VowSections& VoiceSections() override { return m_VoiceSections; }
    OrphanedSends& UnfinishedSends() override { return m_UnfinishedSends; }

private:
    struct Handler;
    struct Audience;

    template <typename Call>
    DWORD Dispatch(const Handler& handler, const ADAPTER_RECORD& record, Call call);
    std::optional<GUID> FindVirtualStationOf(const ADAPTER_RECORD& record) const;

    Audience DeliverToAdapter(const MacAddress& mac, const AdapterEvent& event);
    void DeliverToAllAdapters(const AdapterEvent& event);
    void SendDot1xProviderEvent(const MacAddress& mac, EventCode code);

    // What an adapter leaves set must not outlive it: the next adapter would inherit it.
    void ForgetFlagsOf(const CBasicAdapter* adapter);

    Reply ServeRequest(CBasicAdapter& adapter, const Request& request);
    Reply SetCoexSystemMode(uint32_t mode);

    const CAcmHandler& m_AcmHandler;
    const AdapterFactory m_Factory;
    const StatusEvents m_StatusEvents;
    CQ17CriticalSection m_MainLock;
    CQOSInfoQueue m_TrafficStreams;
    VowSections m_VoiceSections;
    OrphanedSends m_UnfinishedSends;
    CAdapterList m_Adapters;
    std::atomic<bool> m_AdapterRemoved = false;

    // Under the main lock. The two flags name the adapter that set them, and are cleared when it leaves the list, so
    // they only ever name a listed adapter; the names are compared, never followed.
    uint32_t m_CoexSystemMode = 0;
    // From a request to scan to the next reading of the results by any adapter.
    const CBasicAdapter* m_ScanRequestedBy = nullptr;
    // From an accepted pre-association to the next failure or link-down of any adapter.
    const CBasicAdapter* m_PreAssociatedBy = nullptr;
};

} // namespace tavrix
