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

// Each way into a half-done switch. The sides are those of Wired, the adapter and Other, which also reaches the
// Internet.
TEST_F(ConnectionSharing, RefusedSwitchLeavesTheSharingAsItFoundIt)
{
    using enum Sharing;
    const GUID other = network.Add({.name = "Other", .reachesInternet = true});
    const auto sides = [&] {
        return std::vector{network.Get(wired).sharing, Wireless().sharing, network.Get(other).sharing};
    };
    struct Case {
        const char* way;
        std::vector<Sharing> before;
        bool enable;
        std::vector<std::string> failing;
        HRESULT failure;
    };
    const std::string privateStep = "EnableSharing " + Wireless().name;
    const Case cases[] = {
        {"public step refused", {Off, Off, Off}, true, {"EnableSharing Wired"}, E_ACCESSDENIED},
        {"public step refused, another connection shared",
         {Off, Off, Public},
         true,
         {"EnableSharing Wired"},
         E_ACCESSDENIED},
        {"private step refused", {Off, Off, Off}, true, {privateStep}, E_ACCESSDENIED},
        {"private step refused, the sharing manager ended another share",
         {Off, Off, Public},
         true,
         {privateStep},
         E_ACCESSDENIED},
        {"private step refused, the public side shared before",
         {Public, Off, Off},
         true,
         {privateStep},
         E_ACCESSDENIED},
        {"private step refused, what is shared cannot be read",
         {Public, Off, Off},
         true,
         {"get_SharingEnabled Wired", privateStep},
         E_ABORT},
        {"the end of one side refused", {Public, Private, Off}, false, {"DisableSharing " + Wireless().name}, E_ABORT},
    };
    List();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.way);
        const GUID guids[] = {wired, adapter.guid, other};
        for (size_t i = 0; i < std::size(guids); ++i)
            network.SetSharing(guids[i], test.before[i]);
        for (const std::string& call : test.failing)
            network.Fail(call, test.failure);

        EXPECT_EQ(IcsSetSharing(list, record, test.enable, "Wired"), test.failure);
        for (const std::string& call : test.failing)
            network.Fail(call, 0);
        EXPECT_EQ(sides(), test.before);
    }
}

// Windows lists connections that cannot be shared at all. The sides are those of Wired and the adapter, and the
// request names Wired. The connection that cannot be read is listed after both, and then ahead of every other.
TEST_F(ConnectionSharing, ConnectionWhoseSharingCannotBeReadHoldsNoSideUnlessTheRequestSwitchesIt)
{
    using enum Sharing;
    constexpr HRESULT kCannotBeShared = E_NOINTERFACE;
    const std::string own = Wireless().name;
    struct Case {
        const char* way;
        bool enable;
        std::vector<Sharing> before;
        // Of the connection that cannot be read, with the calls that fail for it.
        Sharing itsSide;
        std::vector<std::string> itsFailures;
        std::vector<std::string> otherFailures;
        HRESULT result;
        std::vector<Sharing> after;
        Sharing itsSideAfter = Off;
    };
    const std::vector<std::string> noConfiguration = {"get_INetSharingConfigurationForINetConnection"};
    const std::vector<std::string> unreadable = {"get_SharingEnabled", "EnableSharing", "DisableSharing"};
    const Case cases[] = {
        {"on, beside one without a configuration", true, {Off, Off}, Off, noConfiguration, {}, S_OK, {Public, Private}},
        {"off, beside one without a configuration",
         false,
         {Public, Private},
         Off,
         noConfiguration,
         {},
         S_OK,
         {Off, Off}},
        {"on, beside one whose side cannot be read", true, {Off, Off}, Off, unreadable, {}, S_OK, {Public, Private}},
        {"off, beside one whose side cannot be read", false, {Public, Private}, Off, unreadable, {}, S_OK, {Off, Off}},
        {"on, private step refused: given back past it",
         true,
         {Off, Off},
         Off,
         noConfiguration,
         {"EnableSharing " + own},
         E_ACCESSDENIED,
         {Off, Off}},
        {"off, own step refused: given back past it",
         false,
         {Public, Private},
         Off,
         noConfiguration,
         {"DisableSharing " + own},
         E_ACCESSDENIED,
         {Public, Private}},
        // Still failures, before any step.
        {"on, the own side cannot be read",
         true,
         {Off, Off},
         Off,
         {},
         {"get_SharingEnabled " + own},
         kCannotBeShared,
         {Off, Off}},
        {"off, the own side cannot be read",
         false,
         {Public, Private},
         Off,
         {},
         {"get_SharingEnabled " + own},
         kCannotBeShared,
         {Public, Private}},
        {"on, the named one has no configuration",
         true,
         {Off, Off},
         Off,
         {},
         {"get_INetSharingConfigurationForINetConnection Wired"},
         kCannotBeShared,
         {Off, Off}},
        {"on, the named side cannot be read",
         true,
         {Public, Off},
         Off,
         {},
         {"get_SharingEnabled Wired"},
         kCannotBeShared,
         {Public, Off}},
        // Its share still ends when sharing is switched off.
        {"off, beside one that is shared but whose side cannot be read",
         false,
         {Off, Private},
         Public,
         {"get_SharingConnectionType"},
         {},
         S_OK,
         {Off, Off}},
    };
    for (const auto& [name, listedFirst] : {std::pair{"Incoming", false}, std::pair{"Dial-up", true}}) {
        const std::string unshareable = name;
        const GUID itsGuid = network.Add({.name = unshareable}, listedFirst);
        List();
        for (const Case& test : cases) {
            SCOPED_TRACE(unshareable + ": " + test.way);
            network.SetSharing(wired, test.before[0]);
            network.SetSharing(adapter.guid, test.before[1]);
            network.SetSharing(itsGuid, test.itsSide);
            std::vector<std::string> failing = test.otherFailures;
            for (const std::string& call : test.itsFailures)
                failing.push_back(call + " " + unshareable);
            for (const std::string& call : failing)
                network.Fail(call, call.ends_with(unshareable) ? kCannotBeShared : test.result);
            const size_t steps = network.Calls("EnableSharing").size() + network.Calls("DisableSharing").size();

            EXPECT_EQ(IcsSetSharing(list, record, test.enable, "Wired"), test.result);
            for (const std::string& call : failing)
                network.Fail(call, 0);
            EXPECT_EQ(Sides(), test.after);
            EXPECT_EQ(network.Get(itsGuid).sharing, test.itsSideAfter);
            if (test.result == kCannotBeShared) {
                EXPECT_EQ(network.Calls("EnableSharing").size() + network.Calls("DisableSharing").size(), steps);
            }
            EXPECT_THAT(network.Calls("EnableSharing " + unshareable), IsEmpty());
            if (test.itsSide == Off) {
                EXPECT_THAT(network.Calls("DisableSharing " + unshareable), IsEmpty());
            }
        }
        network.SetSharing(itsGuid, Off);
    }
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
