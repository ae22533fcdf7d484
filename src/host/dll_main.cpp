#include "base/trace.h"
#include "host/application.h"
#include "host/exception_support.h"
#include "platform/product.h"

namespace tavrix {
namespace {

std::unique_ptr<Application> g_Application;

bool AttachProcess()
try {
    if (!CanThrowExceptions())
        return false;
    TraceDebugString("DLL_PROCESS_ATTACH");
    // First of all: a library that is missed at its first use stays absent, and constructors trace.
    PreloadDependentDlls(kCryptoDll | kRegistryDll | kTraceDll);
    SetDllDirectoryToBinDir();

    g_Application = std::make_unique<Application>();
    App().ConsoleUser().AllocSlot();
    App().ConsoleUser().CreateThreadState();
    return true;
} catch (...) {
    return false;
}

void DetachProcess(bool processIsEnding)
{
    // An ending process has had its other threads killed, perhaps with our locks held: touch nothing.
    if (processIsEnding)
        static_cast<void>(g_Application.release());
    g_Application.reset();
}

} // namespace

Application& App()
{
    return *g_Application;
}

} // namespace tavrix

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved)
{
    using namespace tavrix;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return AttachProcess();
    case DLL_THREAD_ATTACH:
        App().ConsoleUser().CreateThreadState();
        break;
    case DLL_THREAD_DETACH:
        App().ConsoleUser().DeleteThreadState();
        break;
    case DLL_PROCESS_DETACH:
        DetachProcess(reserved != nullptr);
        break;
    }
    return TRUE;
}
