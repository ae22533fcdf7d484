// What a client learns of an adapter's addresses, and the renewal that it can ask for.

#include "base/system_text.h"
#include "sim/leak_watch.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

constexpr uint32_t kQuerySettings = 826;
constexpr uint32_t kCheckBinding = 844;
constexpr uint32_t kRenew = 868;
constexpr uint32_t kQueryV6Settings = 944;
constexpr uint32_t kGeneralFailure = 285583;
constexpr char kNoV6Address[] = "0:0:0:0:0:0:0:0";
constexpr char kRenewalHold[] = "TcpipSettingsRenewalHold";

class TcpipSettings : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        network.AddEthernet();
        adapter = &machine.AddAdapter();
    }

    void Change(const NetworkModel::Edit& edit) { network.Change(adapter->guid, edit); }
    // While the adapter's last renewal still runs, a request succeeds and starts none.
    bool Renew(const Adapter& renewed)
    {
        const size_t before = network.Calls("ipconfig").size();
        return WaitUntil(
            [&] { return machine.Request(renewed, kRenew).Succeeded() && network.Calls("ipconfig").size() > before; });
    }
    Bytes Ipv4() { return machine.Request(*adapter, kQuerySettings).data; }
    Bytes Ipv6() { return machine.Request(*adapter, kQueryV6Settings).data; }

    static Bytes Ipv4Defaults()
    {
        Bytes record = Bytes(296).PutU32(0, 1).PutU32(8, 1);
        for (size_t offset = 12; offset <= 212; offset += 25)
            record.PutText(offset, "0.0.0.0");
        return record;
    }

    static Bytes Ipv6Defaults()
    {
        Bytes record = Bytes(1484).PutU32(0, 1).PutU32(8, 1).PutText(516, kNoV6Address);
        for (size_t offset = 1072; offset <= 1322; offset += 50)
            record.PutText(offset, kNoV6Address);
        return record;
    }

    static Bytes With(Bytes record, std::initializer_list<std::pair<size_t, std::string>> texts)
    {
        for (const auto& [offset, text] : texts)
            record.Put(offset, Bytes(sizeof kNoV6Address)).PutText(offset, text);
        return record;
    }

    NetworkModel& network = machine.network;
    Adapter* adapter = nullptr;
};

TEST_F(TcpipSettings, Ipv4FollowsTheLeaseAndFallsBackToTheDefaults)
{
    network.GrantLease(adapter->guid, {"10.1.2.3", 16, "10.1.0.1", "10.1.0.2"});
    Change([](Interface& entry) { entry.winsServers = {"10.1.0.8", "10.1.0.9"}; });
    EXPECT_EQ(Ipv4(), With(Ipv4Defaults().PutU32(288, 1), {{12, "10.1.2.3"},
                                                           {37, "255.255.0.0"},
                                                           {62, "10.1.0.1"},
                                                           {87, "10.1.0.2"},
                                                           {112, "255.255.255.255"},
                                                           {187, "10.1.0.8"},
                                                           {212, "10.1.0.9"}}));

    network.Remove(adapter->guid);
    EXPECT_EQ(Ipv4(), Ipv4Defaults());
}

TEST_F(TcpipSettings, OfSeveralEntriesTheFirstUsableAddressWins)
{
    Change([](Interface& entry) { entry.addresses = {{"169.254.3.4", 16, IpAddress::Origin::Autoconfig}}; });
    EXPECT_EQ(Ipv4().Text(12), "169.254.3.4");
    EXPECT_EQ(Ipv4().U32(292), 1u);

    for (const char* address : {"10.169.254.1", "10.0.0.5"})
        network.Add({.mac = adapter->mac, .addresses = {{address}}});
    EXPECT_EQ(Ipv4().Text(12), "10.169.254.1");
    EXPECT_EQ(Ipv4().U32(292), 0u);
}

TEST_F(TcpipSettings, AnEntryIsTheAdaptersByItsNameAlone)
{
    network.GrantLease(adapter->guid);
    Change([](Interface& entry) {
        entry.mac = {2, 9, 9, 9, 9, 9};
        entry.ipv6.addresses = {"2001:db8::5"};
    });
    EXPECT_EQ(Ipv4().Text(12), "10.0.0.5");
    EXPECT_EQ(Ipv6().Text(16), "2001:db8::5");
}

TEST_F(TcpipSettings, WithoutIpHelperBothRecordsAreTheDefaults)
{
    network.GrantLease(adapter->guid);
    machine.module.HideFunction("GetAdaptersInfo");
    network.Fail("GetAdaptersAddresses", ERROR_NOT_SUPPORTED);

    EXPECT_EQ(Ipv4(), Ipv4Defaults());
    EXPECT_EQ(Ipv6(), Ipv6Defaults());
}

TEST_F(TcpipSettings, Ipv6SkipsWhatDoesNotConvertAndKeepsWhatFits)
{
    network.GrantLease(adapter->guid);
    Bytes expected = With(Ipv6Defaults(), {{516, "2001:db8::"},
                                           {572, "fe80::1"},
                                           {1072, "10.0.0.2"},
                                           {1172, "2001:db8::53"},
                                           {1222, "2001:db8::54"},
                                           {1272, "10.0.0.8"}});
    expected.PutU32(8, 0).PutU32(12, 10).PutU32(568, 1).PutU32(1472, 1).PutU32(1480, 1);
    Change([&](Interface& entry) {
        entry.netbios = false;
        entry.winsServers = {"10.0.0.8", "10.0.0.9"};
        entry.ipv6 = {{"junk"},
                      {"2001:db8::", "2001:db9::"},
                      {"fe80::1"},
                      {"junk", "2001:db8::53", "2001:db8::54", "2001:db8::55"}};
        for (size_t i = 0; i < 12; ++i) {
            entry.ipv6.addresses.push_back("2001:db8::" + std::to_string(i + 1));
            if (i < 10)
                expected.PutText(16 + 50 * i, entry.ipv6.addresses.back());
        }
    });

    EXPECT_EQ(Ipv6(), expected);
    EXPECT_TRUE(machine.traces.Has("RetrieveIPV6SettingsWinLH - failed to convert FirstUnicastAddress"));
}

