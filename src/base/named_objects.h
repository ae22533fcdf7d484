#pragma once

#include "base/win32.h"

#include <string>

#include "base/bytes.h"
#include "base/handles.h"

namespace tavrix {

// Attributes with a NULL DACL, for the objects that the maker's programs open as ordinary users.
SECURITY_ATTRIBUTES* SharedSecurityAttributes();

enum class ResetMode { Manual, Auto };

// An event that starts out not signalled. On one that could not be created every operation fails softly.
class Event {
public:
    Event() = default;
    // Unnamed, or named with default security.
    explicit Event(ResetMode mode, const char* name = nullptr);
    // Open to every process.
    static Event Shared(ResetMode mode, const std::string& name);

    explicit operator bool() const { return static_cast<bool>(m_Handle); }
    HANDLE Get() const { return m_Handle.Get(); }

    void Set() const;
    void Reset() const;
    void Pulse() const;
    // Both consume the signal of an auto-reset event.
    bool Wait(DWORD timeoutMs) const;
    bool IsSet() const { return Wait(0); }

private:
    UniqueHandle m_Handle;
};

// Publishes a status: creates the shared manual-reset event, pulses it once and closes it.
void PulseNamedEvent(const std::string& name);

// A section of the paging file that is open to every process, mapped whole. Others may change its bytes at any time:
// copy them out before checking them.
class SharedSection {
public:
    SharedSection() = default;
    SharedSection(const std::string& name, size_t size);

    bool WasCreated() const { return static_cast<bool>(m_Mapping); }
    // False also when someone else made a smaller section of that name first.
    explicit operator bool() const { return static_cast<bool>(m_View); }
    MutableByteSpan View() const { return WritableSpanOf(m_View.Get(), m_Size); }

private:
    UniqueHandle m_Mapping;
    UniqueView m_View;
    size_t m_Size = 0;
};

} // namespace tavrix
