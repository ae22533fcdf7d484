#pragma once

#include "pan/p2p/records.h"

namespace tavrix {

// How far the forming of a group has come. A client may store any other number too.
enum class P2pConnectionState : uint32_t {
    ProvisionRequested = 1,
    ProvisionAccepted = 2,
    CredentialsReady = 3,
    NegotiationComplete = 4,
    RegistrarRunning = 5,
    SetByClient = 6,
    InvitationSent = 7,
    Idle = 9,
};

using WpsPin = std::array<uint8_t, 8>;

// How, and with whom, the next WPS run is to be made. It holds a PIN, so its owner wipes it.
struct PAN_WPS_METHOD {
    PasswordId Method;
    WpsPin Pin;
    MacAddress DestMACAddress;
    uint16_t Reserved;
};
static_assert(sizeof(PAN_WPS_METHOD) == 20 && offsetof(PAN_WPS_METHOD, DestMACAddress) == 12);

// What is left once no negotiation is held: push button, no PIN and no peer.
inline constexpr PAN_WPS_METHOD kNoWpsMethod{PasswordId::PushButton, {}, {}, 0};

// A PIN ends at its first NUL; an empty one is no PIN at all, whatever the method says.
constexpr bool HasPin(const PAN_WPS_METHOD& method)
{
    return method.Pin[0] != 0;
}

} // namespace tavrix
