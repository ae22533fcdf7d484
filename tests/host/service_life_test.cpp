#include "tests/support/machine_fixture.h"

#include <shlobj.h>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kStackUp = "Global\\TAVRIX_OLVAST_STACK_UP";
constexpr uint32_t kListAdapters = 800;
constexpr DWORD kInvalidParameter = ERROR_INVALID_PARAMETER;

HWND HiddenWindow()
{
    return FindWindowA("NelwaClass", "NelwaWindow");
}

class ServiceLife : public UnstartedMachineTest {
protected:
    void ExpectNothingLeft()
    {
        EXPECT_EQ(machine.threads.Running(), 0u);
        EXPECT_EQ(HiddenWindow(), nullptr);
        WNDCLASSA windowClass;
        EXPECT_FALSE(GetClassInfoA(machine.module.Get(), "NelwaClass", &windowClass));
        EXPECT_FALSE(Client().IsConnected());
        EXPECT_FALSE(IsEventSet(kStackUp));
        EXPECT_EQ(machine.traces.openRegistrations, 0);
        EXPECT_THAT(machine.wlan.Snapshot().clients, IsEmpty());
    }

    const Handle m_Entered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Handle m_Released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(ServiceLife, ExportsRefuseNullTablesAndStartNothing)
{
    ASSERT_TRUE(machine.module.Load());
    const auto init = machine.module.Export<DWORD(DWORD, void*, void*, void*)>("Dot11ExtIhvInitService");
    DOT11EXT_IHV_HANDLERS handlers = {};

    EXPECT_EQ(machine.module.Export<DWORD(void*)>("Dot11ExtIhvGetVersionInfo")(nullptr), kInvalidParameter);
    EXPECT_EQ(init(0, nullptr, nullptr, &handlers), kInvalidParameter);
    EXPECT_EQ(init(0, &service.apis, nullptr, nullptr), kInvalidParameter);
    EXPECT_EQ(machine.module.Export<DWORD(void*, void*)>("Dot11ExtIhvInitVirtualStation")(nullptr, nullptr), 0u);

    ExpectNothingLeft();
    const auto traces = machine.traces.Find("Dot11ExtIhvInitService: NULL pointers\n");
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].level, 54u);
    EXPECT_EQ(traces[0].file, "MSMIHVInterface");
}

TEST_F(ServiceLife, StartsAndStopsTwiceInOneLoad)
{
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(machine.Start(), 0u);
        EXPECT_TRUE(IsEventSet(kStackUp));
        EXPECT_FALSE(IsWindowVisible(HiddenWindow()));
        const auto clients = machine.wlan.Snapshot().clients;
        ASSERT_EQ(clients.size(), 1u);
        EXPECT_EQ(clients.begin()->second.sources, 0xFFFFu);
        EXPECT_EQ(machine.Request(kListAdapters).length, 0u);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
        EXPECT_EQ(machine.Request(kListAdapters).length, 1256u);

        // Another program's handle keeps the event alive, so it has to be reset as well as closed.
        const Handle held(OpenEventA(SYNCHRONIZE, FALSE, kStackUp.c_str()));
        service.DeinitService();
        ExpectNothingLeft();
    }
    EXPECT_THAT(machine.traces.registeredNames.All(), ElementsAre("Q17EvMon", "Q17EvMon"));
    EXPECT_FALSE(machine.traces.Has("UnregisterClass failed"));
}

TEST_F(ServiceLife, StartsWithoutTheTraceRegistration)
{
    machine.traces.refuseRegistration = true;
    EXPECT_EQ(machine.Start(), 0u);
    EXPECT_TRUE(IsEventSet(kStackUp));
    EXPECT_FALSE(machine.traces.Has("successfully registered"));
}

