// The service's process outlives the DLL by far, so a load must leave nothing behind in it.

#include "sim/leak_watch.h"
#include "sim/plugins.h"
#include "tests/security/profile/stored_sections.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/release_dll.h"

namespace sim {
namespace {

using testing::IsEmpty;

constexpr uint32_t kReadPolicies = 824;

// The thread-local and the fiber-local slot that the next caller would get.
std::pair<DWORD, DWORD> FirstFreeSlots()
{
    const std::pair slots(TlsAlloc(), FlsAlloc(nullptr));
    TlsFree(slots.first);
    FlsFree(slots.second);
    return slots;
}

std::wstring Widen(std::string_view text)
{
    return {text.begin(), text.end()};
}

class ReleaseDll : public testing::TestWithParam<bool> {
protected:
    // Two kinds of adapter, a client's request, a profile that libcrypto has to open, and an exception on a thread that
    // outlives the DLL.
    void LiveOnce(Adapter& adapter, Adapter& station)
    {
        Service& service = machine.service;
        ASSERT_EQ(machine.Start(), 0u);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
        ASSERT_EQ(service.InitAdapter(station), 0u);
        EXPECT_TRUE(machine.Request(adapter, kReadPolicies).Answered());

        const Network network{.profile = {Widen(tavrix::kStoredConnSection), Widen(tavrix::kStoredSecSection)}};
        EXPECT_EQ(service.ValidateProfile(adapter, network).result, 0u);
        const Outcome connection = service.PerformPreAssociate(adapter, network);
        ASSERT_EQ(connection.result, 0u);
        EXPECT_TRUE(service.WaitForCompletion(connection));

        // The copy of the sections is the first thing that the validation allocates.
        heap.RefuseThisThreadOnce();
        EXPECT_EQ(service.ValidateProfile(adapter, network).result, DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(service.AdapterReset(adapter), 0u);
        machine.Unload();
    }

    const HandleCounter handles;
    HeapWatch heap;
    Machine machine{tavrix::ReleaseDllPath()};
};

TEST_P(ReleaseDll, IsLoadedUsedAndUnloadedRepeatedlyWithoutLeakingAHandleASlotOrMemory)
{
    heap.Watch(machine.module);
    if (!GetParam())
        machine.RemoveMakerLibraries();
    InstallPlugin(machine, kSessionPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    Adapter& station = machine.InstallVirtualStation(adapter);

    // Windows' own libraries open handles at their first use and keep them, Wine's COM even when it is unloaded.
    ASSERT_TRUE(LoadLibraryA("ole32.dll"));
    LiveOnce(adapter, station);
    const size_t handleCount = handles.Count();
    const auto slots = FirstFreeSlots();

    for (int round = 0; round < 12; ++round)
        LiveOnce(adapter, station);

    EXPECT_EQ(handles.Count(), handleCount);
    EXPECT_EQ(FirstFreeSlots(), slots);
    EXPECT_THAT(heap.SizesHeld(), IsEmpty());
    EXPECT_THAT(machine.violations.All(), IsEmpty());
    EXPECT_EQ(machine.traces.Has("successfully registered"), GetParam());
    EXPECT_TRUE(!GetParam() || machine.traces.Has("Run- Loading: Plugin"));
}

INSTANTIATE_TEST_SUITE_P(, ReleaseDll, testing::Bool(),
                         [](const auto& test) { return test.param ? "WithMakerLibraries" : "WithoutMakerLibraries"; });

} // namespace
} // namespace sim
