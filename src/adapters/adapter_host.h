#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/lock.h"
#include "platform/adapter_event.h"

namespace tavrix {

class CQOSInfoQueue;
class OrphanedSends;
class VowSections;

// The dispatcher as its adapters see it. It outlives every adapter.
class AdapterHost {
public:
    virtual CQ17CriticalSection& MainLock() = 0;

    // Takes the main lock.
    virtual void SignalAllAdapters(EventCode code) = 0;
    // Whether some adapter holds this IPv4 address; nothing when an adapter's settings cannot be read.
    virtual std::optional<bool> CheckAdaptersIp(std::string_view address) = 0;
    // The profile that the operating system last started to connect with.
    virtual std::string ConnectionProfileName() = 0;

    // One value for the whole service, used under the main lock.
    virtual uint32_t CoexSystemMode() const = 0;
    virtual void RememberCoexSystemMode(uint32_t mode) = 0;

    virtual CQOSInfoQueue& TrafficStreams() = 0;
    virtual VowSections& VoiceSections() = 0;
    virtual OrphanedSends& UnfinishedSends() = 0;

protected:
    ~AdapterHost() = default;
};

} // namespace tavrix
