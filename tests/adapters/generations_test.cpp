#include "tests/support/request_fixture.h"

namespace sim {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

constexpr uint32_t kOidCoexMode = 0xFF100300;
constexpr uint32_t kSetCoexMode = 951;
constexpr DWORD kShortTimeoutMs = 30;
constexpr DWORD kDefaultTimeoutMs = 300000;

using Generations = MachineTest;

TEST_F(Generations, EachServesWhatItInherits)
{
    using enum Generation;
    constexpr uint32_t kUnknown = 1;
    const struct {
        std::vector<Generation> generations;
        uint32_t mode11n, width24, thirdAntenna, coexMode;
    } kCases[] = {
        {{Basicabg}, kUnknown, kUnknown, kInvalidParameter, kUnknown},
        {{Dovrin}, 0, kNotSupported, kInvalidParameter, kUnknown},
        {{Harvo, Aldane, Fyrna, Istren, Galdet, Brevel, BrevelBT}, 0, 0, 0, kUnknown},
        {{Cyrrel, Eskolt}, 0, 0, 0, 0},
    };
    for (const auto& row : kCases) {
        for (const Generation generation : row.generations) {
            SCOPED_TRACE(Info(generation).name);
            const Adapter& adapter = machine.AddAdapter(generation);
            EXPECT_EQ(machine.Request(adapter, 975, Word(1)).status, row.mode11n);
            EXPECT_EQ(machine.Request(adapter, 976, Bytes::Words({1, 0})).status, row.width24);
            EXPECT_EQ(machine.Request(adapter, 762, Word(3)).status, row.thirdAntenna);
            EXPECT_EQ(machine.Request(adapter, 952).status, row.coexMode);
            EXPECT_TRUE(machine.Request(adapter, 762, Word(2)).Succeeded());
        }
    }
}

class Coexistence : public RequestTest<Generation::Cyrrel> {
protected:
    void LeaveInXorMode() { adapter.classKey.SetNumber("CoexistenceSystemMode", 1); }

    // Arrives with the default timer running, and gives the number of the DLL's threads without it.
    auto ArriveWithTimer()
    {
        LeaveInXorMode();
        Arrive();
        EXPECT_TRUE(machine.clock.timers.WaitFor([](DWORD length) { return length == kDefaultTimeoutMs; }));
        EXPECT_THAT(driver.Sets(kOidCoexMode), IsEmpty());
        return machine.threads.Running() - 1;
    }
};

TEST_F(Coexistence, ModeIsOneForTheServiceAndReachesLaterAdapters)
{
    Arrive();
    EXPECT_TRUE(machine.Request(kSetCoexMode, Word(1)).Succeeded());
    EXPECT_THAT(driver.Sets(kOidCoexMode), ElementsAre(Word(0), Word(1)));
    EXPECT_EQ(Stored("CoexistenceSystemMode"), "#1");

    driver.FailWithStatus(kOidCoexMode);
    EXPECT_EQ(machine.Request(kSetCoexMode, Word(2)).status, kGeneralFailure);
    EXPECT_EQ(Stored("CoexistenceSystemMode"), "#1");

    Adapter& later = machine.InstallAdapter(Generation::Eskolt);
    later.classKey.SetNumber("CoexistenceSystemMode", 1);
    service.InitAdapter(later);
    EXPECT_THAT(later.driver.Sets(kOidCoexMode), ElementsAre(Word(1)));
}

TEST_F(Coexistence, UnclaimedXorModeFallsBackOnEveryAdapter)
{
    Adapter& second = machine.InstallAdapter(Generation::Cyrrel);
    for (Adapter* each : {&adapter, &second}) {
        each->classKey.SetNumber("CoexistenceSystemMode", 1).SetNumber("WifiCoExFallbackTimeout", kShortTimeoutMs);
        service.InitAdapter(*each);
    }
    for (const Adapter* each : {&adapter, &second}) {
        EXPECT_TRUE(WaitUntil([each] { return each->classKey.Number("CoexistenceSystemMode") == 0u; }));
        EXPECT_THAT(each->driver.Sets(kOidCoexMode), ElementsAre(Word(0)));
    }
    EXPECT_THAT(machine.clock.timers.All(), Contains(kShortTimeoutMs));
}

TEST_F(Coexistence, ClaimingTheModeEndsTheFallback)
{
    const auto otherThreads = ArriveWithTimer();
    EXPECT_TRUE(machine.Request(kSetCoexMode, Word(1)).Succeeded());
    EXPECT_TRUE(WaitUntil([&] { return machine.threads.Running() <= otherThreads; }));
    EXPECT_THAT(driver.Sets(kOidCoexMode), ElementsAre(Word(1)));
}

TEST_F(Coexistence, FallbackEndsWithItsAdapter)
{
    const auto otherThreads = ArriveWithTimer();
    machine.RemoveAdapter(adapter);
    EXPECT_TRUE(WaitUntil([&] { return machine.threads.Running() <= otherThreads; }));
    EXPECT_THAT(driver.Sets(kOidCoexMode), IsEmpty());
}

TEST_F(Coexistence, TimeoutOfZeroMeansNoFallback)
{
    LeaveInXorMode();
    adapter.classKey.SetNumber("WifiCoExFallbackTimeout", 0);
    Arrive();
    machine.Stop();
    EXPECT_THAT(machine.clock.timers.All(), Not(Contains(0)));
    EXPECT_THAT(driver.Sets(kOidCoexMode), IsEmpty());
}

TEST_F(Coexistence, DriversModeSwitchIsPublished)
{
    Arrive();
    for (const auto& [data, isXor] : {std::pair{Bytes{1}, 1}, {Bytes{2}, 0}, {Bytes{}, 0}}) {
        machine.provider.events.Clear();
        driver.Indicate(80, data);
        const auto events = machine.provider.Events(1282);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].mac, adapter.mac);
        EXPECT_EQ(events[0].data, Word(isXor));
    }
}

TEST_F(Coexistence, RadioToggleIsStoredAndPublishedWithoutANamedEvent)
{
    Send(833, {0});
    driver.Indicate(9, {5, 6});
    driver.Indicate(9);
    EXPECT_EQ(Stored("RadioEnable"), "#1");
    EXPECT_EQ(Ask(803), Served({1, 0}));
    EXPECT_EQ(machine.provider.Events(258).at(0).data, (Bytes{5, 6}));
    EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_RF_TOGGLE_EVENT"), 0u);
}

} // namespace
} // namespace sim