TEST_F(ServiceLife, TraceLibraryIsPreloadedFromTheCommonFolderAndTheSearchPathIsTheProducts)
{
    char common[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, common), S_OK);
    const std::string folder = std::string(common) + "\\Tavrix\\WirelessCommon\\";
    const auto loads = std::make_shared<Log<std::string>>();
    machine.module.Hook("LoadLibraryA", [loads](const char* path) {
        loads->Add(path);
        return LoadLibraryA(path);
    });
    const auto searchPath = [] {
        char path[MAX_PATH] = {};
        GetDllDirectoryA(MAX_PATH, path);
        return std::string(path);
    };

    ASSERT_EQ(machine.Start(), 0u);
    auto first = loads->Where([](const std::string& path) { return path != "wtsapi32.dll"; });
    first.resize(3);
    EXPECT_THAT(first, ElementsAre(folder + "Libeay32.dll", folder + "QvRegApi.dll", folder + "Quillog.dll"));
    EXPECT_EQ(searchPath(), kProductFolder);

    kProductKey.DeleteValue("QuarvoBinDir");
    ASSERT_EQ(machine.Restart(), 0u);
    EXPECT_EQ(searchPath(), "");
}

TEST_F(ServiceLife, WithoutACommonFolderNothingIsPreloadedAndTheServiceStartsAllTheSame)
{
    machine.module.Hook("SHGetFolderPathA", [](HWND, int, HANDLE, DWORD, char*) { return E_FAIL; });
    const auto loads = std::make_shared<Log<std::string>>();
    machine.module.Hook("LoadLibraryA", [loads](const char* path) {
        loads->Add(path);
        return LoadLibraryA(path);
    });

    ASSERT_EQ(machine.Start(), 0u);
    EXPECT_TRUE(IsEventSet(kStackUp));
    // Nothing but the preload asks for this library by name.
    EXPECT_THAT(loads->Where([](const std::string& path) { return path.find("Libeay32") != path.npos; }), IsEmpty());
}

TEST_F(ServiceLife, ThreadThatOutlastsShutdownKeepsTheModuleAndNeverReachesTheService)
{
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    machine.InstallPanFeature();
    machine.module.Hook("WlanHostedNetworkQueryProperty", [this](HANDLE, DWORD, DWORD*, void**, void*, void*) -> DWORD {
        SetEvent(m_Entered.get());
        WaitForSingleObject(m_Released.get(), INFINITE);
        return ERROR_GEN_FAILURE;
    });
    ASSERT_EQ(service.InitAdapter(adapter), 0u);
    ASSERT_EQ(WaitForSingleObject(m_Entered.get(), kPatienceMs), WAIT_OBJECT_0);

    service.DeinitService();
    EXPECT_FALSE(machine.module.Unload());
    SetEvent(m_Released.get());

    EXPECT_TRUE(WaitUntil([] { return !GetModuleHandleA("TavrixIhv.dll"); }));
    EXPECT_THAT(service.Calls(Api::RequestVirtualStation), IsEmpty());
}

