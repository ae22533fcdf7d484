#pragma once

#include "platform/wlan_api_types.h"
#include "sim/bytes.h"
#include "sim/log.h"

#include <functional>
#include <map>

namespace sim {

// What stands behind wlanapi.dll: its clients, their notifications, the radio and the hosted network.
class Wlan {
public:
    struct Client {
        DWORD version = 0;
        DWORD sources = 0;
        WLAN_NOTIFICATION_CALLBACK callback = nullptr;
        void* context = nullptr;
        bool virtualStationNotifications = false;
    };

    struct State {
        std::map<HANDLE, Client> clients;
        uintptr_t handlesOpened = 0;
        // Memory handed out and not yet given to WlanFreeMemory.
        size_t allocations = 0;
        // The software state of each PHY, the same for every interface.
        std::vector<DOT11_RADIO_STATE> radios = {dot11_radio_state_on};

        WLAN_HOSTED_NETWORK_STATE hostedState = wlan_hosted_network_idle;
        uint32_t hostedPeers = 0;
        std::map<WLAN_HOSTED_NETWORK_OPCODE, Bytes> hostedProperties;
        Bytes secondaryKey;
        bool keyIsPassPhrase = true;
        bool keyIsPersistent = true;
    };

    // The hosted network starts out enabled and idle.
    Wlan();
    virtual ~Wlan() = default;

    // Calls each client that registered for the source, on the calling thread.
    void Notify(DWORD source, DWORD code, const GUID& adapter, const Bytes& data = {});

    State Snapshot();
    void Change(const std::function<void(State&)>& change);
    // The function of that name returns this, and does nothing else, until it is given 0.
    void Fail(const std::string& function, DWORD error);
    size_t CallCount(const std::string& function) const;

    // The names of the functions called.
    Log<std::string> calls;

    // For the library: logs a call and, unless it is to fail, runs its body on the state.
    virtual DWORD Serve(const char* function, const std::function<DWORD(State&)>& body);
    // For the library: returns when no callback is running on another thread.
    virtual void WaitForCallbacks();

private:
    std::recursive_mutex m_CallbackLock;
    std::mutex m_Lock;
    State m_State;
    std::map<std::string, DWORD> m_Failures;
};

} // namespace sim
