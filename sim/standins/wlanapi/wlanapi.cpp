// The WLAN API, as far as the DLL calls it.

#include "sim/standin.h"
#include "sim/wlan.h"

#include <cstdlib>
#include <cstring>
#include <utility>

using namespace sim;
using State = Wlan::State;

namespace {

// Hands the call to the Wlan object, which logs it and runs the body with the state locked.
// Exports pass their own __func__, since inside a lambda that name would no longer be theirs. With
// no Wlan to reach, the answer is ERROR_SERVICE_NOT_ACTIVE.
DWORD Serve(const char* function, const std::function<DWORD(State&)>& body)
{
    Wlan* const wlan = Reach<Wlan>();
    return wlan ? wlan->Serve(function, body) : ERROR_SERVICE_NOT_ACTIVE;
}

// The handle is checked inside the body, so a call with a bad handle is still logged, and an error
// set through Wlan::Fail wins over ERROR_INVALID_HANDLE. Bodies run from here can index
// state.clients[client] without creating an entry.
DWORD Serve(const char* function, HANDLE client, const std::function<DWORD(State&)>& body)
{
    return Serve(function, [&](State& state) -> DWORD {
        return state.clients.contains(client) ? body(state) : ERROR_INVALID_HANDLE;
    });
}

// Like Windows, a call that takes a callback away returns only when that callback is no longer running.
DWORD ChangeClient(const char* function, HANDLE client, const std::function<void(State&)>& change)
{
    bool hadCallback = false;
    const DWORD result = Serve(function, client, [&](State& state) {
        hadCallback = state.clients[client].sources != 0;
        change(state);
        return ERROR_SUCCESS;
    });
    // Waits after Serve has released the state lock. Waiting inside the body would deadlock with a
    // running callback that calls the API and needs that lock. A client whose sources were 0 had
    // nothing to wait for.
    if (hadCallback)
        Reach<Wlan>()->WaitForCallbacks();
    return result;
}

// Copies the answer into a heap block that the caller returns through WlanFreeMemory. An empty
// answer gives a null pointer, size 0 and success. The count is of blocks, not bytes: four DWORDs
// write 16 to size and add 1 to allocations.
template <class Element, class Result>
DWORD HandOut(State& state, const std::vector<Element>& answer, DWORD* size, Result** result)
{
    const size_t byteCount = answer.size() * sizeof(Element);
    if (size)
        *size = static_cast<DWORD>(byteCount);
    *result = byteCount ? static_cast<Result*>(std::memcpy(std::malloc(byteCount), answer.data(), byteCount)) : nullptr;
    state.allocations += byteCount != 0;
    return ERROR_SUCCESS;
}

// Sets the state whatever it was before, so stopping an idle network succeeds as well.
DWORD MoveHostedNetwork(const char* function, HANDLE client, WLAN_HOSTED_NETWORK_STATE to)
{
    return Serve(function, client, [&](State& state) {
        state.hostedState = to;
        return ERROR_SUCCESS;
    });
}

} // namespace

SIM_EXPORT DWORD WINAPI WlanOpenHandle(DWORD version, void*, DWORD* negotiated, HANDLE* client)
{
    return Serve(__func__, [&](State& state) {
        *negotiated = version;
        *client = reinterpret_cast<HANDLE>(++state.handlesOpened);
        // Handles are numbered from 1, so the first is not null, and a closed one is not given out
        // again: using it later yields ERROR_INVALID_HANDLE.
        state.clients[*client].version = version;
        return ERROR_SUCCESS;
    });
}

SIM_EXPORT DWORD WINAPI WlanCloseHandle(HANDLE client, void*)
{
    return ChangeClient(__func__, client, [&](State& state) { state.clients.erase(client); });
}

SIM_EXPORT void WINAPI WlanFreeMemory(void* memory)
{
    // Adjusts the count alone. The block itself is freed outside, so it goes back even when this
    // call is set to fail; the count then stays as it was.
    Serve(__func__, [&](State& state) {
        state.allocations -= memory != nullptr;
        return ERROR_SUCCESS;
    });
    std::free(memory);
}

SIM_EXPORT DWORD WINAPI WlanRegisterNotification(HANDLE handle, DWORD sources, BOOL,
                                                 WLAN_NOTIFICATION_CALLBACK callback, void* context, void*,
                                                 DWORD* previous)
{
    return ChangeClient(__func__, handle, [&](State& state) {
        Wlan::Client& client = state.clients[handle];
        // Must come before the assignment below, which overwrites the old mask. New sources of 0
        // end the registration, because Notify then finds no matching bit.
        if (previous)
            *previous = client.sources;
        client.sources = sources;
        client.callback = callback;
        client.context = context;
    });
}

SIM_EXPORT DWORD WINAPI WlanRegisterVirtualStationNotification(HANDLE client, BOOL enable, void*)
{
    return Serve(__func__, client, [&](State& state) {
        state.clients[client].virtualStationNotifications = enable;
        return ERROR_SUCCESS;
    });
}

