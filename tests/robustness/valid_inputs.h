#pragma once

// Well-formed inputs, from which mutation reaches the paths that noise does not.

#include "sim/adapter.h"

namespace sim {

inline constexpr uint32_t kHighestRequestCode = 1176;
inline constexpr uint32_t kMayGoUnanswered[] = {17, 38, 39};

// Both are empty for a code whose data has no structure to speak of.
std::vector<Bytes> ValidRequests(uint32_t code, const Mac& adapter);
std::vector<Bytes> ValidEvents(uint16_t code, const Mac& adapter);

// The codes that some adapter acts on, and their neighbours.
std::vector<uint16_t> LiveEventCodes();

// The WPS and peer-to-peer elements of a device that names the adapter.
Bytes PeerElements(const Mac& adapter);
// The elements of a network that offers everything.
Bytes RichElements();

// Gives the driver every capability, and something in each of its lists.
void FurnishDriver(Adapter& adapter);

} // namespace sim
