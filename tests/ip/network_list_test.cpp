#include "ip/network_list.h"

#include "base/system_text.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using NetworkList = sim::NetworkTest;

TEST_F(NetworkList, OwnConnectionNeverReachesTheInternetAndAnUnreadableOneIsLeftOut)
{
    network.Change(adapter.guid, [](sim::Interface& entry) { entry.reachesInternet = true; });
    network.AddEthernet("Unreadable");
    network.Fail("GetAdapterId Unreadable", E_FAIL);
    const GUID local = network.Add({.name = "Local"});
    ADAPTER_RECORD record;
    record.guid = adapter.guid;

    InternetMap map;
    EXPECT_EQ(FindNetworkConnectionForAdapter(map, record), S_FALSE);
    EXPECT_EQ(map, (InternetMap{{GuidToString(wired), true}, {adapter.guidText, false}, {GuidToString(local), false}}));

    network.Fail("CreateInstance", E_ACCESSDENIED);
    EXPECT_EQ(FindNetworkConnectionForAdapter(map, record), E_ACCESSDENIED);
    EXPECT_TRUE(map.empty());
}

TEST_F(NetworkList, SinkReportsAChangeOfTheCategoryAloneWhileItIsRegistered)
{
    const ComScope com(COINIT_MULTITHREADED);
    int changes = 0;
    CNetworkEventSink sink([&] { ++changes; });
    ASSERT_TRUE(sink.Register());
    ASSERT_TRUE(sink.Register());

    for (const uint32_t flags : {1, 16, 17})
        network.RaiseNetworkPropertyChange(flags);
    EXPECT_EQ(changes, 1);

    sink.Unregister();
    network.RaiseNetworkPropertyChange(16);
    EXPECT_EQ(changes, 1);
}

TEST_F(NetworkList, CallUnderWayOutlivesTheSinksOwner)
{
    const ComScope com(COINIT_MULTITHREADED);
    auto owned = std::make_shared<int>();
    const std::weak_ptr watched = owned;
    std::optional<CNetworkEventSink> sink;
    sink.emplace([&, owned = std::move(owned)] {
        sink.reset();
        EXPECT_FALSE(watched.expired());
    });
    ASSERT_TRUE(sink->Register());

    network.RaiseNetworkPropertyChange(16);
    EXPECT_TRUE(watched.expired());
}

TEST_F(NetworkList, FailedRegistrationHoldsNothing)
{
    const ComScope com(COINIT_MULTITHREADED);
    CNetworkEventSink sink([] {});
    for (const char* step : {"CreateInstance", "FindConnectionPoint", "Advise"}) {
        network.Fail(step, E_FAIL);
        EXPECT_FALSE(sink.Register()) << step;
        EXPECT_EQ(network.openObjects, 0) << step;
        network.Fail(step, 0);
    }
}

} // namespace
} // namespace tavrix
