#pragma once

#include <array>
#include <cstdint>

namespace tavrix {

// The entries of the capability record that gate requests.
enum class Capability : uint32_t {
    LongPreamble = 8,
    Diagnostics1 = 12,
    Diagnostics2 = 13,
    Diagnostics3 = 14,
    Diagnostics4 = 15,
    RadioMeasurement = 21,
    AdHocPolicy = 23,
    AtimWindow = 24,
    RoamAggressiveness = 25,
    IbssQos = 26,
    AckMode = 27,
    HardwareRadioSwitch = 38,
    Mode11a = 41,
    Mode11b = 42,
    Mode11g = 43,
};

// What the driver can do, each entry 0 or 1; clients get it as it is.
struct CAPABILITY_RECORD {
    std::array<uint32_t, 45> Entries;

    bool Has(Capability capability) const { return Entries[static_cast<uint32_t>(capability)] != 0; }
};
static_assert(sizeof(CAPABILITY_RECORD) == 180);

} // namespace tavrix
