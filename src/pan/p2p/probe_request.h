#pragma once

#include "pan/p2p/records.h"

namespace tavrix {

// A device as its probe request describes it.
struct _TAVRIX_PAN_DISCOVERY_DEVICE_DATA {
    MacAddress address = {};
    uint16_t category = 0;
    uint16_t subCategory = 0;
    uint32_t configMethods = 0;
    char name[32] = {};
    uint8_t rfBands = 0;
    bool speaksWps = false;
    bool associated = false;
    uint64_t lastSeenMs = 0;
    uint32_t driverWord = 0;
};

struct ProbeRequest {
    _TAVRIX_PAN_DISCOVERY_DEVICE_DATA device;
    // It advertises the maker's own secondary device type.
    bool isMakerDevice = false;
    // Present when the maker's vendor extension names this adapter.
    std::optional<PAN_NAMED_BY_PEER_RECORD> naming;
};

// Reads the WPS elements among those of a probe request.
ProbeRequest ParseWscIE(const MacAddress& adapter, const MacAddress& sender, ByteSpan elements);

} // namespace tavrix
