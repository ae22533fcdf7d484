#include "ip/output_consumer.h"

#include "ip/address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrix {
namespace {

using namespace std::string_view_literals;

constexpr MacAddress kMac = {0x02, 0x4A, 0x7C, 0x0A, 0x0B, 0x0C};
const std::string kBlockStart = "   Physical Address. . . . . . . . . : 02-4a-7c-0a-0b-0c\r\n";

TCPIP_V6_SETTINGS Parse(std::string_view output)
{
    TCPIP_V6_SETTINGS settings = DefaultIpv6Settings();
    COutputConsumer consumer(settings);
    consumer.Consume(output);
    consumer.ParseIpconfigAll(kMac, {});
    return settings;
}

TEST(OutputConsumer, SplitsLinesWithoutLosingCharacters)
{
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"", {}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"\n \tone \r\r\n\r\ntwo", {"", "one", "", "two"}},
        {"one\0two\n"sv, {"one"}},
    };
    for (const auto& [output, lines] : cases) {
        TCPIP_V6_SETTINGS settings{};
        COutputConsumer consumer(settings);
        consumer.Consume(output);
        EXPECT_EQ(consumer.SplitLines('\n'), lines) << output;
    }
}

TEST(IpconfigReader, TakesTheIpv6TextsOfTheAdaptersBlockOnly)
{
    const auto settings = Parse("   Physical Address. . . : 02-4A-7C-0A-0B-0D\r\n"
                                "   IP Address. . . . . . : 2001:db8::bad\r\n" +
                                kBlockStart +
                                "   Dhcp Enabled. . . . . : No\r\n"
                                "   Autoconfiguration Enabled . : Yes\r\n"
                                "   IP Address. . . . . . : 192.168.1.5\r\n"
                                "   IP Address. . . . . . : 2001:db8::5\r\n"
                                "   Subnet Mask . . . . . : ffff:ffff::\r\n"
                                "   Default Gateway . . . : 192.168.1.1\r\n"
                                "                           fe80::1%4\r\n"
                                "   DHCP Server . . . . . : 2001:db8::67\r\n"
                                "   DNS Servers . . . . . : 2001:db8::53\r\n"
                                "                           2001:db8::54\r\n"
                                "                           2001:db8::55\r\n"
                                "   Primary WINS Server . : 2001:db8::42\r\n"
                                "   Secondary WINS Server : 2001:db8::43\r\n"
                                "   Physical Address. . . : 02-4A-7C-0A-0B-0E\r\n"
                                "   Dhcp Enabled. . . . . : Yes\r\n"
                                "   IP Address. . . . . . : 2001:db8::bad\r\n");

    EXPECT_EQ(settings.DhcpEnabled, 0u);
    EXPECT_EQ(settings.AutoconfigEnabled, 1u);
    EXPECT_EQ(settings.AddressCount, 1u);
    EXPECT_STREQ(settings.Addresses[0], "2001:db8::5");
    EXPECT_STREQ(settings.Prefix, "ffff:ffff::");
    EXPECT_EQ(settings.GatewayCount, 1u);
    EXPECT_STREQ(settings.Gateways[0], "fe80::1%4");
    EXPECT_STREQ(settings.DhcpServer, "2001:db8::67");
    EXPECT_EQ(settings.HaveDns, 1u);
    EXPECT_STREQ(settings.PrimaryDns, "2001:db8::53");
    EXPECT_STREQ(settings.SecondaryDns, "2001:db8::54");
    EXPECT_STREQ(settings.PrimaryWins, "2001:db8::42");
    EXPECT_STREQ(settings.SecondaryWins, "2001:db8::43");
}

TEST(IpconfigReader, TheNextAdaptersHeadingIsNoAddress)
{
    const auto settings = Parse(kBlockStart + "   DNS Servers . . : 2001:db8::53\r\n\r\nEthernet adapter Office:\r\n");
    EXPECT_STREQ(settings.SecondaryDns, kNoIpv6Address);
}

TEST(IpconfigReader, AnAdapterWithoutABlockKeepsTheDefaults)
{
    const auto settings = Parse("Physical Address . : 02-4A-7C\r\nDNS Servers . : 2001:db8::53\r\n");
    EXPECT_TRUE(SameBytes(AsBytes(settings), AsBytes(DefaultIpv6Settings())));
}

TEST(IpconfigReader, ListsAndTextsAreCutToTheirFields)
{
    std::string output = kBlockStart;
    for (char letter = 'a'; letter < 'm'; ++letter) {
        for (const char* label : {"IP Address", "Default Gateway"})
            output += label + (" . : 1:" + std::string(80, letter)) + "\r\n";
    }
    const auto settings = Parse(output);

    EXPECT_EQ(settings.AddressCount, 10u);
    EXPECT_EQ(settings.GatewayCount, 10u);
    EXPECT_EQ(settings.Addresses[9], "1:" + std::string(47, 'j'));
    EXPECT_STREQ(settings.Prefix, kNoIpv6Address);
    EXPECT_STREQ(settings.DhcpServer, kNoIpv6Address);
}

} // namespace
} // namespace tavrix
