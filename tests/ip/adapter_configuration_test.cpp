#include "ip/adapter_configuration.h"

#include "base/system_text.h"
#include "base/text.h"
#include "ip/interface_manager.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using AdapterConfiguration = sim::NetworkTest;

TEST_F(AdapterConfiguration, ReadsTheSnapshotBySettingIdInAnyLetterCase)
{
    network.GrantLease(adapter.guid);
    network.Change(adapter.guid, [](sim::Interface& entry) { entry.ipv6.addresses = {"", "fe80::1"}; });
    CAdapterConfiguration wmi;
    network.Change(adapter.guid, &sim::Interface::Release);

    ADAPTER_IP_CONFIG config;
    EXPECT_EQ(wmi.GetIPConfiguration(ToLower(adapter.guidText), config), S_OK);
    EXPECT_THAT(config,
                FieldsAre(true, "10.0.0.5 fe80::1", "255.255.255.0 64 64", "10.0.0.1", true, sim::ToText(adapter.mac)));

    EXPECT_EQ(wmi.EnumerateAdapters(), S_OK);
    EXPECT_EQ(wmi.GetIPConfiguration(adapter.guidText, config), S_OK);
    EXPECT_EQ(config.ipAddress, "fe80::1");
    EXPECT_EQ(config.defaultIpGateway, "");

    EXPECT_EQ(wmi.GetIPConfiguration("{unknown}", config), kAdapterConfigurationNotFound);
    EXPECT_EQ(config.ipAddress, "");
}

TEST_F(AdapterConfiguration, ListsTheSnapshotInOrderAndServesNetshByInterfaceIndex)
{
    network.Change(adapter.guid, [](sim::Interface& entry) {
        entry.UseStatic({"192.168.16.2"});
        entry.SetGateways({"192.168.16.1"});
    });
    const CAdapterConfiguration wmi;
    const uint32_t index = Wireless().index;
    const std::string caption = Format("[%08u] %s", index, Wireless().description.c_str());

    EXPECT_EQ(wmi.GetAdapterConfigAt(0).value().settingId, GuidToString(wired));
    const auto found = wmi.GetAdapterConfig(ToLower(adapter.guidText));
    ASSERT_TRUE(found);
    EXPECT_THAT(*found, FieldsAre(1u, index, caption, adapter.guidText, testing::Not(IsEmpty())));
    EXPECT_EQ(wmi.GetAdapterConfigAt(1).value().relativePath, found->relativePath);
    EXPECT_FALSE(wmi.GetAdapterConfigAt(2));
    EXPECT_FALSE(wmi.GetAdapterConfig(""));

    ADAPTER_IP_CONFIG config;
    EXPECT_EQ(wmi.GetIPConfigurationAt(1, config), S_OK);
    EXPECT_EQ(config.ipAddress, "192.168.16.2");
    EXPECT_EQ(wmi.GetIPConfigurationAt(2, config), kAdapterConfigurationNotFound);
    EXPECT_EQ(config.ipAddress, "");

    EXPECT_TRUE(CAdapterConfiguration::NetshClearGateway(index));
    EXPECT_THAT(Wireless().Gateways(), IsEmpty());
    EXPECT_TRUE(CAdapterConfiguration::NetshSetDhcp(index));
    EXPECT_TRUE(Wireless().dhcp);
    EXPECT_THAT(CAdapterConfiguration::NetshSetDhcp(999), FieldsAre(E_FAIL, ERROR_FUNCTION_FAILED));
}

TEST_F(AdapterConfiguration, WhatIsSetThroughWmiIsWhatIpHelperReports)
{
    const CAdapterConfiguration wmi;
    EXPECT_TRUE(wmi.EnableStatic(adapter.guidText, "192.168.16.2", "255.255.255.0"));
    EXPECT_TRUE(wmi.SetGateways(adapter.guidText, "192.168.16.1"));
    EXPECT_TRUE(wmi.SetDeadGWDetect(adapter.guidText, true));

    ValidConfiguration found;
    CInterfaceManager().GetValidConfiguration(Wireless().index, found);
    EXPECT_EQ(found.address + " " + found.mask + " " + found.gateway, "192.168.16.2 255.255.255.0 192.168.16.1");
    EXPECT_THAT(network.Calls("SetDeadGWDetect"), ElementsAre("SetDeadGWDetect on"));

    EXPECT_TRUE(wmi.EnableDhcp(adapter.guidText));
    EXPECT_TRUE(Wireless().dhcp);
}

TEST_F(AdapterConfiguration, MethodFailsByItsReturnValueOrByAnyStepOfTheCall)
{
    const std::tuple<const char*, DWORD, HRESULT, DWORD> cases[] = {
        {"EnableStatic", 1, S_OK, 1},
        {"EnableStatic", 66, E_FAIL, 66},
        {"GetObject", E_ACCESSDENIED, E_ACCESSDENIED, 0},
        {"GetMethod", E_ACCESSDENIED, E_ACCESSDENIED, 0},
        {"SpawnInstance", E_OUTOFMEMORY, E_OUTOFMEMORY, 0},
        {"ExecMethod", E_ABORT, E_ABORT, 0},
    };
    const CAdapterConfiguration wmi;
    for (const auto& [step, code, result, detail] : cases) {
        network.Fail(step, code);
        EXPECT_THAT(wmi.EnableStatic(adapter.guidText, "10.0.0.9", "255.0.0.0"), FieldsAre(result, detail)) << step;
        network.Fail(step, 0);
    }
}

