#pragma once

#include <string_view>

#include "platform/adapter_record.h"

// Which adapters the product serves, and with which class. Class GUID texts are compared exactly, letter case included.

namespace tavrix {

struct AdapterSupport {
    bool supported = false;
    bool enabled = false; // Only reported to clients.
};

// By the installer's list of supported adapters.
AdapterSupport IsSupportedAndEnabled(std::string_view classGuid);

// Asks the driver of a generation that can run as a personal area network whether it does, and tells the driver of the
// personal-area-network class to.
AdapterType GetAdapterTypeFromClsguid(const ADAPTER_RECORD& record);

} // namespace tavrix
