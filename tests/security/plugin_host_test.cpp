/*
 * Exercises a plugin host from the loading of its libraries to their unloading, with plugins and
 * adapters that record what reaches them. A test installs its plugins first and then calls
 * StartWithAdapter, since the host looks for libraries as it starts; after that it drives the host
 * directly or lets a plugin call back into it. The assertions read the recorded calls, the traces
 * and the results. Tests about threads hold a call open, several of them with the shared event
 * proceed, and check what the host does meanwhile.
 */
#include "tests/security/plugin_host_fixture.h"

namespace tavrix {
namespace {

using sim::Plugin;
using sim::PluginCall;
using sim::PluginFile;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using enum KmmdlPluginId;

using PluginLoading = PluginHostTest;
using PluginContexts = PluginHostTest;
using PluginLifetime = PluginHostTest;

TEST_F(PluginLoading, OnlyASignedCompleteAndWillingLibraryStays)
{
    Plugin& unsignedOne = Install(1, PluginFile::Unsigned);
    Plugin& altered = Install(4, PluginFile::Altered);
    Plugin& incomplete = Install(16, PluginFile::Incomplete);
    Plugin& unwilling = Install(128);
    Plugin& good = Install(32);
    // S_FALSE passes the SUCCEEDED test, so this plugin stays out only if the host asks for
    // exactly S_OK.
    unwilling.Fail(Plugin::kInitialize, S_FALSE);
    StartWithAdapter();

    // Loading already runs a library's entry point, so a bad signature has to be refused before
    // the load, with one trace line for each of the two files.
    EXPECT_EQ(unsignedOne.loads + altered.loads, 0);
    EXPECT_THAT(machine.traces.Find("Run- Unable to verify the digital signature"), SizeIs(2));
    EXPECT_TRUE(machine.traces.Has("Run- Error loading: [Plugin16.dll]"));
    EXPECT_THAT(incomplete.calls.All(), IsEmpty());
    // The one call is the refused kInitialize; a plugin that did not start gets no kRelease
    // either.
    EXPECT_THAT(unwilling.calls.All(), SizeIs(1));
    EXPECT_FALSE(incomplete.IsLoaded() || unwilling.IsLoaded());
    EXPECT_TRUE(machine.traces.Has("Run- Loading: Plugin32.dll v0.2 - Stand-in ( 00000020 )"));
    EXPECT_TRUE(good.IsLoaded());
    EXPECT_TRUE(host.KMMDL_GetPlugin(*adapter, eKmmdlWsc));
}

TEST_F(PluginLoading, SecondLibraryOfAnIdIsUnloadedWithoutBeingInitialised)
{
    Plugin& first = Install(16, PluginFile::Signed, "a.dll");
    Plugin& second = Install(16, PluginFile::Signed, "b.dll");
    StartWithAdapter();

    EXPECT_TRUE(first.Context(mac));
    // One load and no call: the clash of ids is noticed after loading but before kInitialize, and
    // the library met first keeps the id.
    EXPECT_EQ(second.loads, 1);
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_THAT(second.calls.All(), IsEmpty());
}

TEST_F(PluginLoading, FileCannotBeSwappedBetweenItsCheckAndItsLoad)
{
    Plugin& plugin = Install(16);
    std::vector<DWORD> errors;
    // Runs in place of LoadLibraryA, so after the host's check and just before the real load, and
    // tries to open the file for writing and for deletion.
    const auto attack = [&](const char* path) {
        if (plugin.Path() == path) {
            for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
                // Sharing everything here means that a sharing violation can only come from a
                // handle that is already open on the file.
                const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
                const UniqueHandle file(CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr));
                errors.push_back(file ? ERROR_SUCCESS : GetLastError());
            }
        }
        // Only the import of LoadLibraryA is replaced, so LoadLibraryExA without flags does the
        // same load and does not come back here.
        return LoadLibraryExA(path, nullptr, 0);
    };
    const sim::ImportHook hook(ThisModule(), "LoadLibraryA", sim::AsFunction(attack));
    StartWithAdapter();

