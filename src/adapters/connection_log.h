#pragma once

#include "base/bytes.h"

namespace tavrix {

enum class ConnectionEventKind : uint32_t {
    Connected = 0,
    ConnectFailed = 1,
    RoamStarted = 2,
    RoamCandidates = 3,
    RoamCompleted = 4,
    Associated = 6,
    AssociationFailed = 7,
    Authenticated = 8,
    AuthenticationFailed = 9,
    Excluded = 10,
};

// Writes the driver's connection events to the trace library, as far as the console user's settings ask for them.
class ConnectionLog {
public:
    // The event's kind when it was logged. An event too short for its kind's fields is not.
    std::optional<ConnectionEventKind> Write(ByteSpan event);

private:
    uint32_t m_RoamEventCount = 0;
};

} // namespace tavrix
