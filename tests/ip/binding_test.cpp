#include "ip/binding.h"

#include "base/com.h"
#include "base/system_text.h"
#include "base/thread.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using ProtocolBinding = sim::NetworkTest;

TEST(AdapterId, IsThePathCutAtItsThirdOrOnlyAmpersand)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(PCI\VEN_1&DEV_2&SUBSYS_3&REV_4\5)", R"(pci\ven_1&dev_2&subsys_3)"},
        {R"(USB\VID_1&PID_2\3)", R"(usb\vid_1)"},
        {R"(PCI\VEN_1&DEV_2\4&5)", R"(pci\ven_1&dev_2\4&5)"},
        {R"(ROOT\NET\0000)", R"(root\net\0000)"},
        {"", ""},
    };
    for (const auto& [path, id] : cases)
        EXPECT_EQ(GetDevNodeIdFromPnpPath(path), id);
}

TEST_F(ProtocolBinding, ChangesOnlyTheNamedProtocolOfTheNamedDevice)
{
    const std::string path = network.Get(wired).pnpId;
    const std::string componentId = GetDevNodeIdFromPnpPath(path);

    EXPECT_TRUE(SetProtocolBinding(path, Binding::Unbind));
    EXPECT_FALSE(IsProtocolBoundToAdapter(path));
    EXPECT_FALSE(IsProtocolBoundToAdapter(componentId));
    EXPECT_TRUE(IsProtocolBoundToAdapter(componentId, kTcpipV6Protocol));
    EXPECT_TRUE(Wireless().HasTcpip());

    EXPECT_TRUE(SetProtocolBinding(path, Binding::Bind));
    EXPECT_TRUE(IsProtocolBoundToAdapter(componentId));
}

TEST_F(ProtocolBinding, SucceedsWithoutAChangeWhenThereIsNothingToDo)
{
    EXPECT_TRUE(SetProtocolBinding(adapter.pnpId, Binding::Bind));
    EXPECT_TRUE(SetProtocolBinding("pci\\other", Binding::Unbind));
    EXPECT_TRUE(SetProtocolBinding("", Binding::Unbind));
    EXPECT_TRUE(SetProtocolBinding(adapter.pnpId, Binding::Unbind, "ms_unknown"));
    EXPECT_THAT(network.Calls("BindTo"), IsEmpty());
    EXPECT_THAT(network.Calls("UnbindFrom"), IsEmpty());
}

TEST_F(ProtocolBinding, UnknownAdapterCountsAsBoundButNotToAnUnknownProtocol)
{
    EXPECT_TRUE(IsProtocolBoundToAdapter("pci\\other"));
    EXPECT_FALSE(IsProtocolBoundToAdapter("pci\\other", "ms_unknown"));
}

TEST_F(ProtocolBinding, AnotherClientsLockStopsChangesButNotQuestions)
{
    network.netCfgLocked = true;
    EXPECT_FALSE(SetProtocolBinding(adapter.pnpId, Binding::Unbind));
    EXPECT_TRUE(Wireless().HasTcpip());
    EXPECT_TRUE(IsProtocolBoundToAdapter(adapter.pnpId));
    EXPECT_TRUE(network.netCfgLocked.exchange(false));
}

TEST_F(ProtocolBinding, GivesTheLockBackWhicheverStepFails)
{
    for (const auto& [step, opens] :
         {std::pair{"CreateInstance", false}, {"Initialize", false}, {"Uninitialize", true}}) {
        network.Fail(step, E_FAIL);
        EXPECT_EQ(SetProtocolBinding(adapter.pnpId, Binding::Bind), opens) << step;
        EXPECT_EQ(IsProtocolBoundToAdapter(adapter.pnpId), opens) << step;
        EXPECT_FALSE(network.netCfgLocked) << step;
        network.Fail(step, 0);
    }
}

TEST_F(ProtocolBinding, WorksInASingleThreadedApartmentAndLeavesItStanding)
{
    const ComScope com(COINIT_APARTMENTTHREADED);
    EXPECT_TRUE(SetProtocolBinding(adapter.pnpId, Binding::Unbind));
    EXPECT_FALSE(Wireless().HasTcpip());
    EXPECT_EQ(ComScope(COINIT_APARTMENTTHREADED).Result(), S_FALSE);
}

TEST_F(ProtocolBinding, RebindingReachesADeviceWithALongPathAndFinishesDuringShutdown)
{
    (sim::kTcpipInterfacesKey / GuidToString(wired))
        .SetNumber("EnableDHCP", 0)
        .SetText("IPAddress", "192.168.16.2")
        .SetText("SubnetMask", "255.255.255.0");

    BeginShutdown();
    RebindTcpip(network.Get(wired).pnpId);
    BeginService();

    EXPECT_THAT(network.Calls("UnbindFrom"), ElementsAre("UnbindFrom Wired"));
    EXPECT_THAT(network.Get(wired).AddressTexts(), ElementsAre("192.168.16.2"));
    EXPECT_TRUE(network.Get(wired).HasTcpip());
}

} // namespace
} // namespace tavrix
