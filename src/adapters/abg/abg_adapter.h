#pragma once

#include "adapters/basic_adapter.h"

namespace tavrix {

// How far the driver has come with a network; clients see these numbers.
enum class AssociationState : uint32_t {
    Idle = 0,
    Infrastructure = 1,
    Searching = 2,
    Associated = 3,
    AdHoc = 4,
    Initialised = 5,
    RadioOff = 6,
};

// The a/b/g generation, and the base of every later one: the request vocabulary and the driver's events.
class CBasicabgAdapter : public CBasicAdapter {
public:
    // The object and its profiles (abg_adapter.cpp)
    CBasicabgAdapter(AdapterHost& host, const ADAPTER_RECORD& record);

    // Client requests (routes.cpp)
    Reply HandleRequest(const Request& request) override;

    // Driver events

    // The plug-ins' side of the driver

protected:
    // The object and its profiles

    // Client requests
    Status GetLastErrorStatus(const OidResult& result) const override;

    // Scan list (scan.cpp)
    // Leaves the list as it is while a client is fetching it, and when the driver does not answer.
    void GetScanList();
    Reply GetScanResults(const Request& request) override;
    Reply RefreshAndCountScanList(const Request& request);

    // Driver events (driver_events.cpp)
    void ProcessAdapterSpecificEvent(const AdapterEvent& event) override;

    // Simple config

    // Voice

    // Under the main lock
    AssociationState m_AssociationState = AssociationState::Idle;

private:
    // The object and its profiles

    // Client requests

    // Driver events

    // The plug-ins' side of the driver

    // Voice
};

} // namespace tavrix