    // Exactly two entries, one for each kind of access, also show that the file passed through the
    // hook just once.
    EXPECT_THAT(errors, ElementsAre(ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(plugin.IsLoaded());
}

TEST_F(PluginLoading, BaseFolderIsNeverTheCurrentFolderOrADrivesRoot)
{
    // The expected folders carry no trailing backslash, so the last character of the program's
    // folder is cut off.
    const std::string own = sim::ProgramFolder().substr(0, sim::ProgramFolder().size() - 1);
    // The first three settings are full paths and are used, less a trailing backslash. The others
    // fall back to the program's own folder: they are empty, depend on the current folder or
    // drive, or name a drive's root, as C:\bin\.. does once it is resolved.
    const std::pair<const char*, std::string> cases[] = {
        {"D:\\Tavrix\\", "D:\\Tavrix"},
        {"D:\\Tavrix", "D:\\Tavrix"},
        {"\\\\server\\share\\bin", "\\\\server\\share\\bin"},
        {"", own},
        {".\\", own},
        {"bin", own},
        {"\\bin", own},
        {"C:bin", own},
        {"C:\\", own},
        {"C:\\bin\\..", own},
        {"\\\\?\\C:\\", own},
    };
    for (const auto& [setting, folder] : cases) {
        sim::kProductKey.SetText("QuarvoBinDir", setting);
        EXPECT_EQ(Kmmdl::GetPluginBaseDir(), folder) << setting;
    }
    // With the setting gone altogether, the search has to use the program's own folder as well.
    sim::kProductKey.Delete();
    EXPECT_EQ(host.KMMDL_Initialize(), S_OK);
    EXPECT_TRUE(machine.traces.Has("looking for plugins in [" + own + "\\KmmdlPlugins\\*.dll]"));
}

TEST_F(PluginLoading, PluginWrittenWithTheAuthorsHeaderWorks)
{
    Install(1, PluginFile::Example);
    StartWithAdapter();
    host.PostEvent(*adapter, kMessageLinkUp);

    const auto status = host.KMMDL_GetPlugin<CKmmdlStatusPluginIf>(*adapter, eKmmdlStatus).Lock();
    ASSERT_TRUE(status);
    uint32_t links = 0;
    // PostEvent does not wait for the plugin, so the count is polled until the event has arrived.
    EXPECT_TRUE(sim::WaitUntil([&] { return status->GetState(&links) == S_OK && links == 1; }));
}

TEST_F(PluginContexts, DescribeTheAdapter)
{
    Plugin& plugin = Install(16);
    adapter->record.serviceHandle = reinterpret_cast<HANDLE>(0x1122334455667788);
    adapter->record.guid = {0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
    adapter->record.guidText = "{name}";
    StartWithAdapter();

    // The whole 576 bytes are compared, so those not set here have to be zero. The GUID's first
    // three fields lie in memory with their low byte first: 0x04030201 becomes 01 02 03 04, which
    // is why the expected bytes simply count up.
    sim::Bytes expected(576);
    expected.Put(0, mac).PutU64(16, reinterpret_cast<uintptr_t>(adapter.get())).PutU64(32, 0x1122334455667788);
    expected.Put(40, sim::Bytes::FromHex("0102030405060708090A0B0C0D0E0F10")).PutU32(56, 1);
    EXPECT_EQ(plugin.ReadContext(mac), expected.PutText(60, "{name}").PutU32(572, 9));
}

// Contexts are made from the lowest id upwards and stop at the first refusal: with 4, 16 and 128
// installed and 16 refusing, 4 keeps its context and 128 gets none for this adapter.
TEST_F(PluginContexts, RefusalLeavesHigherIdsWithoutOneForThatAdapterOnly)
{
    Plugin& low = Install(4);
    Plugin& refusing = Install(16);
    Plugin& high = Install(128);
    refusing.On(Plugin::kInitializeContext,
                [this](const PluginCall& call) { return call.adapter == mac ? E_FAIL : S_OK; });
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);

    EXPECT_TRUE(host.KMMDL_GetPlugin(*adapter, eKmmdlWpaAp));
    EXPECT_FALSE(host.KMMDL_GetPlugin(*adapter, eKmmdlSession));
    EXPECT_FALSE(high.Context(mac));
    EXPECT_TRUE(host.KMMDL_GetPlugin(*other, eKmmdlP2PDot1x));

    EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
    // Only a plugin that accepted a context is told of its release; the one that refused has
    // nothing to free.
    EXPECT_THAT(low.Calls(Plugin::kReleaseContext), SizeIs(1));
    EXPECT_THAT(refusing.Calls(Plugin::kReleaseContext), IsEmpty());
}

TEST_F(PluginContexts, EveryPairOfAdapterAndPluginHasItsOwn)
{
    // Ids whose digits end alike would run together in a key made of texts.
    const std::map<uint32_t, Plugin*> plugins = {{8, &Install(8)}, {28, &Install(28)}, {128, &Install(128)}};
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);

    for (const auto& [id, plugin] : plugins) {
        for (const auto& target : {adapter, other}) {
            // The call enters through the interface found for one adapter and has to reach the
            // library with that adapter's context.
            host.KMMDL_GetPlugin(*target, KmmdlPluginId{id}).Lock()->Stop();
            EXPECT_EQ(plugin->calls.All().back().adapter, target->record.mac);
            // The raw context pointer that the host handed out has to lead back to the same object
            // as the adapter does.
            const auto* context = static_cast<_KMMDL_ADAPTER_CONTEXT*>(plugin->Context(target->record.mac));
            EXPECT_EQ(host.KMMDL_GetPlugin(context, KmmdlPluginId{id}).Lock(),
                      host.KMMDL_GetPlugin(*target, KmmdlPluginId{id}).Lock());
        }
        // One Stop for each of the two adapters; a mixed-up lookup would give one plugin more and
        // another fewer.
        EXPECT_THAT(plugin->Calls(Plugin::kStop), SizeIs(2));
    }
}

TEST_F(PluginContexts, ActivationStopsWhicheverPluginWasActive)
{
    Plugin& session = Install(16);
    Plugin& wsc = Install(32);
    StartWithAdapter();
    EXPECT_EQ(host.DeactivatePlugin(*adapter), E_FAIL);
    // An adapter that was not added gives E_INVALIDARG, while an id without a plugin gives E_FAIL
    // further down.
    EXPECT_EQ(host.ActivatePlugin(*other, eKmmdlSession, {}), E_INVALIDARG);

    EXPECT_EQ(host.ActivatePlugin(*adapter, eKmmdlSession, TextBytes("first")), S_OK);
    EXPECT_EQ(host.ActivatePlugin(*adapter, eKmmdlSession, TextBytes("again")), S_OK);
    // No library has this id, and the refusal comes before the active plugin is touched, so
    // session stays active.
    EXPECT_EQ(host.ActivatePlugin(*adapter, eKmmdlWpaAp, {}), E_FAIL);
    EXPECT_EQ(session.ActivePlugin(mac), 16u);
    EXPECT_EQ(session.calls.All().back().data.Text(0), "again");

    wsc.Fail(Plugin::kStart, E_ABORT);
    wsc.Fail(Plugin::kStop, E_PENDING);
    EXPECT_EQ(host.ActivatePlugin(*adapter, eKmmdlWsc, {}), E_ABORT);
    // Slot 3 is Start and slot 4 is Stop: the first activation gives 3, the second 4 and 3, and
    // the switch to wsc the last 4.
    EXPECT_THAT(session.Slots(), ElementsAre(3, 4, 3, 4));
    // A failed Start still leaves wsc active, so there is something to deactivate. The result of
    // its Stop is passed on, yet the role is cleared.
    EXPECT_EQ(host.DeactivatePlugin(*adapter), E_PENDING);
    EXPECT_EQ(wsc.ActivePlugin(mac), 0u);
}

TEST_F(PluginLifetime, StartsOnceStopsOnceAndStartsAgain)
{
    Plugin& plugin = Install(16);
    EXPECT_EQ(host.Shutdown(), E_FAIL);
    // Before the host has started, an adapter is accepted with S_OK but not kept, as the failing
    // removal shows.
    EXPECT_EQ(host.KMMDL_AddAdapter(adapter), S_OK);
    EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), E_INVALIDARG);

    for (size_t round = 1; round <= 2; ++round) {
        StartWithAdapter();
        EXPECT_EQ(host.KMMDL_Initialize(), E_FAIL);
        EXPECT_EQ(host.KMMDL_AddAdapter(adapter), E_FAIL);
        // This handle does not keep the plugin alive: it turns false once the host has shut down.
        const auto kept = host.KMMDL_GetPlugin(*adapter, eKmmdlSession);
        EXPECT_TRUE(kept);

        EXPECT_EQ(host.Shutdown(), S_OK);
        EXPECT_FALSE(kept);
        EXPECT_FALSE(plugin.IsLoaded());
        EXPECT_THAT(plugin.Calls(Plugin::kRelease), SizeIs(round));
        // Shutdown leaves the adapter registered, so it still has to be removed before the next
        // round can add it; after that the test holds the only reference.
        EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
        EXPECT_EQ(adapter.use_count(), 1);
    }
    EXPECT_THAT(plugin.Calls(Plugin::kReleaseContext), IsEmpty());
}

