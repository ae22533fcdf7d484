#include "ip/media_notification.h"

#include "base/text.h"
#include "tests/support/network_fixture.h"

#include <future>

namespace tavrix {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

constexpr char kConnect[] = "MSNdis_StatusMediaConnect";
constexpr char kArrival[] = "MSNdis_NotifyAdapterArrival";
constexpr char kRemoval[] = "MSNdis_NotifyAdapterRemoval";

class MediaNotification : public sim::NetworkTest {
protected:
    sim::Adapter& InstallSupported(sim::Generation generation)
    {
        sim::Adapter& installed = machine.InstallAdapter(generation);
        installed.classKey.SetText("CLSGUID", "{ABCABCAB}");
        return installed;
    }

    sim::Adapter& usb = InstallSupported(sim::Generation::Harvo);
};

TEST_F(MediaNotification, ClassGuidDecidesOnSupportAndOnlyWithoutOneTheDeviceId)
{
    struct Case {
        std::string instanceId;
        const char* classGuid;
        const char* deviceId;
        bool supported;
    };
    const Case cases[] = {
        {ToLower(usb.guidText), "x{ABCABCAB}y", "pci\\other", true},
        {usb.guidText, "{12345678}", "usb\\vid_7a71&pid_0180", false},
        {usb.guidText, nullptr, "usb\\vid_7a71&pid_0183&mi_00", true},
        {usb.guidText, nullptr, "usb\\vid_7a71&pid_0184", false},
        {usb.guidText, nullptr, "USB\\VID_7A71&PID_0180", false},
        {"", "{ABCABCAB}", "", false},
    };
    for (const Case& row : cases) {
        usb.classKey.SetText("NetCfgInstanceId", row.instanceId).SetText("MatchingDeviceId", row.deviceId);
        usb.classKey.DeleteValue("CLSGUID");
        if (row.classGuid)
            usb.classKey.SetText("CLSGUID", row.classGuid);
        EXPECT_EQ(CMediaNotification::IsSupportedAdapter(usb.guidText), row.supported) << &row - cases;
    }
}

TEST_F(MediaNotification, EventOfASupportedAdapterIsSignalledAndPublished)
{
    CMediaNotification media;
    EXPECT_FALSE(media.EnableSignals());
    ASSERT_TRUE(media.Initialize());
    EXPECT_TRUE(media.EnableSignals());
    EXPECT_FALSE(media.EnableSignals());

    const std::tuple<const char*, MediaEvent, uint32_t, bool> cases[] = {
        {"MSNdis_StatusMediaDisconnect", MediaEvent::Disconnect, 1281, false},
        {kConnect, MediaEvent::Connect, 1280, true},
        {"MSNdis_StatusMediaSpecificIndication", MediaEvent::RadioSwitch, 1283, true},
    };
    for (const auto& [className, event, code, connected] : cases) {
        SCOPED_TRACE(className);
        network.RaiseNdisEvent(className, adapter.description);
        network.RaiseNdisEvent(className, "");
        EXPECT_FALSE(media.Signal(event).IsSet());

        network.RaiseNdisEvent(className, "Harvo Wireless");
        EXPECT_TRUE(media.Signal(event).IsSet());
        EXPECT_EQ(media.IsMediaConnected(0), connected);
        const auto published = machine.provider.events.Take();
        ASSERT_THAT(published, SizeIs(1));
        EXPECT_EQ(published[0].code, code);
        EXPECT_EQ(published[0].mac, usb.mac);
    }

    EXPECT_TRUE(media.Uninitialize());
    EXPECT_FALSE(media.Uninitialize());
    network.RaiseNdisEvent(kConnect, usb.description);
    EXPECT_THAT(machine.provider.events.All(), IsEmpty());
}

TEST_F(MediaNotification, ArrivalAndRemovalRebuildTheListWithOrWithoutSignals)
{
    CMediaNotification media;
    ASSERT_TRUE(media.Initialize());
    const sim::Adapter& second = InstallSupported(sim::Generation::Fyrna);
    const sim::Adapter& tunnel = InstallSupported(sim::Generation::Istren);
    network.Change(tunnel.guid, [](sim::Interface& entry) { entry.type = IF_TYPE_TUNNEL; });

    network.RaiseNdisEvent(kArrival, "");
    EXPECT_EQ(media.GetAdapterCount(), 2u);
    EXPECT_FALSE(media.Signal(MediaEvent::AdapterArrival).IsSet());

    media.EnableSignals();
    network.Remove(usb.guid);
    network.RaiseNdisEvent(kRemoval, "");
    EXPECT_EQ(media.GetAdapterDescription(0), second.description);
    EXPECT_EQ(media.GetAdapterDescription(1), std::nullopt);
    EXPECT_TRUE(media.Signal(MediaEvent::AdapterRemoval).IsSet());
}

TEST_F(MediaNotification, EventThatOverlapsARebuildWaitsForTheNewList)
{
    CMediaNotification media;
    ASSERT_TRUE(media.Initialize());
    const sim::Adapter& second = InstallSupported(sim::Generation::Fyrna);

    // A rebuild begins by loading IP Helper.
    std::future<void> connect;
    const sim::ImportHook hook(
        GetModuleHandleA(nullptr), "LoadLibraryA", sim::AsFunction([&](const char* library) {
            if (EqualsIgnoringCase(library, "iphlpapi")) {
                connect = std::async(std::launch::async, [&] { network.RaiseNdisEvent(kConnect, second.description); });
                EXPECT_TRUE(machine.traces.WaitForText("WMI: MediaConnect"));
                EXPECT_EQ(connect.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
            }
            return LoadLibraryExA(library, nullptr, 0);
        }));
    network.RaiseNdisEvent(kArrival, "");
    connect.get();

    EXPECT_THAT(machine.provider.Events(1280), SizeIs(1));
}

TEST_F(MediaNotification, FailedSetUpIsTracedAndLeavesNothingBehind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CreateInstance", "CoCreateInstance() failed - returned 0x80070005"},
        {"ConnectServer", "Could not connect to server - error 0x80070005"},
        {"SetBlanket", "CoSetProxyBlanket FAILED - error 80070005"},
        {"ExecNotificationQueryAsync MSNdis_NotifyAdapterRemoval",
         "ExecNotificationQueryAsync for MSNdis_NotifyAdapterRemoval failed with hresult of 0x80070005"},
    };
    CMediaNotification media;
    for (const auto& [step, trace] : cases) {
        SCOPED_TRACE(step);
        network.Fail(step, E_ACCESSDENIED);
        EXPECT_FALSE(media.Initialize());
        EXPECT_TRUE(machine.traces.Has(trace));
        EXPECT_EQ(network.SubscriptionCount(), 0u);
        EXPECT_EQ(network.openObjects, 0);
        network.Fail(step, 0);
    }
}

} // namespace
} // namespace tavrix
