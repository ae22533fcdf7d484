#pragma once

#include "base/win32.h"

#include <string>

#include "base/bytes.h"
#include "base/call_gate.h"
#include "platform/status.h"

namespace tavrix {

// The generation that serves an adapter; clients see these numbers.
enum class AdapterType : uint32_t {
    Unsupported = 0,
    Basicabg = 7,
    Dovrin = 8,
    Harvo = 9,
    Cyrrel = 10,
    Pelno = 11,
    Aldane = 12,
    Fyrna = 13,
    Eskolt = 14,
    Istren = 15,
    Galdet = 16,
    Brevel = 17,
    BrevelBT = 18,
};

inline constexpr char kPelnoClassGuid[] = "{7E60CB96-0AEF-4405-AC61-4F6198834EA4}";
inline constexpr uint32_t kMediumTokenRing = 1;

// What is known about an adapter that the service announced. The adapter table and the adapter's object each hold a
// copy; it never leaves the module.
struct ADAPTER_RECORD {
    bool inUse = false;
    Status bindError = Status::Success;
    HANDLE serviceHandle = INVALID_HANDLE_VALUE; // Also our own handle for the adapter.
    // Closed when removal or shut-down begins. Whoever uses the handle from outside the adapter's object and outside a
    // handler for this adapter holds a pass for that call.
    CallGate handleGate;
    uint32_t medium = 0;
    MacAddress mac{};
    std::string deviceName;
    std::string description;
    std::string classKeyPath; // Under HKEY_LOCAL_MACHINE; empty when the key was not found.
    std::string guidText;
    std::string secondName;
    std::string classGuidText;
    std::string pnpInstanceId;
    GUID guid{};
    bool isVirtualStation = false;
};

} // namespace tavrix
