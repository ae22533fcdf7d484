#include "adapters/voice/qos_codecs.h"
#include "adapters/voice/qos_ip_stacks.h"
#include "adapters/voice/vow_debug.h"
#include "tests/support/machine_fixture.h"

#include <fstream>

namespace tavrix {
namespace {

using testing::Contains;
using testing::HasSubstr;

TEST(VoiceNames, LeadToTheirNumbersAndBack)
{
    for (uint32_t codec = 0; codec <= 27; ++codec)
        EXPECT_EQ(QosCodecByName(QosCodecName(codec).value()), codec);
    for (uint32_t type = 0; type <= 4; ++type)
        EXPECT_EQ(QosTrafficTypeByName(QosTrafficTypeName(type).value()), type);
    EXPECT_EQ(QosCodecName(28), std::nullopt);
    EXPECT_EQ(QosTrafficTypeName(5), std::nullopt);
    EXPECT_EQ(QosCodecByName("VIDEO"), 0u);
    EXPECT_EQ(QosTrafficTypeByName("SPEEX_VARIABLE"), 0u);
}

using VoicePrinters = sim::UnstartedMachineTest;

TEST_F(VoicePrinters, WriteEveryQueueAndNoMoreEntriesThanTheRecordHolds)
{
    sim::kProductKey.SetText("VOW_DEBUG", "file");
    NMPR_STATISTICS nmpr{};
    nmpr.Periodic.Queues[kNmprQueueCount - 1].PacketSuccess = 7;
    PrintNmprStatistics(nmpr);
    SNIFFER_STATISTICS sniffer{};
    sniffer.EntryCount = 255;
    PrintSnifferStatistics(sniffer);

    std::ifstream file("c:\\q17VoW.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    EXPECT_THAT(lines, Contains(HasSubstr("APPS_NMPR: Periodic Management PacketSuccess 7 ")));
    EXPECT_THAT(lines, Contains(HasSubstr("APPS_SMARTS: Duration")).Times(10));
}

using IpStackProbe = sim::UnstartedMachineTest;

TEST_F(IpStackProbe, TellsWhichStacksHaveAnAdapter)
{
    EXPECT_EQ(QosProbeIpStacks(), IpStacks::Neither);
    const GUID guid = machine.network.Add({});
    const std::pair<std::set<std::string>, IpStacks> cases[] = {
        {{"ms_tcpip", "ms_tcpip6"}, IpStacks::Both},
        {{"ms_tcpip"}, IpStacks::Ipv4Only},
        {{"ms_tcpip6"}, IpStacks::Ipv6Only},
        {{}, IpStacks::Neither},
    };
    for (const auto& [protocols, stacks] : cases) {
        machine.network.Change(guid, [&](sim::Interface& entry) { entry.protocols = protocols; });
        EXPECT_EQ(QosProbeIpStacks(), stacks);
    }
}

} // namespace
} // namespace tavrix
