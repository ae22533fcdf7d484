#include "base/trace.h"

#include <array>
#include <atomic>

#include "base/trace_library.h"

namespace tavrix {
namespace {

constexpr size_t kFormatLimit = 512;
constexpr size_t kPathPrefixLength = 2;
constexpr size_t kMaxDebugStringLength = 1023;
constexpr uint32_t kDebugStringMessageId = 289755;
constexpr size_t kMaxSwitchNameLength = 15;
constexpr size_t kRegistrationBufferSize = 768;
constexpr size_t kMaxRegistrationNameLength = 255;

// The first load-time object to be built and the last to go, as the others trace.
[[gnu::init_priority(101)]] LateBound<TraceLibrary> g_Library(TraceLibrary::kFileName);
std::atomic<uint32_t> hTrace = 0;

bool IsWritten(const TraceLocation& location, std::string_view text)
{
    return location.file && location.line > 0 && text.size() < kFormatLimit;
}

const char* FileNameOf(const TraceLocation& location)
{
    return location.file + strnlen(location.file, kPathPrefixLength);
}

} // namespace

int32_t TraceFileLine(const TraceLocation& location, TraceLevel level, const char* format, ...)
{
    const std::string_view text(format);
    if (!Contains(text, "%"))
        return TraceText(location, level, format);
    const auto write = g_Library->EvTraceFormatArgs;
    if (!write || !IsWritten(location, text))
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const int32_t result =
        write(hTrace, ToNumber(level), 0, 0, 0, 0, format, arguments, FileNameOf(location), location.line, 0);
    va_end(arguments);
    return result;
}

int32_t TraceText(const TraceLocation& location, TraceLevel level, const char* text)
{
    const std::string_view written(text);
    const auto write = g_Library->EvTraceCustomLog;
    if (!write || !IsWritten(location, written))
        return 0;
    const auto length = static_cast<uint32_t>(written.size());
    return write(hTrace, ToNumber(level), 0, FileNameOf(location), location.line, text, length, 0, 0, 0);
}

void EvTraceString(TraceLevel level, uint32_t messageId, const char* text, const char* secondText)
{
    if (const auto write = g_Library->EvTraceString)
        write(hTrace, ToNumber(level), messageId, text, secondText, 0, 0);
}

void EvTraceCustomTimeStamp(TraceLevel level, uint32_t eventId, ByteSpan record, uint64_t timeStamp)
{
    if (const auto write = g_Library->EvTraceCustomTimeStamp)
        write(hTrace, ToNumber(level), eventId, record.data(), static_cast<uint32_t>(record.size()), timeStamp);
}

void TraceDebugString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatArguments(format, arguments).substr(0, kMaxDebugStringLength);
    va_end(arguments);

    OutputDebugStringA(text.c_str());
    if (IsTraceRegistered())
        EvTraceString(TraceLevel::LogInformation, kDebugStringMessageId, text.c_str());
}

bool RegisterTrace(const char* name)
{
    const auto registerTrace = g_Library->RegisterEvTrace;
    // The library reads the name from a buffer of this size, zeros behind it.
    std::array<char, kRegistrationBufferSize> nameBuffer{};
    CopyText(std::span(nameBuffer).first(kMaxRegistrationNameLength + 1), std::string_view(name));
    uint32_t handle = 0;
    if (!registerTrace || registerTrace(&handle, nameBuffer.data()) < 0)
        return false;
    hTrace = handle;
    return true;
}

void UnregisterTrace()
{
    const uint32_t handle = hTrace.exchange(0);
    if (handle != 0 && g_Library->UnRegisterEvTrace)
        g_Library->UnRegisterEvTrace(handle);
}

bool IsTraceRegistered()
{
    return hTrace != 0;
}

CTraceSwitch::CTraceSwitch()
{
    const std::string path = ModulePath(ThisModule());
    const std::string fileName = path.substr(path.rfind('\\') + 1, kMaxSwitchNameLength);
    m_Name = ToUpper(fileName.substr(0, fileName.find('.')));

    char value[256] = {};
    GetEnvironmentVariableA(Format("OLVAST_TRACE_%s", m_Name.c_str()).c_str(), value, sizeof(value));
    m_Enabled = TextOf(value) != "0";
}

} // namespace tavrix
