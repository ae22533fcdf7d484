#pragma once

#include "base/win32.h"

#include <cstdarg>
#include <cstdint>

#include "base/library.h"

namespace tavrix {

// The exports of the maker's trace library. The unnamed arguments are always 0.
struct TraceLibrary {
    static constexpr const char* kFileName = "Quillog.DLL";

    explicit TraceLibrary(const Library& library)
    {
        library.Bind(RegisterEvTrace, "RegisterEvTrace");
        library.Bind(UnRegisterEvTrace, "UnRegisterEvTrace");
        library.Bind(EvTraceString, "EvTraceString");
        library.Bind(EvTraceFormatArgs, "EvTraceFormatArgs");
        library.Bind(EvTraceCustomLog, "EvTraceCustomLog");
        library.Bind(EvTraceCustomTimeStamp, "EvTraceCustomTimeStamp");
    }

    int32_t(WINAPI* RegisterEvTrace)(uint32_t* handle, const char* name);
    int32_t(WINAPI* UnRegisterEvTrace)(uint32_t handle);
    int32_t(WINAPI* EvTraceString)(uint32_t handle, uint32_t level, uint32_t messageId, const char* text,
                                   const char* secondText, uintptr_t, uintptr_t);
    int32_t(WINAPI* EvTraceFormatArgs)(uint32_t handle, uint32_t level, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                       const char* format, va_list arguments, const char* file, int line, uintptr_t);
    int32_t(WINAPI* EvTraceCustomLog)(uint32_t handle, uint32_t level, uintptr_t, const char* file, int line,
                                      const void* text, uint32_t length, uintptr_t, uintptr_t, uintptr_t);
    int32_t(WINAPI* EvTraceCustomTimeStamp)(uint32_t handle, uint32_t level, uint32_t eventId, const void* record,
                                            uint32_t length, uint64_t timeStamp);
};

} // namespace tavrix
