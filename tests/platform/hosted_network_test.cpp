#include "platform/hosted_network.h"

#include "base/text.h"
#include "pan/hosted_network_profile.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/own_import.h"

namespace tavrix {
namespace {

using State = sim::Wlan::State;

class HostedNetwork : public sim::UnstartedMachineTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(wlan.Snapshot().allocations, 0u);
        EXPECT_THAT(wlan.Snapshot().clients, testing::IsEmpty());
    }

    void SetProperty(WLAN_HOSTED_NETWORK_OPCODE opcode, const sim::Bytes& value)
    {
        wlan.Change([&](State& state) { state.hostedProperties[opcode] = value; });
    }

    sim::Wlan& wlan = machine.wlan;
};

TEST_F(HostedNetwork, EnablePropertyIsWrittenOnlyWhenItDiffers)
{
    const CHostedNetworkApi api;
    bool enabled = false;
    EXPECT_EQ(api.SetHostedNetworkEnabled(true), 0u);
    EXPECT_EQ(wlan.CallCount("WlanHostedNetworkSetProperty"), 0u);
    EXPECT_EQ(api.SetHostedNetworkEnabled(false), 0u);
    EXPECT_EQ(wlan.Snapshot().hostedProperties[wlan_hosted_network_opcode_enable], sim::Bytes::Words({0}));

    SetProperty(wlan_hosted_network_opcode_enable, {1, 0, 0});
    EXPECT_EQ(api.IsHostedNetworkEnabled(enabled), 0u);
    EXPECT_FALSE(enabled);

    wlan.Fail("WlanHostedNetworkQueryProperty", ERROR_ACCESS_DENIED);
    EXPECT_EQ(api.SetHostedNetworkEnabled(true), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(wlan.CallCount("WlanHostedNetworkSetProperty"), 1u);
}

TEST_F(HostedNetwork, IsUnavailableBeforeWindows7)
{
    const auto hook = sim::HookOwnImport("GetVersionExA", [](OSVERSIONINFOA* version) -> BOOL {
        *version = {sizeof *version, 6, 0, 6002, VER_PLATFORM_WIN32_NT, {}};
        return TRUE;
    });
    const CHostedNetworkApi api;
    bool enabled = true;
    SECONDARY_KEY_RECORD key{};

    const DWORD results[] = {api.IsHostedNetworkEnabled(enabled), api.SetHostedNetworkEnabled(true),
                             api.QuerySecondaryKey(key),          api.SetSecondaryKey(key),
                             api.ForceStartHostedNetwork(),       api.ForceStopHostedNetwork(),
                             api.SetConnectionSettings("a", 1),   api.InitSettings()};
    EXPECT_THAT(results, testing::Each(1u));
    EXPECT_FALSE(enabled);
}

TEST_F(HostedNetwork, IsForcedOnlyOutOfTheOtherState)
{
    const CHostedNetworkApi api;
    wlan.Change([](State& state) { state.hostedPeers = 3; });
    uint32_t peers = 0;

    EXPECT_EQ(api.ForceStopHostedNetwork(), 0u);
    EXPECT_EQ(api.ForceStartHostedNetwork(), 0u);
    EXPECT_EQ(api.ForceStartHostedNetwork(), 0u);
    EXPECT_TRUE(api.IsHostedNetworkActive(&peers));
    EXPECT_EQ(peers, 3u);
    EXPECT_EQ(api.ForceStopHostedNetwork(), 0u);
    EXPECT_EQ(wlan.CallCount("WlanHostedNetworkForceStart"), 1u);
    EXPECT_EQ(wlan.CallCount("WlanHostedNetworkForceStop"), 1u);

    for (const auto& [error, attempts] : {std::pair{ERROR_INVALID_STATE, 4u}, {ERROR_ACCESS_DENIED, 1u}}) {
        wlan.calls.Clear();
        wlan.Fail("WlanHostedNetworkQueryStatus", error);
        EXPECT_FALSE(api.IsHostedNetworkActive());
        EXPECT_EQ(wlan.CallCount("WlanHostedNetworkQueryStatus"), attempts);
    }
}

TEST_F(HostedNetwork, NotificationsAreSwitchedOnAndOffTogether)
{
    const CHostedNetworkApi api;
    for (const bool enable : {true, false}) {
        EXPECT_EQ(api.RegisterNotifications(enable, nullptr, nullptr), 0u);
        const sim::Wlan::Client client = wlan.Snapshot().clients.begin()->second;
        EXPECT_EQ(client.version, 2u);
        EXPECT_EQ(client.sources, enable ? 0x80u : 0u);
        EXPECT_EQ(client.virtualStationNotifications, enable);
    }
}

TEST_F(HostedNetwork, SettingsAndKeyBecomeAProfile)
{
    const CHostedNetworkApi api;
    const std::string ssid(32, 's');
    ProfileRecord profile{};
    ASSERT_EQ(api.SetConnectionSettings(ssid, 5), 0u);
    ASSERT_EQ(api.SetSecondaryKey({4, {'a', 'b', 'c', 0}, true, false}), 0u);
    EXPECT_EQ(wlan.Snapshot().hostedProperties[wlan_hosted_network_opcode_connection_settings],
              sim::Bytes().AddU32(32).AddText(ssid).AddU32(5));
    EXPECT_FALSE(wlan.Snapshot().keyIsPersistent);

    ASSERT_EQ(GetHostedNetworkProfile(api, profile), 0u);
    EXPECT_EQ(TextOf(profile.Ssid), ssid);
    EXPECT_EQ(profile.AuthMode, ProfileAuthMode::Wpa2Psk);
    EXPECT_EQ(profile.WepAlgorithm, ProfileCipher::Ccmp);
    EXPECT_EQ(TextOf(profile.PskPassphrase), "abc");

    ASSERT_EQ(api.SetSecondaryKey({2, {0xAB, 0x01}, false, true}), 0u);
    ASSERT_EQ(GetHostedNetworkProfile(api, profile), 0u);
    EXPECT_EQ(TextOf(profile.Psk), "AB01");
    EXPECT_EQ(TextOf(profile.PskPassphrase), "");
}

// The numbers are the system's algorithm codes, so that a slip in a name shows.
TEST(HostedNetworkCodes, AlgorithmsMapToTheProfileCodesAndOthersToNone)
{
    const std::pair<uint32_t, uint32_t> ciphers[] = {{0, 1},     {1, 2}, {2, 6},     {4, 7},         {5, 3},
                                                     {0x101, 3}, {3, 0}, {0x100, 0}, {0x80000000, 0}};
    for (const auto& [algorithm, code] : ciphers)
        EXPECT_EQ(CHostedNetworkApi::MapCipherAlgorithm(DOT11_CIPHER_ALGORITHM(algorithm)), code) << algorithm;
    const std::pair<uint32_t, uint32_t> auths[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},         {6, 5},
                                                   {7, 6}, {0, 0}, {5, 0}, {0x80000000, 0}};
    for (const auto& [algorithm, code] : auths)
        EXPECT_EQ(CHostedNetworkApi::MapAuthAlgorithm(DOT11_AUTH_ALGORITHM(algorithm)), code) << algorithm;
}

