#include "tests/support/machine_fixture.h"

#include <filesystem>
#include <fstream>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr char kDebugDelaysFile[] = "C:\\DebugDelays.ini";
constexpr char kSetProperty[] = "WlanHostedNetworkSetProperty";

class VirtualStation : public UnstartedMachineTest {
protected:
    VirtualStation()
    {
        machine.InstallPanFeature();
        service.GrantVirtualStations(false);
    }

    ~VirtualStation() override { std::filesystem::remove(kDebugDelaysFile); }

    void DisableHostedNetwork()
    {
        machine.wlan.Change(
            [](Wlan::State& state) { state.hostedProperties[wlan_hosted_network_opcode_enable] = Bytes::Words({0}); });
    }

    // Returns when the thread that the arrival started, if any, has ended. The adapter is of no known generation, so
    // that it has no pauses or threads of its own.
    void StartWithAdapter()
    {
        EXPECT_EQ(machine.Start(), 0u);
        const size_t threads = machine.threads.Running();
        Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
        adapter.classKey.SetText("CLSGUID", "{00000000-0000-0000-0000-000000000000}");
        EXPECT_EQ(service.InitAdapter(adapter), 0u);
        EXPECT_TRUE(WaitUntil([&] { return machine.threads.Running() == threads; }));
    }

    std::vector<Call> Requests() const { return service.Calls(Api::RequestVirtualStation); }

    const Handle m_Resume{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(VirtualStation, PhysicalAdapterGetsAStationThatAsksForNoneItself)
{
    service.GrantVirtualStations(true);
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& adapter = machine.AddAdapter();
    ASSERT_TRUE(service.WaitForVirtualStation(adapter));
    EXPECT_EQ(machine.Request(799).length, 1256u);
    machine.Stop();

    ASSERT_THAT(Requests(), SizeIs(1));
    EXPECT_EQ(Requests()[0].adapter, adapter.Handle());
}

TEST_F(VirtualStation, DisabledHostedNetworkIsEnabledAndGivenTimeFirst)
{
    DisableHostedNetwork();
    service.OnCall(Api::RequestVirtualStation, [this](const Call&) {
        EXPECT_EQ(machine.wlan.Snapshot().hostedProperties[wlan_hosted_network_opcode_enable], Bytes::Words({1}));
        EXPECT_THAT(machine.clock.pauses.All(), ElementsAre(1000, 1000));
    });
    StartWithAdapter();

    EXPECT_THAT(Requests(), SizeIs(1));
    EXPECT_THAT(machine.wlan.Snapshot().clients, SizeIs(1));
    EXPECT_EQ(machine.wlan.Snapshot().allocations, 0u);
}

TEST_F(VirtualStation, HostedNetworkThatCannotBeEnabledDoesNotStopTheRequest)
{
    DisableHostedNetwork();
    machine.wlan.Fail(kSetProperty, ERROR_ACCESS_DENIED);
    StartWithAdapter();

    EXPECT_THAT(Requests(), SizeIs(1));
    EXPECT_THAT(machine.clock.pauses.All(), ElementsAre(1000));
}

TEST_F(VirtualStation, ShutdownCutsTheDelayShort)
{
    std::ofstream(kDebugDelaysFile) << "[DebugDelays]\nRequestVirtualStationDelay=1\n";
    machine.clock.SpeedUpPauses(1);
    ASSERT_EQ(machine.Start(), 0u);
    machine.AddAdapter();
    ASSERT_TRUE(machine.clock.pauses.WaitFor([](DWORD pause) { return pause == 5000; }));

    const ULONGLONG began = GetTickCount64();
    service.DeinitService();
    EXPECT_LT(GetTickCount64() - began, 4000u);
    EXPECT_EQ(machine.threads.Running(), 0u);
    EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(VirtualStation, AdapterThatLeavesDuringTheDelayAsksForNothing)
{
    ASSERT_EQ(machine.Start(), 0u);
    const size_t threads = machine.threads.Running();
    machine.module.Hook("GetFileAttributesA", [this](const char* path) {
        if (std::string_view(path).ends_with("PelnoApi.dll"))
            WaitForSingleObject(m_Resume.get(), kPatienceMs);
        return GetFileAttributesA(path);
    });
    machine.RemoveAdapter(machine.AddAdapter());
    SetEvent(m_Resume.get());

    ASSERT_TRUE(WaitUntil([&] { return machine.threads.Running() == threads; }));
    EXPECT_THAT(Requests(), IsEmpty());
}

struct Installation {
    const char* name;
    void (*prepare)(Machine&);
    // Empty when no station is requested.
    std::vector<DWORD> pauses;
};

class Gate : public VirtualStation, public testing::WithParamInterface<Installation> {};

TEST_P(Gate, DecidesWhetherAndWhenTheStationIsRequested)
{
    GetParam().prepare(machine);
    StartWithAdapter();

    EXPECT_EQ(machine.clock.pauses.All(), GetParam().pauses);
    EXPECT_EQ(Requests().size(), GetParam().pauses.size());
    EXPECT_EQ(machine.wlan.CallCount(kSetProperty), 0u);
}

void RemoveFeatureLibrary(Machine&)
{
    std::filesystem::remove(kProductFolder + "PelnoApi.dll");
}

const Installation kInstallations[] = {
    {"Installed", [](Machine&) {}, {1000}},
    {"NotInstalled", RemoveFeatureLibrary, {}},
    {"SwitchedOff", [](Machine& m) { m.settings.Set(Settings::kPanDisabled, 1); }, {}},
    {"OtherSettingValue", [](Machine& m) { m.settings.Set(Settings::kPanDisabled, 2); }, {1000}},
    {"SettingUnreadable",
     [](Machine& m) {
         RemoveFeatureLibrary(m);
         m.settings.Set(Settings::kPanDisabled, std::nullopt);
     },
     {1000}},
    {"FolderUnreadable",
     [](Machine& m) {
         kProductKey.DeleteValue("QuarvoBinDir");
         m.settings.Set(Settings::kPanDisabled, 1);
     },
     {1000}},
    {"Vista", [](Machine& m) { m.SetWindowsVersion(kWindowsVista); }, {}},
    {"EarlyWindows7",
     [](Machine& m) {
         m.SetWindowsVersion({6, 1, 7056});
     },
     {5000}},
    {"Windows10", [](Machine& m) { m.SetWindowsVersion(kWindows10); }, {1000}},
    {"FunctionWithheld", [](Machine& m) { m.service.virtualStationApis.Dot11ExtRequestVirtualStation = nullptr; }, {}},
};

INSTANTIATE_TEST_SUITE_P(, Gate, testing::ValuesIn(kInstallations), [](const auto& test) { return test.param.name; });

} // namespace
} // namespace sim