SIM_EXPORT DWORD WINAPI WlanQueryInterface(HANDLE client, const GUID*, WLAN_INTF_OPCODE opcode, void*, DWORD* size,
                                           void** data, WLAN_OPCODE_VALUE_TYPE*)
{
    return Serve(__func__, client, [&](State& state) -> DWORD {
        if (opcode != wlan_intf_opcode_radio_state)
            return ERROR_NOT_SUPPORTED;
        // Lays out the count, then three words per PHY: index, software state, hardware state. One
        // radio gives four words, beginning 1, 0. The resize below pads with zeros to the full
        // fixed-size structure, which a caller may read whole.
        std::vector<DWORD> answer = {static_cast<DWORD>(state.radios.size())};
        for (DWORD phy = 0; phy < state.radios.size(); ++phy)
            answer.insert(answer.end(), {phy, state.radios[phy], dot11_radio_state_on});
        answer.resize(sizeof(WLAN_RADIO_STATE) / sizeof(DWORD));
        return HandOut(state, answer, size, data);
    });
}

SIM_EXPORT DWORD WINAPI WlanSetInterface(HANDLE client, const GUID*, WLAN_INTF_OPCODE opcode, DWORD size,
                                         void* const data, void*)
{
    return Serve(__func__, client, [&](State& state) -> DWORD {
        const auto* words = static_cast<const DWORD*>(data);
        // The size test stands before words[0], so a short buffer is not read. With one radio,
        // index 0 is the sole one accepted. The third word, the hardware state, is ignored.
        if (opcode != wlan_intf_opcode_radio_state || size != 3 * sizeof(DWORD) || words[0] >= state.radios.size())
            return ERROR_INVALID_PARAMETER;
        state.radios[words[0]] = static_cast<DOT11_RADIO_STATE>(words[1]);
        return ERROR_SUCCESS;
    });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkForceStart(HANDLE client, DWORD*, void*)
{
    return MoveHostedNetwork(__func__, client, wlan_hosted_network_active);
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkForceStop(HANDLE client, DWORD*, void*)
{
    return MoveHostedNetwork(__func__, client, wlan_hosted_network_idle);
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkInitSettings(HANDLE client, DWORD*, void*)
{
    return Serve(__func__, client, [](State&) { return ERROR_SUCCESS; });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkQueryProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD* size,
                                                       void** data, WLAN_OPCODE_VALUE_TYPE* valueType, void*)
{
    return Serve(__func__, client, [&](State& state) -> DWORD {
        // Looks the opcode up with contains first, because operator[] would add an empty property
        // for an unknown one.
        if (!valueType || !state.hostedProperties.contains(opcode))
            return ERROR_INVALID_PARAMETER;
        *valueType = wlan_opcode_value_type_set_by_user;
        return HandOut(state, state.hostedProperties[opcode], size, data);
    });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkSetProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD size,
                                                     void* data, DWORD*, void*)
{
    return Serve(__func__, client, [&](State& state) {
        // Keeps the bytes as they come, without checking them against the opcode. A property that
        // was absent can be queried from then on.
        state.hostedProperties[opcode] = Bytes::Copy(data, size);
        return ERROR_SUCCESS;
    });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkQuerySecondaryKey(HANDLE client, DWORD* length, UCHAR** key,
                                                           BOOL* isPassPhrase, BOOL* persistent, DWORD*, void*)
{
    return Serve(__func__, client, [&](State& state) {
        *isPassPhrase = state.keyIsPassPhrase;
        *persistent = state.keyIsPersistent;
        // Until a key has been set this succeeds with length 0 and a null key.
        return HandOut(state, state.secondaryKey, length, key);
    });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkSetSecondaryKey(HANDLE client, DWORD length, UCHAR* key, BOOL isPassPhrase,
                                                         BOOL persistent, DWORD*, void*)
{
    return Serve(__func__, client, [&](State& state) {
        state.secondaryKey = Bytes::Copy(key, length);
        state.keyIsPassPhrase = isPassPhrase;
        state.keyIsPersistent = persistent;
        return ERROR_SUCCESS;
    });
}

SIM_EXPORT DWORD WINAPI WlanHostedNetworkQueryStatus(HANDLE client, WLAN_HOSTED_NETWORK_STATUS** status, void*)
{
    constexpr size_t kPeerCountWord = 9;
    constexpr size_t kWordsPerPeer = 3;
    return Serve(__func__, client, [&](State& state) {
        // Nine words precede the peer count, and each peer takes three. The structure declares
        // room for one peer even when there is none, hence the extra entry: 0 peers give 13 words,
        // 2 peers give 19. Words not set here, the peers' own included, are zero.
        std::vector<DWORD> answer(kPeerCountWord + 1 + kWordsPerPeer * (state.hostedPeers + 1));
        answer[0] = state.hostedState;
        answer[kPeerCountWord] = state.hostedPeers;
        return HandOut(state, answer, nullptr, status);
    });
}
