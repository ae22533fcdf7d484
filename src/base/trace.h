#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"

// Tracing, safe on any thread. This header needs no Windows header, so parsers may use it.

// The source name that a file's traces carry; a file may redefine it.
#define TRACE_FILE __FILE_NAME__
#define TRACE_HERE (::tavrix::TraceLocation{".\\" TRACE_FILE, __LINE__})
#define TRACE_AT(level, ...) ::tavrix::TraceFileLine(TRACE_HERE, level, __VA_ARGS__)
#define TRACE_INFO(...) TRACE_AT(::tavrix::TraceLevel::Information, __VA_ARGS__)
#define TRACE_FAILURE(...) TRACE_AT(::tavrix::TraceLevel::Failure, __VA_ARGS__)
#define TRACE_SEVERE(...) TRACE_AT(::tavrix::TraceLevel::Severe, __VA_ARGS__)
// A text chosen at run time, written as it stands.
#define TRACE_INFO_TEXT(text) ::tavrix::TraceText(TRACE_HERE, ::tavrix::TraceLevel::Information, text)
#define TRACE_FAILURE_TEXT(text) ::tavrix::TraceText(TRACE_HERE, ::tavrix::TraceLevel::Failure, text)
#define TRACE_SEVERE_TEXT(text) ::tavrix::TraceText(TRACE_HERE, ::tavrix::TraceLevel::Severe, text)

// The six arguments that a format's "%02x:%02x:%02x:%02x:%02x:%02x" takes.
#define MAC_OCTETS(mac) (mac)[0], (mac)[1], (mac)[2], (mac)[3], (mac)[4], (mac)[5]

namespace tavrix {

enum class TraceLevel : uint32_t {
    ConnectionEvent = 52,
    Information = 53,
    Failure = 54,
    Severe = 55,
    // The levels of the event log's texts (EvTraceString).
    LogInformation = 64,
    LogFailure = 65,
};

struct TraceLocation {
    const char* file; // Its first two characters are a path prefix and are not passed on.
    int line;
};

// Writes nothing without a file or a line, or for a format of 512 characters or more. Returns the library's result.
int32_t TraceFileLine(const TraceLocation& location, TraceLevel level, const char* format, ...) PRINTF_FORMAT(3, 4);
// Writes a text as it stands, by the same rules; for a text that is chosen at run time.
int32_t TraceText(const TraceLocation& location, TraceLevel level, const char* text);

// One text for the event log, under a message id.
void EvTraceString(TraceLevel level, uint32_t messageId, const char* text, const char* secondText = nullptr);

// To the debugger and, once the trace is registered, to the event log; cut at 1023 characters.
void TraceDebugString(const char* format, ...) PRINTF_FORMAT(1, 2);

// Developer's notes that reach no output.
PRINTF_FORMAT(1, 2) inline void DebugPrint(const char*, ...) {}
PRINTF_FORMAT(1, 2) inline void DebugTrace(const char*, ...) {}

// The module's registration with the trace library. Without it, records are written under handle 0.
bool RegisterTrace(const char* name);
void UnregisterTrace();
bool IsTraceRegistered();

// One binary record with a time stamp of the caller's.
void EvTraceCustomTimeStamp(TraceLevel level, uint32_t eventId, ByteSpan record, uint64_t timeStamp);

// Whether bulky traces are wanted: on unless the variable OLVAST_TRACE_<module name> is exactly "0".
class CTraceSwitch {
public:
    CTraceSwitch();

    const std::string& Name() const { return m_Name; }
    bool IsEnabled() const { return m_Enabled; }

private:
    std::string m_Name;
    bool m_Enabled;
};

} // namespace tavrix
