/*
 * Runs one simulated computer around the DLL under test. The constructor resets the registry and
 * the product folder, hooks the version query and then publishes the parts through g_Parts, where
 * SimFindPart finds them. Start loads the DLL before it initialises the service; Stop and Unload
 * go the other way, from adapters to service to module. What goes wrong on the way down is added
 * to violations and not thrown, as the destructor takes the same path.
 */
#include "sim/machine.h"

#include "sim/standin.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace sim {
namespace {

constexpr DWORD kThreadExitGraceMs = 1000;

// Null whenever no machine exists. The constructor sets it last and the destructor clears it
// before the parts go, so a later look-up gets null and not a part that is being destroyed.
std::atomic<Parts*> g_Parts = nullptr;

void InstallProduct()
{
    Key("SOFTWARE\\Tavrix").Delete();
    Key("SOFTWARE\\Tavrix", HKEY_CURRENT_USER).Delete();
    Key("SOFTWARE\\PANDhcpDns").Delete();
    kNetworkClassKey.Delete();
    // With an error code, remove_all does not throw when a file is still open; what cannot be
    // deleted stays behind.
    std::error_code stillInUse;
    std::filesystem::remove_all(kProductFolder, stillInUse);

    // The folder's name ends in a backslash, so parent_path only strips that: "C:\Tavrix\bin\"
    // becomes "C:\Tavrix\bin".
    std::filesystem::create_directories(std::filesystem::path(kProductFolder).parent_path());
    kProductKey.SetText("QuarvoBinDir", kProductFolder);
    kPoliciesKey.Create();
    for (const GenerationInfo& generation : kGenerations)
        (kSupportedAdaptersKey / generation.name)
            .SetText("CLSGUID", generation.classGuid)
            .SetNumber("QuarvoEnabled", 1);
}

// When two threads make a process's first calls to the Service Control Manager at once, Wine gives each connection its
// own set of handles, and from then on a call fails whenever it takes the other connection. A handle that is opened
// before the DLL has threads, and never closed, makes all connections share one set.
void JoinServiceControlManager()
{
    [[maybe_unused]] static const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
}

} // namespace

SIM_EXPORT void* SimFindPart(const char* name)
{
    // Read once, so that the test and the call use the same pointer.
    Parts* const parts = g_Parts;
    return parts ? parts->Find(name) : nullptr;
}

Machine::Machine(const std::string& dllPath) : module(dllPath)
{
    // Comes before InstallProduct, so a second machine throws without wiping the keys and folder
    // of the first, and g_Parts still points to the first one's parts.
    if (g_Parts)
        throw std::logic_error("there is a machine already");
    InstallProduct();
    JoinServiceControlManager();
    // The lambda reads m_Windows at each call, so a version that is set after construction still
    // counts.
    module.Hook("GetVersionExA", [this](OSVERSIONINFOA* version) -> BOOL {
        version->dwMajorVersion = m_Windows.major;
        version->dwMinorVersion = m_Windows.minor;
        version->dwBuildNumber = m_Windows.build;
        version->dwPlatformId = m_Windows.platform;
        return TRUE;
    });
    g_Parts = &m_Parts;
}

Machine::~Machine()
{
    Unload();
    g_Parts = nullptr;
    m_Parts.Clear();
}

void Machine::SetWindowsVersion(WindowsVersion version)
{
    m_Windows = version;
}

void Machine::RemoveMakerLibraries()
{
    for (const char* library : {"Quillog.dll", "NelwaPROV.dll", "TvxStngs.dll", "QvRegApi.dll"})
        module.HideLibrary(library);
}

void Machine::InstallPanFeature()
{
    // The temporary stream creates an empty file and closes it at once. The folder is there since
    // InstallProduct.
    std::ofstream(kProductFolder + "PelnoApi.dll");
    service.GrantVirtualStations(true);
}

DWORD Machine::Start()
{
    if (!module.Load())
        return ERROR_MOD_NOT_FOUND;
    // The pairs compare major first, then minor: Vista's 6.0 gives false, 6.1 gives true, and so
    // does 10.0 although its minor number is below 1.
    return service.InitService(module, std::tie(m_Windows.major, m_Windows.minor) >=
                                           std::tie(kWindows7.major, kWindows7.minor));
}

void Machine::Stop()
{
    if (service.IsRunning()) {
        service.HoldSendCompletions(false);
        service.Settle();
        // A copy of the list, walked from its end, so removing adapters does not disturb the loop.
        const auto adapters = service.Adapters();
        for (auto adapter = adapters.rbegin(); adapter != adapters.rend(); ++adapter)
            RemoveAdapter(**adapter);
        service.DeinitService();
    }
    // Also checked when the service was not running, as long as the DLL is loaded.
    if (module.Get() && !WaitUntil([this] { return threads.Running() == 0; }, kThreadExitGraceMs))
        violations.Add("a thread of the DLL is still running after shut-down");
}

void Machine::Unload()
{
    Stop();
    network.Settle();
    if (!module.Unload())
        violations.Add("the DLL is still in memory after it was unloaded");
}

DWORD Machine::Restart()
{
    // Must be picked before Unload, whose Stop removes every adapter that is present. After the
    // first failure the loop below initialises no further adapter, so that error is the one
    // returned.
    std::vector<Adapter*> adapters = service.Adapters();
    std::erase_if(adapters, [](const Adapter* adapter) { return !adapter->present; });
    Unload();
    DWORD result = Start();
    for (Adapter* adapter : adapters) {
        // A station that the service grants comes back by the DLL's own request.
        if (result == ERROR_SUCCESS && !(adapter->physical && service.GrantsVirtualStations()))
            result = service.InitAdapter(*adapter);
    }
    return result;
}

Adapter& Machine::Arrive(Adapter& adapter)
{
    if (!service.IsRunning())
        throw std::logic_error("an adapter cannot arrive before the start");
    // A refusal is recorded, and the caller still gets the adapter.
    if (const DWORD error = service.InitAdapter(adapter))
        violations.Add(Format("%s was refused with error %lu", adapter.description.c_str(), error));
    return adapter;
}

void Machine::RemoveAdapter(Adapter& adapter)
{
    // Stop passes each adapter in the service's list, so one that a test has already removed is
    // skipped here.
    if (adapter.present)
        service.DeinitAdapter(adapter);
}

Reply Machine::Request(const Adapter& adapter, uint32_t code, const Bytes& data)
{
    return Client().Send(adapter.mac, code, data);
}

Reply Machine::Request(uint32_t code, const Bytes& data)
{
    return Client().Send(kNoAdapter, code, data);
}

} // namespace sim
