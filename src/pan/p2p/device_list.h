#pragma once

#include <memory>

#include "pan/p2p/probe_request.h"

namespace tavrix {

// The maker's own devices that have sent probe requests lately. Safe on any thread.
class CDeviceList {
public:
    using Device = _TAVRIX_PAN_DISCOVERY_DEVICE_DATA;

    // A sender chooses its own address, so a flood of them must not grow the list: the one seen longest ago gives way.
    static constexpr size_t kMaxDevices = 256;
    static constexpr uint32_t kStaleAfterMs = 2 * 60 * 1000;
    static constexpr uint32_t kAgingPeriodMs = 20 * 60 * 1000;

    explicit CDeviceList(uint32_t staleAfterMs = kStaleAfterMs, uint32_t agingPeriodMs = kAgingPeriodMs);
    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;

    // Takes the payload of the driver's event, and tells the WMI provider when the sender names this adapter.
    void AddDevice(const MacAddress& adapter, ByteSpan payload);
    bool RemoveDevice(const MacAddress& address);
    // One at a call: the first in the list.
    void RemoveStaleDevices();
    std::vector<Device> Devices() const;

private:
    // The ageing timer holds this weakly, so it finds nothing once the list is gone.
    struct State;
    static void OnAgingTimer(const std::weak_ptr<State>& list);

    std::shared_ptr<State> m_State;
};

} // namespace tavrix
