// The maker's trace library.

#include "sim/maker_libraries.h"
#include "sim/standin.h"

#include <cstdarg>
#include <cstdio>

using namespace sim;

namespace {

int32_t Write(const TraceRecord& record)
{
    TraceLog* const log = Reach<TraceLog>();
    if (log)
        log->Write(record);
    return log ? S_OK : E_FAIL;
}

} // namespace

SIM_EXPORT int32_t WINAPI RegisterEvTrace(uint32_t* handle, const char* name)
{
    TraceLog* const log = Reach<TraceLog>();
    return log ? log->Register(handle, name) : E_FAIL;
}

SIM_EXPORT int32_t WINAPI UnRegisterEvTrace(uint32_t handle)
{
    TraceLog* const log = Reach<TraceLog>();
    return log ? log->Unregister(handle) : E_FAIL;
}

SIM_EXPORT int32_t WINAPI EvTraceString(uint32_t handle, uint32_t level, uint32_t id, const char* text,
                                        const char* secondText, uintptr_t, uintptr_t)
{
    const std::string both = secondText ? text + std::string(" ") + secondText : text;
    return Write({.handle = handle, .level = level, .id = id, .text = both});
}

SIM_EXPORT int32_t WINAPI EvTraceFormatArgs(uint32_t handle, uint32_t level, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                            const char* format, va_list arguments, const char* file, int line,
                                            uintptr_t)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, format, arguments);
    return Write({.handle = handle, .level = level, .text = text, .file = file, .line = line});
}

SIM_EXPORT int32_t WINAPI EvTraceCustomLog(uint32_t handle, uint32_t level, uintptr_t, const char* file, int line,
                                           const char* text, uint32_t length, uintptr_t, uintptr_t, uintptr_t)
{
    return Write({.handle = handle, .level = level, .text = {text, length}, .file = file, .line = line});
}

SIM_EXPORT int32_t WINAPI EvTraceCustomTimeStamp(uint32_t handle, uint32_t level, uint32_t id, const void* record,
                                                 uint32_t length, uint64_t timeStamp)
{
    return Write(
        {.handle = handle, .level = level, .id = id, .data = Bytes::Copy(record, length), .timeStamp = timeStamp});
}
