// The text of "ipconfig /all", through to the IPv6 settings.

#include "fuzz/harness.h"
#include "ip/output_consumer.h"

namespace tavrix::fuzz {
namespace {

// The first section carries kAdapter's address, the one that ReadOutput asks for. The second
// belongs to another adapter, and its address has eight bytes where a MacAddress has six.
constexpr char kOutput[] = "Ethernet adapter Wireless:\r\n\r\n"
                           "   Physical Address. . . : 02-54-56-00-00-01\r\n"
                           "   Dhcp Enabled. . . . . : Yes\r\n"
                           "   Autoconfiguration Enabled . . : No\r\n"
                           "   IP Address. . . . . . : 192.0.2.7\r\n"
                           "   IP Address. . . . . . : 2001:db8::7\r\n"
                           "                           fe80::54:56ff:fe00:1%4\r\n"
                           "   Subnet Mask . . . . . : 2001:db8::/64\r\n"
                           "   Default Gateway . . . : fe80::1%4\r\n"
                           "   DHCP Server . . . . . : 2001:db8::2\r\n"
                           "   DNS Servers . . . . . : 2001:db8::53\r\n"
                           "                           2001:db8::54\r\n"
                           "   Primary WINS Server . : 2001:db8::3\r\n"
                           "   Secondary WINS Server : 2001:db8::4\r\n\r\n"
                           "Tunnel adapter Other:\r\n\r\n"
                           "   Physical Address. . . : 00-00-00-00-00-00-00-E0\r\n";

// Feeds the text in two pieces, because output can be cut anywhere, even inside a line: 9 bytes
// arrive as 4 and 5. Parsing starts only after both.
void ReadOutput(ByteSpan output)
{
    TCPIP_V6_SETTINGS s = DefaultIpv6Settings();
    COutputConsumer consumer(s);
    consumer.Consume(AsText(output.first(output.size() / 2)));
    consumer.Consume(AsText(output.subspan(output.size() / 2)));
    consumer.ParseIpconfigAll(kAdapter, {});

    // Code that walks the arrays by these counts would leave them if a count were larger.
    Require(s.AddressCount <= s.kMaxAddresses && s.GatewayCount <= s.kMaxAddresses);
    Require(AreTerminated(s.Prefix, s.DhcpServer, s.PrimaryDns, s.SecondaryDns, s.PrimaryWins, s.SecondaryWins));
    // Goes through the unused slots as well, so the default settings must leave those terminated
    // too.
    for (size_t index = 0; index < s.kMaxAddresses; ++index)
        Require(AreTerminated(s.Addresses[index], s.Gateways[index]));
}

} // namespace

std::vector<Target> Targets()
{
    return {{ReadOutput, {sim::Bytes::FromText(kOutput)}}};
}

} // namespace tavrix::fuzz
