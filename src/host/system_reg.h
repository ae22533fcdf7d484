#pragma once

#include <cstdint>
#include <optional>

#include "platform/adapter_record.h"

namespace tavrix {

// The data of the two policy requests; each word is 0 or 1.
struct WIRELESS_POLICIES {
    uint32_t AutoConnection;
    uint32_t SingleBssMode;
};
static_assert(sizeof(WIRELESS_POLICIES) == 8);

// The administrator's policies. They hold for the whole machine, but a caller without a record cannot reach them.
class CSystemReg {
public:
    explicit CSystemReg(const ADAPTER_RECORD* record) : m_Record(record) {}

    std::optional<WIRELESS_POLICIES> GetWirelessPolicies() const;
    // The installer creates the key; this does not.
    bool SetWirelessPolicies(const WIRELESS_POLICIES& policies) const;

private:
    const ADAPTER_RECORD* m_Record;
};

} // namespace tavrix
