#pragma once

#include <string>

#include "base/wipe.h"
#include "pan/p2p/state.h"

// From the connect data of a client's request to what the driver is handed. A function gives nothing when the data is
// too short for the peers that it counts, or when they do not fit the driver's structure.

namespace tavrix {

enum class ConnectAction : uint32_t { ProvisionDiscovery = 0, Negotiation = 1, Invitation = 2 };

// The connect data follows.
struct PAN_CONNECT_REQUEST {
    ConnectAction Action;
    uint32_t SendNegotiationRequest;
    uint32_t Reserved;
};
static_assert(sizeof(PAN_CONNECT_REQUEST) == 12);

struct NegotiationSettings {
    std::string ssid;
    uint32_t intent;
    uint32_t driverWord;
    uint32_t option;
    Wiped<PAN_WPS_METHOD> wpsMethod;
    ByteSpan peers; // Their addresses, borrowed from the request.
};

std::optional<Bytes> ConstructProvisionDiscoveryAction(ByteSpan connectData);
std::optional<Bytes> ConstructInvitationAction(ByteSpan connectData);

std::optional<NegotiationSettings> ReadNegotiationSettings(ByteSpan connectData);
std::optional<Bytes> ConstructGONegotiationActionData(const NegotiationSettings& settings, ByteSpan deviceInfoElement);
std::optional<Bytes> ConstructCredentialsReadyData(const NegotiationSettings& settings);

} // namespace tavrix
