#pragma once

// What stands behind the maker's trace, provider and settings libraries. The virtual functions are theirs to call.

#include "sim/bytes.h"
#include "sim/log.h"

#include <atomic>
#include <map>

namespace sim {

struct TraceRecord {
    uint32_t handle = 0;
    uint32_t level = 0;
    uint32_t id = 0;
    std::string text = {};
    std::string file = {};
    int line = 0;
    // A connection event has these in place of a text.
    Bytes data = {};
    uint64_t timeStamp = 0;
};

// With the environment variable SIM_TRACE set, each record is printed as well.
class TraceLog : public Log<TraceRecord> {
public:
    static constexpr uint32_t kHandle = 0x7ACE;

    virtual ~TraceLog() = default;

    // The records whose text contains this.
    std::vector<TraceRecord> Find(std::string_view text) const;
    bool Has(std::string_view text) const { return !Find(text).empty(); }
    std::optional<TraceRecord> WaitForText(std::string_view text, size_t nth = 1) const;

    virtual int32_t Register(uint32_t* handle, const char* name);
    virtual int32_t Unregister(uint32_t handle);
    virtual void Write(const TraceRecord& record);

    Log<std::string> registeredNames;
    std::atomic<int> openRegistrations = 0;
    std::atomic<bool> refuseRegistration = false;
};

struct ProviderEvent {
    Mac mac = {};
    // For a traffic-stream event, its kind.
    uint32_t code = 0;
    Bytes data = {};
};

class Provider {
public:
    virtual ~Provider() = default;

    std::vector<ProviderEvent> Events(uint32_t code) const;
    std::optional<ProviderEvent> WaitForEvent(uint32_t code, size_t nth = 1) const;

    virtual void Publish(const ProviderEvent& event) { events.Add(event); }
    virtual void PublishDot1x(const Bytes& record) { dot1xRecords.Add(record); }
    virtual void PublishQos(const ProviderEvent& event) { qosEvents.Add(event); }

    Log<ProviderEvent> events;
    Log<Bytes> dot1xRecords;
    Log<ProviderEvent> qosEvents;
};

// Reading a setting that is not set fails.
class Settings {
public:
    static constexpr uint32_t kPanDisabled = 602;

    virtual ~Settings() = default;

    void Set(uint32_t setting, std::optional<uint32_t> value);
    virtual std::optional<uint32_t> Get(uint32_t setting);

    std::atomic<int> openHandles = 0;

private:
    std::mutex m_Lock;
    std::map<uint32_t, std::optional<uint32_t>> m_Values = {{kPanDisabled, 0}};
};

} // namespace sim
