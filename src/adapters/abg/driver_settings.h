#pragma once

#include "adapters/settings/abg_reg.h"
#include "platform/client_request.h"
#include "platform/oid.h"

namespace tavrix {

struct POWER_SOURCE_RECORD {
    uint16_t OnMains;
    uint16_t BatteryPercent;
    uint32_t BatteryFullLifetime;
    uint32_t BatteryLifetime;
};
static_assert(sizeof(POWER_SOURCE_RECORD) == 12);

// The sizes of the requests whose records only their handlers know.
inline constexpr size_t kRadioSwitchModeSize = 8;
inline constexpr size_t kAntennaDiversitySize = 28;
inline constexpr size_t kExcludeEntrySize = 52;

inline constexpr uint32_t kAntennaA = 0x1;
inline constexpr uint32_t kAntennaB = 0x2;
inline constexpr uint32_t kAllAntennas = 0xFFFFFFFF;

// What a client hears when the driver took a setting and the registry did not. The flag differs from request to
// request.
struct StoreFailure {
    Status status;
    uint32_t flag;

    Reply Unless(bool stored) const { return stored ? Reply::Success() : Reply::Failure(status).WithFlag(flag); }
};

inline constexpr StoreFailure kGeneralStoreFailure = {Status::GeneralFailure, 0};

constexpr StoreFailure Flagged(Status status)
{
    return {status, 1};
}

// A number that goes to the driver and, once the driver has accepted it, to the registry.
struct DriverSetting {
    enum class Stores { Requested, Sent };

    Oid oid;
    std::optional<uint32_t> (*toDriver)(uint32_t); // Nothing refuses the request.
    bool (CBasicabgReg::*store)(uint32_t) const;
    Stores stores;
    StoreFailure notStored;
};

// The routes name these; stored_settings.cpp holds their rows.
extern const DriverSetting kPreferredBand, kPacketBurst, kCtsToItself, kDisableAdHoc, k11kEnable, kFixedLongPreamble,
    kAtimWindow, kRoamAggressiveness, kIbssQos, kAckMode;

} // namespace tavrix