TEST_F(ServiceLife, ShutdownWaitsForAMessageThreadThatIsLate)
{
    ASSERT_EQ(machine.Start(), 0u);
    machine.module.Hook("GetSystemPowerStatus", [this](SYSTEM_POWER_STATUS* status) {
        SetEvent(m_Entered.get());
        EXPECT_TRUE(machine.traces.WaitForText("Resetting the TAVRIX_OLVAST_STACK_UP"));
        return GetSystemPowerStatus(status);
    });
    SendNotifyMessageA(HiddenWindow(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
    ASSERT_EQ(WaitForSingleObject(m_Entered.get(), kPatienceMs), WAIT_OBJECT_0);

    service.DeinitService();
    EXPECT_TRUE(machine.traces.Has("Failed to terminate message handler thread: WAIT_TIMEOUT"));
    ExpectNothingLeft();
}

TEST_F(ServiceLife, AdapterThatArrivesDuringShutdownIsRefusedAndForgotten)
{
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    adapter.driver.On(kOidEthernetAddress, [&](const OidRequest& request) {
        service.Handlers().Dot11ExtIhvDeinitService();
        return adapter.driver.ServeFromState(request);
    });
    EXPECT_EQ(service.InitAdapter(adapter), kInvalidParameter);

    ASSERT_EQ(machine.Start(), 0u);
    EXPECT_EQ(machine.Request(kListAdapters).length, 0u);
}

struct StartFailure {
    const char* name;
    void (*cause)(Machine&);
    const char* trace;
};

class FailedStart : public ServiceLife, public testing::WithParamInterface<StartFailure> {};

TEST_P(FailedStart, LeavesNothingBehindAndHandlersAnswerInvalidParameter)
{
    GetParam().cause(machine);
    EXPECT_EQ(machine.Start(), kInvalidParameter);
    EXPECT_TRUE(machine.traces.Has(GetParam().trace));
    // Only a thread that ran at all lets the start go on to the WLAN API.
    const bool threadRan = std::string_view(GetParam().name) != "NoMessageThread";
    EXPECT_EQ(machine.wlan.Snapshot().clients.size(), threadRan ? 1u : 0u);
    EXPECT_FALSE(Client().IsConnected());
    EXPECT_FALSE(Handle(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Q17SharedMemoryMutex_Vista0")));
    EXPECT_FALSE(IsEventSet(kStackUp));

    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    EXPECT_EQ(service.InitAdapter(adapter), kInvalidParameter);
    EXPECT_EQ(service.AdapterReset(adapter), kInvalidParameter);
    EXPECT_EQ(service.ProcessUIResponse({}, {1}), kInvalidParameter);
    EXPECT_EQ(service.IsUIRequestPending({}), std::nullopt);

    service.DeinitService();
    ExpectNothingLeft();
}

void RefuseLastReplyEvent(Machine& machine)
{
    machine.module.Hook("CreateEventA", [](SECURITY_ATTRIBUTES* security, BOOL manual, BOOL set, const char* name) {
        const bool refused = name && std::string_view(name) == "Global\\Q17RxDataPresentEvent_Vista9";
        return refused ? nullptr : CreateEventA(security, manual, set, name);
    });
}

const StartFailure kStartFailures[] = {
    {"NoMessageThread", [](Machine& m) { m.threads.AllowOnly(0); }, "Failed to create Service message handler thread"},
    {"NoWindow", [](Machine& m) { m.module.Hook("CreateWindowExA", [] { return HWND{}; }); }, "CreateWindow failed."},
    {"NoMessages", [](Machine& m) { m.module.Hook("RegisterWindowMessageA", [] { return 0u; }); },
     "RegisterWindowMessage failed."},
    {"NoMutex", [](Machine& m) { m.module.Hook("CreateMutexA", [] { return HANDLE{}; }); }, "CreateMutex failed."},
    {"NoSection", [](Machine& m) { m.module.Hook("CreateFileMappingA", [] { return HANDLE{}; }); },
     "CreateFileMapping failed."},
    {"NoView", [](Machine& m) { m.module.Hook("MapViewOfFile", [] { return HANDLE{}; }); }, "MapViewOfFile failed."},
    {"NoReplyEvent", RefuseLastReplyEvent, "CreateEvent failed."},
    {"TooOldASystem",
     [](Machine& m) {
         m.SetWindowsVersion({4, 0, 1381});
     },
     "Unknown error during initialization."},
    {"NoRequestThread", [](Machine& m) { m.threads.AllowOnly(1); }, "Starting a thread failed."},
    {"NoPluginHost", [](Machine& m) { m.threads.AllowOnly(2); }, "Unknown error during initialization."},
};

INSTANTIATE_TEST_SUITE_P(, FailedStart, testing::ValuesIn(kStartFailures),
                         [](const auto& test) { return test.param.name; });

} // namespace
} // namespace sim
