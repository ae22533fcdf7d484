#include "adapters/voice/qos_codecs.h"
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

} // namespace
} // namespace tavrix
