// The entry point of every test program. A crash on any thread ends the program as a failure, with a list of frames
// that scripts/run-in-wine turns into source lines. That script also ends a program that hangs.

#include "base/win32.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kCrashExitCode = 70;
constexpr ULONG kMaxFrames = 40;

struct CodeLocation {
    std::string module;
    size_t offset;
};

CodeLocation Locate(const void* address)
{
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &module))
        GetModuleFileNameA(module, path, MAX_PATH);
    return {path, reinterpret_cast<size_t>(address) - reinterpret_cast<size_t>(module)};
}

[[noreturn]] void ReportCrash(const char* what, const void* faultAddress)
{
    std::printf("CRASH: %s\n", what);
    std::array<void*, kMaxFrames> frames = {};
    RtlCaptureStackBackTrace(0, kMaxFrames, frames.data(), nullptr);
    const auto end = std::ranges::find(frames, nullptr);
    const auto fault = std::find(frames.begin(), end, faultAddress);
    for (auto frame = fault != end ? fault : frames.begin(); frame != end; ++frame) {
        const CodeLocation location = Locate(*frame);
        // A return address belongs to the line after the call.
        std::printf("    at %s+0x%zx\n", location.module.c_str(), location.offset - (frame != fault));
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    __builtin_unreachable();
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    char what[64] = "undefined behaviour trapped";
    if (record.ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION)
        std::snprintf(what, sizeof what, "exception 0x%08lX at %p", record.ExceptionCode, record.ExceptionAddress);
    ReportCrash(what, record.ExceptionAddress);
}

// Wine swallows faults inside window procedures and DllMain, so they are caught before it sees them. Its own
// libraries, on drive C, may fault on purpose to probe a pointer.
LONG WINAPI OnFirstChanceException(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const bool isFault =
        record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION;
    if (isFault && !Locate(record.ExceptionAddress).module.starts_with("C:"))
        return OnUnhandledException(exception);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

int main(int argc, char** argv)
{
    AddVectoredExceptionHandler(TRUE, OnFirstChanceException);
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, [](int) { ReportCrash("abort", nullptr); });

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
