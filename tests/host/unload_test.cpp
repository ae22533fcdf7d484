// The service's process outlives the DLL by far, so a load must leave nothing behind in it.

#include "sim/plugins.h"
#include "tests/security/profile/stored_sections.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/release_dll.h"

namespace sim {
namespace {

using testing::IsEmpty;

constexpr uint32_t kReadPolicies = 824;

// Counts the process's handles, but for this program's own events: each of its mutexes creates one when it is first
// contended, in whichever round that happens. They are told apart by their access mask.
class HandleCounter {
public:
    size_t Count() const
    {
        // Wine's GetProcessHandleCount always answers 0.
        constexpr int kHandleInformation = 16;
        constexpr size_t kFirstEntry = 8;
        constexpr size_t kEntrySize = 24;
        constexpr size_t kAccessOffset = 16;
        const auto query = reinterpret_cast<LONG (*)(int, void*, ULONG, ULONG*)>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
        Bytes table(1 << 20);
        EXPECT_EQ(query(kHandleInformation, table.data(), static_cast<ULONG>(table.size()), nullptr), 0);

        size_t count = 0;
        for (size_t index = 0; index < table.U32(0); ++index) {
            const size_t entry = kFirstEntry + index * kEntrySize;
            count += table.U32(entry) == GetCurrentProcessId() && table.U32(entry + kAccessOffset) != kOwnAccess;
        }
        return count;
    }

private:
    static constexpr DWORD kOwnAccess = EVENT_ALL_ACCESS & ~WRITE_OWNER;

    static HANDLE CreateOwnEvent(SECURITY_ATTRIBUTES* security, BOOL manual, BOOL set, const char* name)
    {
        const DWORD flags = (manual ? CREATE_EVENT_MANUAL_RESET : 0) | (set ? CREATE_EVENT_INITIAL_SET : 0);
        return CreateEventExA(security, name, flags, kOwnAccess);
    }

    const ImportHook m_Hook{GetModuleHandleA(nullptr), "CreateEventA", reinterpret_cast<void*>(&CreateOwnEvent)};
};

// The blocks that the DLL holds of the C runtime's heap, which it shares with the rest of the process.
class HeapWatch {
public:
    void Watch(Module& module)
    {
        module.Hook("malloc", [this](size_t size) { return IsRefused() ? nullptr : Note(std::malloc(size), size); });
        module.Hook("calloc",
                    [this](size_t count, size_t size) { return Note(std::calloc(count, size), count * size); });
        module.Hook("realloc", [this](void* block, size_t size) {
            Forget(block);
            return Note(std::realloc(block, size), size);
        });
        module.Hook("free", [this](void* block) {
            Forget(block);
            std::free(block);
        });
    }

    void RefuseThisThreadOnce() { m_RefusedThread = GetCurrentThreadId(); }

    std::vector<size_t> SizesHeld()
    {
        const std::lock_guard lock(m_Lock);
        std::vector<size_t> sizes;
        for (const auto& [block, size] : m_Blocks)
            sizes.push_back(size);
        return sizes;
    }

private:
    bool IsRefused()
    {
        DWORD thread = GetCurrentThreadId();
        return m_RefusedThread.compare_exchange_strong(thread, 0);
    }

    void* Note(void* block, size_t size)
    {
        const std::lock_guard lock(m_Lock);
        if (block)
            m_Blocks[block] = size;
        return block;
    }

    void Forget(void* block)
    {
        const std::lock_guard lock(m_Lock);
        m_Blocks.erase(block);
    }

    std::atomic<DWORD> m_RefusedThread = 0;
    std::mutex m_Lock;
    std::map<void*, size_t> m_Blocks;
};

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

        heap.RefuseThisThreadOnce();
        EXPECT_EQ(service.AdapterReset(adapter), DWORD{ERROR_INVALID_PARAMETER});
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
