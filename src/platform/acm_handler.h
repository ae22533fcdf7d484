#pragma once

#include "base/win32.h"

#include <functional>
#include <string>

#include "base/library.h"
#include "base/lock.h"
#include "platform/adapter_event.h"
#include "platform/wlan_api_types.h"

namespace tavrix {

// The module's client of the WLAN API: it turns notifications into adapter events and pulses of named events. Without
// the library, or one of its functions, the operations that need it fail softly.
class CAcmHandler {
public:
    // Called on the WLAN API's own thread.
    using EventSink = std::function<void(const GUID& interfaceGuid, EventCode code)>;

    explicit CAcmHandler(EventSink sink) : m_Sink(std::move(sink)) {}
    CAcmHandler(const CAcmHandler&) = delete;
    CAcmHandler& operator=(const CAcmHandler&) = delete;
    ~CAcmHandler() { CloseMsAcmHandle(); }

    bool OpenMsAcmHandle();
    void CloseMsAcmHandle();
    HANDLE ClientHandle() const { return m_Client; }

    void RegisterNotifications();
    // Notifications go to the handler that is the context.
    HRESULT RegisterNotifications(DWORD sources, CAcmHandler* context);
    // Waits for a notification under way, so the caller must hold no lock that the sink takes.
    void UnregisterNotifications();

    // The profile of the last connection start, on whichever interface.
    std::wstring ConnectionProfileName() const;

    static void PulseGlobalEvent(const std::string& name);
    // The adapter event that a notification stands for, and nothing more: no event is pulsed and nothing is kept.
    static EventCode EventCodeOf(const WLAN_NOTIFICATION_DATA& notification);

    DWORD SetSoftwareRadioState(const GUID& interfaceGuid, bool on);
    // The length is the buffer's on the way in and the key's on the way out. A binary key comes as hexadecimal text.
    DWORD QueryHostedNetworkSecondaryKey(uint8_t* buffer, DWORD* length);

private:
    struct WlanApi {
        explicit WlanApi(const Library& library);

        decltype(WlanOpenHandle)* m_pfWlanOpenHandle = nullptr;
        decltype(WlanCloseHandle)* m_pfWlanCloseHandle = nullptr;
        decltype(WlanRegisterNotification)* m_pfWlanRegisterNotification = nullptr;
        decltype(WlanQueryInterface)* m_pfWlanQueryInterface = nullptr;
        decltype(WlanSetInterface)* m_pfWlanSetInterface = nullptr;
        decltype(WlanFreeMemory)* m_pfWlanFreeMemory = nullptr;
        decltype(WlanHostedNetworkQuerySecondaryKey)* m_pfWlanHostedNetworkQuerySecondaryKey = nullptr;
        decltype(WlanRegisterVirtualStationNotification)* m_pfWlanRegisterVirtualStationNotification = nullptr;
    };

    static void WINAPI OnWlanNotification(WLAN_NOTIFICATION_DATA* notification, void* context);
    EventCode Convert(const WLAN_NOTIFICATION_DATA& notification);
    EventCode ConvertAcmNotification(DWORD code, ByteSpan data);
    static EventCode ConvertHNWKNotification(DWORD code, ByteSpan data);

    HRESULT Register(DWORD sources, CAcmHandler* context, bool virtualStations);
    void FreeMemory(void* memory);

    const EventSink m_Sink;
    LateBound<WlanApi> m_Api{"wlanapi.dll"};
    HANDLE m_Client = nullptr;

    mutable CQ17CriticalSection m_ProfileNameLock;
    std::wstring m_ConnectionProfileName;
};

} // namespace tavrix
