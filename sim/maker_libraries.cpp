/*
 * Records what the DLL sends to the trace and provider libraries and answers its reads of settings
 * from a map. Looking back and waiting use the same matchers, so both agree on what counts as a
 * hit.
 */
#include "sim/maker_libraries.h"

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// The lambda keeps a view, not a copy, so the text must outlive it; both callers use it up within
// their own call.
auto Contains(std::string_view text)
{
    return [text](const TraceRecord& record) { return record.text.find(text) != std::string::npos; };
}

auto HasCode(uint32_t code)
{
    return [code](const ProviderEvent& event) { return event.code == code; };
}

} // namespace

std::vector<TraceRecord> TraceLog::Find(std::string_view text) const
{
    return Where(Contains(text));
}

std::optional<TraceRecord> TraceLog::WaitForText(std::string_view text, size_t nth) const
{
    return WaitFor(Contains(text), nth);
}

int32_t TraceLog::Register(uint32_t* handle, const char* name)
{
    // A refused registration is neither logged nor counted, and the caller's handle stays
    // untouched.
    if (refuseRegistration)
        return E_FAIL;
    registeredNames.Add(name);
    ++openRegistrations;
    *handle = kHandle;
    return S_OK;
}

int32_t TraceLog::Unregister(uint32_t handle)
{
    if (handle != kHandle)
        return E_HANDLE;
    --openRegistrations;
    return S_OK;
}

void TraceLog::Write(const TraceRecord& record)
{
    // Looked up once per process, at the first record; a later change of the variable has no
    // effect.
    static const bool print = std::getenv("SIM_TRACE") != nullptr;
    if (print) {
        // Cuts trailing line ends: "ab\r\n" has its last other character at 1, so 2 characters
        // stay. With nothing but line ends, npos + 1 wraps to 0 and the line is empty.
        const std::string line = record.text.substr(0, record.text.find_last_not_of("\r\n") + 1);
        std::fputs(Format("  [%u] %s\n", record.level, line.c_str()).c_str(), stderr);
    }
    Add(record);
}

std::vector<ProviderEvent> Provider::Events(uint32_t code) const
{
    return events.Where(HasCode(code));
}

std::optional<ProviderEvent> Provider::WaitForEvent(uint32_t code, size_t nth) const
{
    return events.WaitFor(HasCode(code), nth);
}

void Settings::Set(uint32_t setting, std::optional<uint32_t> value)
{
    const std::lock_guard lock(m_Lock);
    m_Values[setting] = value;
}

std::optional<uint32_t> Settings::Get(uint32_t setting)
{
    const std::lock_guard lock(m_Lock);
    // An unknown setting is inserted as an empty value, so even this read changes the map and
    // needs the lock.
    return m_Values[setting];
}

} // namespace sim