TEST_F(PluginLifetime, OnlyTheReleaseItselfMayUseAnAdapterThatIsBeingRemoved)
{
    Plugin& plugin = Install(16);
    plugin.On(Plugin::kReleaseContext, [&](const PluginCall&) {
        plugin.IndicateResult(mac, 1);
        // Joining inside the release means that the second thread has to be refused at once. If it
        // were made to wait for the removal, neither could finish, because the removal waits for
        // this handler.
        std::thread([&] { plugin.IndicateResult(mac, 2); }).join();
        return S_OK;
    });
    StartWithAdapter();

    EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
    EXPECT_THAT(adapter->requests.All(), ElementsAre("result 1"));
}

TEST_F(PluginLifetime, RemovalWaitsForTheEventInProgressAndDropsThoseQueued)
{
    Plugin& plugin = Install(16);
    Block(plugin, Plugin::kOnEvent);
    StartWithAdapter();
    const auto kept = host.KMMDL_GetPlugin(*adapter, eKmmdlSession);
    host.PostEvent(*adapter, kMessageLinkUp);
    host.PostEvent(*adapter, kMessageMicFailure);
    // Link up reaches the plugin as event 2 and blocks there, so the MIC failure posted after it
    // is still queued when the removal begins.
    ASSERT_TRUE(plugin.WaitForEvent(2));

    // Handles go dead before the removal waits for the running event. The context may be released
    // only after this thread lets that event finish.
    std::jthread unblock([&] {
        EXPECT_TRUE(sim::WaitUntil([&] { return !kept; }));
        EXPECT_THAT(plugin.Calls(Plugin::kReleaseContext), IsEmpty());
        proceed.Set();
    });
    EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
    EXPECT_TRUE(plugin.WaitForCall(Plugin::kReleaseContext));

    // The same object arriving again is another adapter.
    unblock.join();
    ASSERT_EQ(host.KMMDL_AddAdapter(adapter), S_OK);
    host.PostEvent(*adapter, kMessageLinkDown);
    // Waiting for a later event gives the queued event 5 its chance to turn up; the removal has to
    // have dropped it for good.
    ASSERT_TRUE(plugin.WaitForEvent(3));
    EXPECT_THAT(plugin.Events(5), IsEmpty());
    EXPECT_FALSE(kept);
}

