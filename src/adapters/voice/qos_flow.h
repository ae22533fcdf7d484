#pragma once

#include <string>

#include "adapters/voice/qos_elements.h"

namespace tavrix {

// One traffic stream, from its request to its end.
struct QOS_FLOW_RECORD {
    uint8_t Token() const { return elements.header.DialogToken; }
    bool IsAdmitted() const { return flowHandle != 0; }

    uint32_t flowHandle = 0; // 1 to 8 once admitted.
    uint32_t profileId = 0;
    uint32_t ownerProcessId = 0;
    uint8_t replacedKey = 0; // The dialog token of the stream that this one renegotiates.
    bool replacePending = false;
    bool raw = false; // Its elements came ready-made; it has neither profile nor owner.
    std::string name = {};
    ElementBuffer elements = {};
};

} // namespace tavrix
