#pragma once

#include "sim/client.h"
#include "sim/clock.h"
#include "sim/events.h"
#include "sim/maker_libraries.h"
#include "sim/network/model.h"
#include "sim/service.h"
#include "sim/thread_watch.h"
#include "sim/wlan.h"

namespace sim {

struct WindowsVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
    DWORD platform = VER_PLATFORM_WIN32_NT;
};

inline constexpr WindowsVersion kWindowsVista = {6, 0, 6002};
inline constexpr WindowsVersion kWindows7 = {6, 1, 7601};
inline constexpr WindowsVersion kWindows10 = {10, 0, 19045};

inline const std::string kProductFolder = "C:\\Tavrix\\bin\\";
inline const Key kSupportedAdaptersKey = kProductKey / "SupportedAdapters";
inline const Key kPoliciesKey = kProductKey / "Policies";

// A Windows 7 computer with the product freshly installed and no adapter yet. Building one wipes the product's keys
// and folder, so it is for a Wine prefix of its own, and there is one at a time.
class Machine {
    // Comes first: the public members are built with it.
    Parts m_Parts;

public:
    explicit Machine(const std::string& dllPath = ProgramFolder() + "TavrixIhv.dll");
    ~Machine();

    // To be chosen before the start.
    void SetWindowsVersion(WindowsVersion version);
    void RemoveMakerLibraries();
    // Each physical adapter then asks for a virtual station, and gets it.
    void InstallPanFeature();

    // Loads the DLL if need be and returns InitService's result.
    DWORD Start();
    // Removes the adapters and shuts the service down.
    void Stop();
    // Stops and unloads the DLL. The registry, the drivers' state and the logs stay for the next start.
    void Unload();
    // Unloads and starts again, and the adapters that were present arrive again. Returns the first failure.
    DWORD Restart();

    // Install, set up the driver or the registry, then service.InitAdapter; AddAdapter is both at once.
    Adapter& InstallAdapter(Generation generation) { return service.Install(generation, nullptr); }
    Adapter& InstallVirtualStation(Adapter& physical) { return service.Install(Generation::Pelno, &physical); }
    Adapter& AddAdapter(Generation generation = Generation::Dovrin) { return Arrive(InstallAdapter(generation)); }
    Adapter& AddVirtualStation(Adapter& physical) { return Arrive(InstallVirtualStation(physical)); }
    void RemoveAdapter(Adapter& adapter);

    // One client request through slot 0.
    Reply Request(const Adapter& adapter, uint32_t code, const Bytes& data = {});
    Reply Request(uint32_t code, const Bytes& data = {});

    // A further piece of the machine, built on first use (from the machine, if it takes one) and kept until the DLL
    // is gone. A stand-in library finds it with Reach<T>().
    template <class T>
    T& Part()
    {
        return m_Parts.Get<T>(*this);
    }

    // What the DLL did that Windows does not allow. A test that provokes one takes it out.
    Log<std::string> violations;

    Module module;
    Clock clock{module};
    PulseLog pulses{module};
    ThreadWatch threads{module};
    Service service{violations};
    TraceLog& traces = Part<TraceLog>();
    Provider& provider = Part<Provider>();
    Settings& settings = Part<Settings>();
    Wlan& wlan = Part<Wlan>();
    NetworkModel& network = Part<NetworkModel>();

private:
    Adapter& Arrive(Adapter& adapter);

    WindowsVersion m_Windows = kWindows7;
};

} // namespace sim
