/*
 * Holds the simulated WLAN state and delivers its notifications. m_Lock guards the state and the
 * set failures, and m_CallbackLock is held while callbacks run. Notify works on a snapshot, so a
 * callback can call back into the API without meeting a held m_Lock.
 */
#include "sim/wlan.h"

namespace sim {

Wlan::Wlan()
{
    const std::string ssid = "Hosted";
    // The connection settings are a length, a 32-byte name field and the peer limit, which puts
    // the 8 at 4 + 32 = 36.
    m_State.hostedProperties = {
        {wlan_hosted_network_opcode_connection_settings,
         Bytes().AddU32(static_cast<uint32_t>(ssid.size())).AddText(ssid).PutU32(36, 8)},
        {wlan_hosted_network_opcode_security_settings,
         Bytes::Words({DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP})},
        {wlan_hosted_network_opcode_enable, Bytes::Words({TRUE})},
    };
}

void Wlan::Notify(DWORD source, DWORD code, const GUID& adapter, const Bytes& data)
{
    const std::lock_guard lock(m_CallbackLock);
    for (const auto& [handle, client] : Snapshot().clients) {
        // Each client gets its own copy, so one that writes to the data does not alter it for the
        // next.
        Bytes copy = data;
        WLAN_NOTIFICATION_DATA notification = {source, code, adapter, static_cast<DWORD>(copy.size()), copy.data()};
        if (client.callback && (client.sources & source))
            client.callback(&notification, client.context);
    }
}

void Wlan::WaitForCallbacks()
{
    // Getting the lock means that no other thread is in Notify. It is recursive, so a callback may
    // unregister itself.
    const std::lock_guard lock(m_CallbackLock);
}

Wlan::State Wlan::Snapshot()
{
    const std::lock_guard lock(m_Lock);
    return m_State;
}

void Wlan::Change(const std::function<void(State&)>& change)
{
    const std::lock_guard lock(m_Lock);
    change(m_State);
}

void Wlan::Fail(const std::string& function, DWORD error)
{
    const std::lock_guard lock(m_Lock);
    m_Failures[function] = error;
}

size_t Wlan::CallCount(const std::string& function) const
{
    return calls.Where([&](const std::string& called) { return called == function; }).size();
}

// The body runs under m_Lock, which is not recursive: calling Snapshot or Change from it would
// deadlock. A function without a set failure reads as 0.
DWORD Wlan::Serve(const char* function, const std::function<DWORD(State&)>& body)
{
    const std::lock_guard lock(m_Lock);
    calls.Add(function);
    const DWORD failure = m_Failures[function];
    return failure ? failure : body(m_State);
}

} // namespace sim
