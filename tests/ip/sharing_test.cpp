#include "ip/sharing.h"

#include "base/system_text.h"
#include "base/text.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using sim::Sharing;
using testing::ElementsAre;
using testing::IsEmpty;

class ConnectionSharing : public sim::NetworkTest {
protected:
    ConnectionSharing() { record.guid = adapter.guid; }

    sim::Bytes List() { return AsBytes(IcsGetConnectionList(list, record)); }
    std::vector<Sharing> Sides() const { return {network.Get(wired).sharing, Wireless().sharing}; }

    static bool AnyShared()
    {
        bool enabled = false;
        EXPECT_EQ(IcsGetSharingState(enabled), S_OK);
        return enabled;
    }

    ADAPTER_RECORD record;
    ICS_CONNECTION_LIST list;
};

TEST_F(ConnectionSharing, IsSwitchedOnAndOffForTheListedConnections)
{
    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), kNoListedConnection);
    EXPECT_FALSE(AnyShared());
    EXPECT_FALSE(IsICSEnabled(adapter.guidText));

    List();
    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), S_OK);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Public, Sharing::Private));
    EXPECT_TRUE(AnyShared());
    EXPECT_TRUE(IsICSEnabled(ToLower(adapter.guidText)));
    EXPECT_TRUE(machine.traces.Has("IsICSEnabled: return 1"));

    EXPECT_EQ(IcsSetSharing(list, record, false, ""), S_OK);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Off, Sharing::Off));
}

TEST_F(ConnectionSharing, ReplyListsTheFirstEightWithTheirState)
{
    network.SetSharing(adapter.guid, Sharing::Private);
    for (int more = 0; more < 8; ++more)
        network.Add({.name = std::string(70, 'n')});

    const sim::Bytes reply = List();
    EXPECT_EQ(reply.U32(0), 8u);
    EXPECT_EQ(list.total, 10u);
    const auto entry = [](std::wstring_view name, const GUID& guid, uint32_t internet, uint32_t shared) {
        return sim::Bytes()
            .Put(0, SpanOf(name.data(), name.size() * 2))
            .Put(128, AsBytes(guid))
            .AddU32(internet)
            .AddU32(shared);
    };
    EXPECT_EQ(reply.Slice(4, 152), entry(L"Wired", wired, 1, 0));
    EXPECT_EQ(reply.Slice(4 + 152, 152), entry(ToWide(Wireless().name), adapter.guid, 0, 1));
    EXPECT_EQ(reply.From(4 + 7 * 152), entry(std::wstring(63, L'n'), network.Interfaces()[7].guid, 0, 0));
}

TEST_F(ConnectionSharing, FailedListingCountsOnlyWhatItFilled)
{
    for (int more = 0; more < 8; ++more)
        network.Add({.name = "Broken"});
    network.Fail("get_SharingEnabled Wired", E_FAIL);
    network.Fail("GetProperties Broken", E_ABORT);

    EXPECT_EQ(IcsBuildConnectionList(list, record), E_ABORT);
    EXPECT_EQ(List().U32(0), 2u);
}

TEST_F(ConnectionSharing, PublicSideIsFoundByItsExactNameOrThatOfItsDevice)
{
    network.Add({.name = "Dial-up without a device"});
    List();
    const std::pair<std::string, Sharing> cases[] = {
        {"wired", Sharing::Off},
        {"Wire", Sharing::Off},
        {"", Sharing::Off},
        {network.Get(wired).description, Sharing::Public},
    };
    for (const auto& [name, side] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IcsSetSharing(list, record, true, name), S_OK);
        EXPECT_THAT(Sides(), ElementsAre(side, Sharing::Private));
        bool shared = false;
        EXPECT_EQ(IcsIsConnectionShared(name, shared), S_OK);
        EXPECT_EQ(shared, side == Sharing::Public);
    }
    EXPECT_THAT(network.Calls("EnableSharing Dial-up"), IsEmpty());
}

TEST_F(ConnectionSharing, WithoutTheInternetOnlyThePrivateSideIsSetEvenWhenItsNameWasCut)
{
    network.Change(wired, [](sim::Interface& entry) { entry.reachesInternet = false; });
    network.Change(adapter.guid, [](sim::Interface& entry) { entry.name.assign(70, 'n'); });
    List();

    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), S_OK);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Off, Sharing::Private));
}

TEST_F(ConnectionSharing, SwitchingTakesEveryStepAndReportsTheFirstFailure)
{
    List();
    network.Fail("EnableSharing Wired", E_ACCESSDENIED);
    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), E_ACCESSDENIED);
    EXPECT_EQ(Wireless().sharing, Sharing::Private);

    network.Fail("DisableSharing Wired", E_ABORT);
    network.Fail("DisableSharing", E_UNEXPECTED);
    EXPECT_EQ(IcsSetSharing(list, record, false, ""), E_ABORT);
}

TEST_F(ConnectionSharing, AdapterWhoseConnectionWasNotListedSharesNothing)
{
    List();
    ADAPTER_RECORD unlisted = record;
    unlisted.guid = network.Add({.name = "Arrived after the list"});

    EXPECT_EQ(IcsSetSharing(list, unlisted, true, "Wired"), kNoListedConnection);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Off, Sharing::Off));
    EXPECT_EQ(network.Get(unlisted.guid).sharing, Sharing::Off);
    EXPECT_THAT(network.Calls("EnableSharing"), IsEmpty());
}

TEST_F(ConnectionSharing, PublicSideThatItSwitchedOnIsSwitchedOffWhenTheAdapterCannotBeThePrivateOne)
{
    List();
    network.Fail("EnableSharing " + Wireless().name, E_ACCESSDENIED);
    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), E_ACCESSDENIED);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Off, Sharing::Off));
    EXPECT_FALSE(AnyShared());

    network.SetSharing(wired, Sharing::Public);
    EXPECT_EQ(IcsSetSharing(list, record, true, "Wired"), E_ACCESSDENIED);
    EXPECT_THAT(Sides(), ElementsAre(Sharing::Public, Sharing::Off));
}

TEST_F(ConnectionSharing, FailingStepEndsTheOperationWithItsResult)
{
    network.SetSharing(adapter.guid, Sharing::Private);
    for (const std::string step : {"CreateInstance", "get_EnumEveryConnection", "get__NewEnum", "GetProperties",
                                   "get_INetSharingConfigurationForINetConnection"}) {
        SCOPED_TRACE(step);
        network.Fail(step, E_ACCESSDENIED);
        bool enabled = true;
        EXPECT_EQ(IcsGetSharingState(enabled), E_ACCESSDENIED);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(IcsSetConnectionSharing("Wired", SharingRole::Public), E_ACCESSDENIED);
        EXPECT_FALSE(IsICSEnabled(adapter.guidText));
        EXPECT_TRUE(machine.traces.Has(step + " - Failed"));
        network.Fail(step, 0);
    }

    network.Fail("get__NewEnum", S_FALSE);
    EXPECT_EQ(IcsSetConnectionSharing("Wired", SharingRole::Public), E_FAIL);
}

} // namespace
} // namespace tavrix