TEST_F(TcpipSettings, BeforeWindowsXpIpv6ComesFromTheSystemsIpconfig)
{
    machine.SetWindowsVersion({5, 0, 2195});
    Change([](Interface& entry) {
        entry.UseStatic({"10.0.0.7"});
        entry.ipv6 = {.addresses = {"2001:db8::5"}, .gateways = {"fe80::1"}, .dnsServers = {"2001:db8::53"}};
    });
    network.AddEthernet("Another");

    Bytes expected = With(Ipv6Defaults(), {{16, "2001:db8::5"}, {572, "fe80::1"}, {1172, "2001:db8::53"}});
    EXPECT_EQ(Ipv6(), expected.PutU32(0, 0).PutU32(4, 1).PutU32(12, 1).PutU32(568, 1).PutU32(1472, 1));
}

TEST_F(TcpipSettings, AdapterIsBoundWhileEitherProtocolIsBoundToIt)
{
    using Protocols = decltype(Interface::protocols);
    const std::pair<Protocols, uint8_t> cases[] = {{{"ms_tcpip"}, 1}, {{}, 0}, {{"ms_tcpip6"}, 1}};
    for (const auto& [protocols, bound] : cases) {
        Change([&](Interface& entry) { entry.protocols = protocols; });
        EXPECT_EQ(machine.Request(*adapter, kCheckBinding).data, (Bytes{bound, 0}));
    }
    network.Fail("FindComponent", E_FAIL);
    EXPECT_EQ(machine.Request(*adapter, kCheckBinding).data, (Bytes{0, 0}));
}

TEST_F(TcpipSettings, RenewalRunsTheSystemsIpconfigForTheConnectionByEveryCharacterOfItsName)
{
    const std::wstring checkMark = L"Harbour \u2713";
    ASSERT_NE(tavrix::ToWide(tavrix::ToNarrow(checkMark)), checkMark);
    const std::pair<std::wstring, const char*> cases[] = {
        {L"Wireless Network Connection 1", "10.0.0.77"},
        {std::wstring(69, L'n'), "10.0.0.78"},
        {checkMark, "10.0.0.79"},
    };
    for (const auto& [name, address] : cases) {
        const std::string utf8 = tavrix::ToNarrow(name, CP_UTF8);
        adapter->connectionKey.SetWideText("Name", name);
        Change([&](Interface& entry) {
            entry.name = utf8;
            entry.offer = Lease{address};
        });
        EXPECT_TRUE(Renew(*adapter)) << utf8;
        const auto calls = network.Calls("ipconfig");
        ASSERT_THAT(calls, Not(IsEmpty())) << utf8;
        EXPECT_EQ(calls.back(), "ipconfig /renew \"" + utf8 + "\"");
        EXPECT_EQ(Ipv4().Text(12), address);
    }
}

TEST_F(TcpipSettings, AnAdapterRunsOneRenewalAtATimeAndItServesTheRequestsMeanwhile)
{
    const auto processes = [] { return HandleCounter::CountOfType(L"Process"); };
    const size_t before = processes();
    const Handle hold(CreateEventA(nullptr, TRUE, FALSE, kRenewalHold));
    network.HoldCommands(kRenewalHold);
    ASSERT_TRUE(machine.Request(*adapter, kRenew).Succeeded());
    // Also when the name has become one that could not be renewed: the running renewal stands for every request.
    const std::string name = adapter->connectionKey.Text("Name").value();
    adapter->connectionKey.SetText("Name", "x\" /release \"y");
    for (int i = 0; i < 10; ++i) {
        const Reply reply = machine.Request(*adapter, kRenew);
        EXPECT_TRUE(reply.Succeeded());
        EXPECT_EQ(reply.length, 0u);
    }
    EXPECT_THAT(network.Calls("ipconfig"), SizeIs(1));
    EXPECT_EQ(processes(), before + 1);
    adapter->connectionKey.SetText("Name", name);

    const Adapter& other = machine.AddAdapter();
    EXPECT_TRUE(machine.Request(other, kRenew).Succeeded());
    EXPECT_THAT(network.Calls("ipconfig"), SizeIs(2));
    EXPECT_EQ(processes(), before + 2);

    network.HoldCommands("");
    SetEvent(hold.get());
    EXPECT_TRUE(WaitUntil([&] { return processes() == before; }));
    EXPECT_TRUE(machine.Request(*adapter, kRenew).Succeeded());
    EXPECT_THAT(network.Calls("ipconfig"), SizeIs(3));
}

TEST_F(TcpipSettings, AConnectionNameThatCannotBeOneArgumentIsNotRenewed)
{
    for (const std::string& name : {std::string("x\" /release \"y"), std::string(), std::string(70, 'n')}) {
        adapter->connectionKey.SetText("Name", name);
        EXPECT_EQ(machine.Request(*adapter, kRenew).status, kGeneralFailure) << name;
    }
    adapter->connectionKey.Delete();
    EXPECT_EQ(machine.Request(*adapter, kRenew).status, kGeneralFailure);
    EXPECT_THAT(network.Calls("ipconfig"), IsEmpty());
}

} // namespace
} // namespace sim
