#include "adapters/voice/vow_debug.h"

#include <cstdio>

#include "base/identity.h"
#include "base/registry.h"
#include "base/text.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kDebugFile[] = "c:\\q17VoW.txt";
constexpr size_t kMaxSwitchSize = 259;

std::string QueueName(size_t queue)
{
    return queue + 1 == kNmprQueueCount ? "Management" : "TID " + std::to_string(queue);
}

void PrintNmprCounters(const char* kind, const NMPR_COUNTERS& counters)
{
    VowDebugLog(Format("APPS_NMPR: %s RxCrcOK %u RxBadCrc %u RxBytes %u RxTime %u TxBackOffTime %u IdleTime %u "
                       "MeasurementTime %u",
                       kind, counters.RxCrcOK, counters.RxBadCrc, counters.RxBytes, counters.RxTime,
                       counters.TxBackOffTime, counters.IdleTime, counters.MeasurementTime));
    for (size_t index = 0; index < kNmprQueueCount; ++index) {
        const NMPR_QUEUE_COUNTERS& queue = counters.Queues[index];
        VowDebugLog(Format("APPS_NMPR: %s %s PacketSuccess %u PacketError %u PacketSent %u TxBytes %u TxBytesLost %u "
                           "TxTime %u",
                           kind, QueueName(index).c_str(), queue.PacketSuccess, queue.PacketError, queue.PacketSent,
                           queue.TxBytes, queue.TxBytesLost, queue.TxTime));
    }
}

void PrintSnifferEntry(const SNIFFER_ENTRY& entry)
{
    VowDebugLog(Format("APPS_SMARTS: Duration %u QosType %d", entry.Duration, entry.QosType));
    for (const size_t from : {0, 1}) {
        VowDebugLog(Format("APPS_SMARTS: %s -> %s NotRetried %u Retried %u NotHeard %u BytesSent %u LinkTime %u "
                           "AverageRate %u RSSI %u",
                           FormatMacAddress(entry.Stations[from]).c_str(),
                           FormatMacAddress(entry.Stations[1 - from]).c_str(), entry.Frames[from].NotRetried,
                           entry.Frames[from].Retried, entry.NotHeard[from], entry.BytesSent[from],
                           entry.LinkTime[from], entry.AverageRate[from], entry.Rssi[from]));
    }
}

} // namespace

void VowDebugLog(const std::string& text)
{
    if (RegistryKey::Open(kProductKey).ReadText("VOW_DEBUG", kMaxSwitchSize).value_or("") != "file")
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string time = Format("%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    const std::string user = CallingUserName().value_or("");
    if (const Owner<FILE*, &std::fclose> file{std::fopen(kDebugFile, "a+")})
        std::fputs(Format("%s (%s): %s\n", time.c_str(), user.c_str(), text.c_str()).c_str(), file.Get());
}

std::string FormatMacAddress(const MacAddress& mac)
{
    return ToHex(mac, ":");
}

void PrintNmprStatistics(const NMPR_STATISTICS& statistics)
{
    VowDebugLog(Format("APPS_NMPR: TimeStamp low %u high %u", statistics.TimeStampLow, statistics.TimeStampHigh));
    PrintNmprCounters("Cumulative", statistics.Cumulative);
    PrintNmprCounters("Periodic", statistics.Periodic);
    for (size_t queue = 0; queue < kNmprQueueCount; ++queue) {
        VowDebugLog(Format("APPS_NMPR: TxBuffers %s Packets %u Bytes %u", QueueName(queue).c_str(),
                           statistics.BufferedPackets[queue], statistics.BufferedBytes[queue]));
    }
}

void PrintSnifferStatistics(const SNIFFER_STATISTICS& statistics)
{
    VowDebugLog(Format("APPS_SMARTS: IdleTime %u Band %u Channel %d Entries %d", statistics.IdleTime, statistics.Band,
                       statistics.Channel, statistics.EntryCount));
    for (size_t index = 0; index < std::min<size_t>(statistics.EntryCount, kMaxSnifferEntries); ++index)
        PrintSnifferEntry(statistics.Entries[index]);
}

} // namespace tavrix