TEST(HostedNetworkCodes, CopyIsBoundedAndRefusesWhatItCannotDo)
{
    std::array<char, 4> buffer = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(CHostedNetworkApi::CopyBuffer(nullptr, buffer), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(CHostedNetworkApi::CopyBuffer("ab", std::span(buffer).first(0)), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(buffer, (std::array<char, 4>{'x', 'x', 'x', 'x'}));
    EXPECT_EQ(CHostedNetworkApi::CopyBuffer("abcdef", buffer), 0u);
    EXPECT_EQ(std::string_view(buffer.data()), "abc");
}

TEST_F(HostedNetwork, WhatDoesNotFitItsFieldIsRefused)
{
    const CHostedNetworkApi api;
    SECONDARY_KEY_RECORD key{};
    std::string ssid;
    uint32_t peers = 0;

    EXPECT_EQ(api.SetConnectionSettings(std::string(33, 's'), 1), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(api.SetSecondaryKey({65, {}, false, false}), DWORD{ERROR_INVALID_PARAMETER});
    wlan.Change([](State& state) { state.secondaryKey = sim::Bytes(65, 'k'); });
    EXPECT_EQ(api.QuerySecondaryKey(key), DWORD{ERROR_INVALID_DATA});
    for (const sim::Bytes& settings : {sim::Bytes(39), sim::Bytes(40).PutU32(0, 33)}) {
        SetProperty(wlan_hosted_network_opcode_connection_settings, settings);
        EXPECT_EQ(api.GetConnectionSettings(ssid, peers), DWORD{ERROR_INVALID_DATA});
    }
}

} // namespace
} // namespace tavrix