TEST_F(PluginLifetime, RemovalUnderALockThatACallNeedsReturnsAndFinishesAfterTheCall)
{
    Plugin& plugin = Install(16);
    CQ17CriticalSection mainLock;
    // Each send needs the lock that the test holds during the removal, so a removal that waited
    // for the send would never return.
    adapter->duringSend = [&] { CAutoLock lock(mainLock); };
    StartWithAdapter();
    const std::weak_ptr<RecordingAdapter> watched = adapter;

    // Declared outside the block so that its destructor joins after the lock is released; joined
    // earlier, the sender could not finish.
    std::jthread sender;
    {
        CAutoLock lock(mainLock);
        sender = std::jthread([&] { EXPECT_EQ(plugin.Send(mac, {1}), ERROR_INVALID_STATE); });
        ASSERT_TRUE(sim::WaitUntil([&] { return !adapter->requests.All().empty(); }));
        EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
        // The test gives up its own reference, so from here the adapter lives only because the
        // host keeps it for the call still using it.
        adapter.reset();
        EXPECT_FALSE(watched.expired());
        EXPECT_THAT(plugin.Calls(Plugin::kReleaseContext), IsEmpty());
    }
    EXPECT_TRUE(sim::WaitUntil([&] { return watched.expired(); }));
    EXPECT_THAT(plugin.Calls(Plugin::kReleaseContext), SizeIs(1));
}

