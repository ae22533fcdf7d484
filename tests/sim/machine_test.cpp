// The other tests rely on the machine to notice what the DLL must not do; here the test plays the DLL.

#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using SimulatedMachine = UnstartedMachineTest;

TEST_F(SimulatedMachine, ReportsEachBreachOfTheFrameworksRules)
{
    const HANDLE adapter = machine.InstallAdapter(Generation::Dovrin).Handle();
    const HANDLE session = service.OpenSession();
    void* buffer = nullptr;
    service.apis.Dot11ExtPreAssociateCompletion(adapter, session, 0, 0);
    service.apis.Dot11ExtAllocateBuffer(8, &buffer);
    service.apis.Dot11ExtFreeBuffer(buffer);
    EXPECT_THAT(machine.violations.Take(), testing::IsEmpty());

    service.apis.Dot11ExtPreAssociateCompletion(adapter, session, 0, 0);
    service.apis.Dot11ExtFreeBuffer(buffer);
    service.apis.Dot11ExtStopOneX(&buffer);
    EXPECT_THAT(machine.violations.Take(),
                ElementsAre(HasSubstr("completed twice"), HasSubstr("freed twice"), HasSubstr("no adapter")));
}

TEST_F(SimulatedMachine, DriverAnswersFromWhatWasSetUnlessToldToFail)
{
    constexpr uint32_t kOid = 0xFF100001;
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    const auto exchange = [&](uint32_t type, uint32_t word) {
        Bytes block = Bytes::Words({kOid, type, 16, type, 0, word});
        DWORD size = static_cast<DWORD>(block.size());
        service.apis.Dot11ExtNicSpecificExtension(adapter.Handle(), size, block.data(), &size, block.data());
        return block.From(16);
    };

    EXPECT_EQ(exchange(1, 99), Bytes::Words({0, 0}));
    exchange(2, 7);
    EXPECT_EQ(exchange(1, 99), Bytes::Words({0, 7}));
    adapter.driver.FailWithStatus(kOid, 5);
    EXPECT_EQ(exchange(2, 8).U32(0), 5u);
    EXPECT_EQ(adapter.driver.Stored(kOid), Bytes::Words({7}));
}

TEST_F(SimulatedMachine, StandInsReachTheMachineOfTheProgram)
{
    Module provider(ProgramFolder() + "NelwaPROV.dll");
    ASSERT_TRUE(provider.Load());
    provider.Export<void(uint32_t, uint32_t, const void*, uint32_t)>("PulseTavrixQosEvent")(0, 3, "ab", 2);
    ASSERT_EQ(machine.provider.qosEvents.All().size(), 1u);
    EXPECT_EQ(machine.provider.qosEvents.All()[0].data, Bytes::FromText("ab"));

    Module wlan("wlanapi.dll");
    ASSERT_TRUE(wlan.Load());
    DWORD version = 0;
    HANDLE client = nullptr;
    wlan.Export<decltype(WlanOpenHandle)>("WlanOpenHandle")(2, nullptr, &version, &client);
    EXPECT_EQ(machine.wlan.Snapshot().clients.count(client), 1u);
}

TEST(Hooks, AreInPlaceBeforeTheInitialisersOfEveryLoad)
{
    int sections = 0;
    Module library(ProgramFolder() + "Quillog.dll");
    library.Hook("InitializeCriticalSection", [&](CRITICAL_SECTION* section) {
        ++sections;
        InitializeCriticalSection(section);
    });
    for (int load = 0; load < 2; ++load) {
        sections = 0;
        ASSERT_TRUE(library.Load());
        EXPECT_GT(sections, 0);
        ASSERT_TRUE(library.Unload());
    }
}

TEST(Pulses, WakeAWaiterThatWasBuiltBeforeThem)
{
    const EventWaiter waiter("Global\\Pulsed");
    const EventWaiter other("Global\\NotPulsed");
    PulseEvent(Handle(OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\Pulsed")).get());
    EXPECT_TRUE(waiter.Woke());
    EXPECT_FALSE(other.Woke(0));
}

} // namespace
} // namespace sim
