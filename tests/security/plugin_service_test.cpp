/*
 * Takes a plugin through the life of a whole service, which starts, gains an adapter, loses it and
 * stops, and compares the context and the calls that the plugin received.
 */
#include "sim/plugins.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::Field;

using PluginsInTheService = UnstartedMachineTest;

TEST_F(PluginsInTheService, FollowTheLifeOfTheServiceAndItsAdapters)
{
    Plugin& plugin = InstallPlugin(machine, kSessionPlugin);
    ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});
    Adapter& adapter = machine.AddAdapter(Generation::Harvo);

    const Bytes context = plugin.ReadContext(adapter.mac);
    ASSERT_EQ(context.size(), 576u);
    EXPECT_EQ(context.U64(32), reinterpret_cast<uintptr_t>(adapter.Handle()));
    EXPECT_EQ(context.Slice(40, 16), Bytes::Copy(&adapter.guid, sizeof(GUID)));
    EXPECT_EQ(context.Text(60), adapter.guidText);
    EXPECT_EQ(context.U32(572), 9u);

    machine.RemoveAdapter(adapter);
    // The plugin still has the old context, which is refused now that its adapter is gone.
    EXPECT_EQ(plugin.Send(adapter.mac, {1}), E_FAIL);
    machine.Stop();

    EXPECT_FALSE(plugin.IsLoaded());
    // Events may come in between, so they are left out; what remains has to be exactly these four
    // calls in this order.
    EXPECT_THAT(
        plugin.calls.Where([](const PluginCall& call) { return call.slot != Plugin::kOnEvent; }),
        ElementsAre(Field(&PluginCall::slot, Plugin::kInitialize), Field(&PluginCall::slot, Plugin::kInitializeContext),
                    Field(&PluginCall::slot, Plugin::kReleaseContext), Field(&PluginCall::slot, Plugin::kRelease)));
}

} // namespace
} // namespace sim