TEST_F(PluginLifetime, ShutdownLeavesALibraryLoadedUntilTheCallIntoItReturns)
{
    Plugin& plugin = Install(16);
    Block(plugin, Plugin::kStart);
    StartWithAdapter();
    const std::jthread caller([this] { EXPECT_EQ(host.ActivatePlugin(*adapter, eKmmdlSession, {}), S_OK); });
    ASSERT_TRUE(plugin.WaitForCall(Plugin::kStart));

    // Shutdown returns without waiting, and the release and the unload follow once the call has
    // left. Unloading at once would take away the code in which the caller still runs.
    EXPECT_EQ(host.Shutdown(), S_OK);
    EXPECT_TRUE(plugin.IsLoaded());
    EXPECT_THAT(plugin.Calls(Plugin::kRelease), IsEmpty());

    proceed.Set();
    EXPECT_TRUE(sim::WaitUntil([&] { return !plugin.IsLoaded(); }));
    EXPECT_THAT(plugin.Calls(Plugin::kRelease), SizeIs(1));
}

TEST_F(PluginLifetime, LibraryThatLeavesAThreadInsideTheHostIsNeverUnloaded)
{
    Plugin& plugin = Install(16, PluginFile::Signed, "Careless.dll");
    // Keeps the plugin's own thread inside the host throughout Shutdown; the time limit lets it
    // end even if the test fails early.
    adapter->duringSend = [this] { proceed.Wait(sim::kPatienceMs); };
    StartWithAdapter();
    const std::jthread sender([&] { plugin.Send(mac, {1}); });
    ASSERT_TRUE(sim::WaitUntil([&] { return !adapter->requests.All().empty(); }));

    EXPECT_EQ(host.Shutdown(), S_OK);
    // Unlike a call made by the host, this one began in the library and will return into its code.
    // So the plugin is released, but its library has to stay mapped.
    EXPECT_THAT(plugin.Calls(Plugin::kRelease), SizeIs(1));
    EXPECT_TRUE(plugin.IsLoaded());
    proceed.Set();
    // A loaded file cannot be deleted; keep it from the tests that follow.
    EXPECT_TRUE(MoveFileA(plugin.Path().c_str(), "C:\\Careless.dll"));
}

} // namespace
} // namespace tavrix