TEST_F(AdapterConfiguration, WithoutAConnectionNoAdapterIsFound)
{
    for (const char* step : {"CreateInstance", "ConnectServer", "SetBlanket"}) {
        SCOPED_TRACE(step);
        network.Fail(step, E_ACCESSDENIED);
        CAdapterConfiguration wmi;
        EXPECT_EQ(wmi.EnumerateAdapters(), CO_E_NOTINITIALIZED);
        EXPECT_EQ(wmi.EnableStatic(adapter.guidText, "10.0.0.9", "255.0.0.0").result, E_UNEXPECTED);
        EXPECT_EQ(wmi.EnableDhcp(adapter.guidText).result, kAdapterConfigurationNotFound);
        EXPECT_EQ(wmi.NetshSetDhcp(adapter.guidText).result, kAdapterConfigurationNotFound);

        network.Fail(step, 0);
        EXPECT_TRUE(wmi.Initialize(COINIT_APARTMENTTHREADED));
        EXPECT_TRUE(wmi.EnableDhcp(adapter.guidText));
    }
}

// The machine serves netsh only when it is run from the system folder.
TEST_F(AdapterConfiguration, NetshWorksOnTheAdaptersInterface)
{
    network.Change(adapter.guid, [](sim::Interface& entry) {
        entry.UseStatic({"192.168.16.2"});
        entry.SetGateways({"192.168.16.1"});
    });
    const CAdapterConfiguration wmi;

    EXPECT_TRUE(wmi.NetshClearGateway(adapter.guidText));
    EXPECT_THAT(Wireless().Gateways(), IsEmpty());
    EXPECT_TRUE(wmi.NetshDeleteIpAddress(adapter.guidText, "192.168.16.2"));
    EXPECT_THAT(Wireless().addresses, IsEmpty());
    EXPECT_THAT(wmi.NetshDeleteIpAddress(adapter.guidText, "192.168.16.2"), FieldsAre(E_FAIL, ERROR_FUNCTION_FAILED));
    EXPECT_TRUE(wmi.NetshSetDhcp(adapter.guidText));
    EXPECT_TRUE(Wireless().dhcp);
}

TEST_F(AdapterConfiguration, OnlyAnAddressReachesTheCommandLine)
{
    const CAdapterConfiguration wmi;
    for (const char* text : {"", "10.0.0.9 gateway=all", "10.0.0.9\"", "all"})
        EXPECT_EQ(wmi.NetshDeleteIpAddress(adapter.guidText, text).result, E_INVALIDARG) << text;
    EXPECT_THAT(network.Calls("netsh"), IsEmpty());
}

TEST_F(AdapterConfiguration, NetshThatCannotStartOrDoesNotEndIsAFailure)
{
    const CAdapterConfiguration wmi;
    const HMODULE program = GetModuleHandleA(nullptr);
    {
        const sim::ImportHook missing(program, "CreateProcessA", sim::AsFunction([] {
                                          SetLastError(ERROR_FILE_NOT_FOUND);
                                          return FALSE;
                                      }));
        EXPECT_THAT(wmi.NetshSetDhcp(adapter.guidText), FieldsAre(E_FAIL, ERROR_FILE_NOT_FOUND));
    }
    DWORD patience = 0;
    const sim::ImportHook slow(program, "WaitForSingleObject", sim::AsFunction([&](HANDLE, DWORD timeoutMs) {
                                   patience = timeoutMs;
                                   return DWORD{WAIT_TIMEOUT};
                               }));
    EXPECT_THAT(wmi.NetshSetDhcp(adapter.guidText), FieldsAre(E_FAIL, WAIT_TIMEOUT));
    EXPECT_EQ(patience, 4000u);
}

TEST(ListOfWords, GivesTheWordAtAnIndex)
{
    EXPECT_EQ(CAdapterConfiguration::GetToken(" 10.0.0.5  fe80::1 ", 0), "10.0.0.5");
    EXPECT_EQ(CAdapterConfiguration::GetToken(" 10.0.0.5  fe80::1 ", 1), "fe80::1");
    EXPECT_EQ(CAdapterConfiguration::GetToken(" 10.0.0.5  fe80::1 ", 2), std::nullopt);
    EXPECT_EQ(CAdapterConfiguration::GetToken("", 0), std::nullopt);
}

TEST(MethodArguments, AreArraysOfOneElementOfTheirType)
{
    const Variant number = WmiNumberArray(40000);
    ASSERT_EQ(number.vt, VT_ARRAY | VT_UI2);
    EXPECT_EQ(number.parray->rgsabound[0].cElements, 1u);
    EXPECT_EQ(static_cast<const uint16_t*>(number.parray->pvData)[0], 40000);

    const Variant text = WmiTextArray("10.0.0.1");
    ASSERT_EQ(text.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(text.parray->rgsabound[0].cElements, 1u);
    EXPECT_STREQ(static_cast<const BSTR*>(text.parray->pvData)[0], L"10.0.0.1");
}

TEST(PreviousAddress, LowersOnlyTheLastNumberAndNotBelowOne)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"192.168.16.2", "192.168.16.1"},
        {"10.1.2.255", "10.1.2.254"},
        {"10.1.3.10", "10.1.3.9"},
        {"10.1.2.1", std::nullopt},
        {"10.1.2.0", std::nullopt},
        {"10.1.2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(CAdapterConfiguration::PreviousAddress(address), expected) << address;
}

} // namespace
} // namespace tavrix
