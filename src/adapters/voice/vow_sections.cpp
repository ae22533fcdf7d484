#include "adapters/voice/vow_sections.h"

#include "adapters/voice/vow_debug.h"
#include "base/scope_exit.h"
#include "base/thread.h"
#include "base/trace.h"

namespace tavrix {
namespace {

// Also for a consumer that opens the events only once they exist.
constexpr DWORD kDlsConsumerTimeoutMs = 500;
constexpr char kDlsDiscarding[] = "Discarding the DLS packet while the last one of its kind waits to be copied";

// Keeps the entries that are announced, whole and fit; the count that consumers see is theirs.
SNIFFER_STATISTICS ReadSnifferStatistics(ByteSpan data)
{
    const size_t announced = ReadPadded<uint8_t>(data, offsetof(SNIFFER_STATISTICS, EntryCount));
    const size_t present = Clip(data, kSnifferHeaderSize).size() / sizeof(SNIFFER_ENTRY);
    const size_t count = std::min({announced, present, kMaxSnifferEntries});
    auto statistics = ReadPadded<SNIFFER_STATISTICS>(Clip(data, 0, kSnifferHeaderSize + count * sizeof(SNIFFER_ENTRY)));
    statistics.EntryCount = static_cast<uint8_t>(count);
    return statistics;
}

} // namespace

struct VowSections::Names {
    const char* section;
    const char* ready;
    const char* copied;
};

// A measurement's debug lines.
struct VowSections::Measurement {
    const char* entering;
    const char* discarding;
    const char* copying;
    const char* exiting;
    const char* exception;
    const char* withoutSection = nullptr;
};

struct VowSections::DlsKind {
    DlsRecordType type;
    Names names;
    const char* entering;
    const char* exiting;
    const char* withoutSection = "ProcessVOWDLS_Request_Confirm: Error in getting the SharedMemory";
};

// A DLS kind's place on offer. Its holders are the delivery and, once that has started it, the wait for the consumer:
// the place is free again when the last of them lets go, however each ends.
class VowSections::DlsOffer {
public:
    DlsOffer(std::shared_ptr<DlsOffers> offers, size_t type)
        : m_Offers(std::move(offers)), m_Type(type), m_Taken(!m_Offers->at(type).exchange(true))
    {
    }
    DlsOffer(const DlsOffer&) = delete;
    DlsOffer& operator=(const DlsOffer&) = delete;
    ~DlsOffer()
    {
        if (m_Taken)
            (*m_Offers)[m_Type] = false;
    }

    // False when another event of the kind is on offer.
    bool IsTaken() const { return m_Taken; }

private:
    const std::shared_ptr<DlsOffers> m_Offers;
    const size_t m_Type;
    const bool m_Taken;
};

VowSections::Channel VowSections::Channel::Create(const Names& names, size_t size)
{
    return {SharedSection(names.section, size), Event::Shared(ResetMode::Manual, names.ready),
            Event::Shared(ResetMode::Manual, names.copied)};
}

void VowSections::CreateVowSharedMemory()
{
    constexpr Names kNmpr = {"Global\\{CD9DB0FB-E7F1-46fc-AAE5-ED539EFDB118}",
                             "Global\\TAVRIX_VOW_NMPR_DATA_READY_EVENT", "Global\\TAVRIX_VOW_NMPR_DATA_COPIED_EVENT"};
    constexpr Names kClock = {"Global\\{3E0A4509-B2A4-4328-8DE0-33FBF8FBAA0F}",
                              "Global\\TAVRIX_VOW_NMPR_CLOCK_DATA_READY_EVENT",
                              "Global\\TAVRIX_VOW_NMPR_CLOCK_DATA_COPIED_EVENT"};
    constexpr Names kSniffer = {"Global\\{29488612-CDEB-486e-A426-92220D0B9291}",
                                "Global\\TAVRIX_VOW_SNIFFER_DATA_READY_EVENT",
                                "Global\\TAVRIX_VOW_SNIFFER_DATA_COPIED_EVENT"};
    CAutoLock lock(m_Lock);
    m_Nmpr = Channel::Create(kNmpr, sizeof(NMPR_SECTION));
    m_Clock = Channel::Create(kClock, sizeof(NMPR_CLOCK_SECTION));
    m_Sniffer = Channel::Create(kSniffer, sizeof(SNIFFER_SECTION));
}

void VowSections::ReleaseVowSharedMemory()
{
    CAutoLock lock(m_Lock);
    for (Channel* channel : {&m_Nmpr, &m_Clock, &m_Sniffer})
        *channel = {};
}

void VowSections::Offer(const Channel& channel, const Measurement& measurement, ByteSpan record)
try {
    CAutoLock lock(m_Lock);
    VowDebugLog(measurement.entering);
    if (!channel.section) {
        if (measurement.withoutSection)
            VowDebugLog(measurement.withoutSection);
    } else if (!channel.copied.IsSet()) {
        VowDebugLog(measurement.discarding);
    } else {
        // Written first, as nothing between the resets and the set may fail: the consumer would never be woken, and
        // the copied event that it waits to set again would drop every later event of the kind.
        VowDebugLog(measurement.copying);
        channel.copied.Reset();
        channel.ready.Reset();
        CopyBytes(channel.section.View(), record);
        channel.ready.Set();
    }
    VowDebugLog(measurement.exiting);
} catch (const std::exception&) {
    VowDebugLog(measurement.exception);
}

void VowSections::ProcessVOWNMPRStats(const MacAddress& adapter, ByteSpan data)
{
    constexpr Measurement kLines = {"Inside the ProcessVOWNMPRStats",
                                    "Discarding the NMPR packet for time being",
                                    "Coping the NMPR data in memory",
                                    "Exiting the ProcessVOWNMPRStats",
                                    "Exception while pushing the data in the Queue for NMPR",
                                    "NMPR shared memory is null please check reason for this.!!"};
    const NMPR_SECTION section{ReadPadded<NMPR_STATISTICS>(data), adapter, 0};
    Offer(m_Nmpr, kLines, AsBytes(section).first(offsetof(NMPR_SECTION, Padding)));
}

void VowSections::ProcessVOWNMPRClockStats(const MacAddress& adapter, ByteSpan data)
{
    constexpr Measurement kLines = {"Inside the ProcessVOWNMPRClockStats",
                                    "Discarding the NMPR Clock packet for time being",
                                    "Coping the NMPR Clock data in memory", "Exiting the ProcessVOWNMPRClockStats",
                                    "Exception while pushing the data in the Queue for NMPR Clock"};
    const NMPR_CLOCK_SECTION section{ReadPadded<NmprClock>(data), adapter, 0};
    Offer(m_Clock, kLines, AsBytes(section).first(offsetof(NMPR_CLOCK_SECTION, Padding)));
}

void VowSections::ProcessVOWSnifferStats(const MacAddress& adapter, ByteSpan data)
{
    constexpr Measurement kLines = {"Inside the ProcessVOWSnifferStats", "Discarding the Sniffer packet for time being",
                                    "Coping the Sniffer data in memory", "Exiting the ProcessVOWSnifferStats",
                                    "Exception while pushing the data in the Queue for Sniffer"};
    Offer(m_Sniffer, kLines, AsBytes(SNIFFER_SECTION{adapter, 0, ReadSnifferStatistics(data)}));
}

void VowSections::Deliver(const DlsKind& kind, const MacAddress& adapter, ByteSpan data)
{
    VowDebugLog(kind.entering);
    // Made before the place is taken, so that nothing between them can fail.
    auto offer = std::make_shared<DlsOffer>(m_DlsOffered, static_cast<size_t>(kind.type));
    if (!offer->IsTaken()) {
        TRACE_INFO_TEXT(kDlsDiscarding);
        VowDebugLog(kDlsDiscarding);
    } else if (const auto channel = std::make_shared<Channel>(Channel::Create(kind.names, sizeof(DLS_RECORD)));
               channel->section) {
        WriteAt(channel->section.View(), 0,
                DLS_RECORD{kind.type, sizeof(DlsData), ReadPadded<DlsData>(data), adapter, {}});
        // Before the consumer is woken, or a quick one's answer would be lost.
        channel->copied.Reset();
        channel->ready.Reset();
        channel->ready.Set();
        // Off the caller's thread, which holds the lock that every request and driver event needs.
        const bool waiting = StartDetachedThread([channel, offer]() mutable {
            // The section is gone before the next event of the kind makes its own, also when this ends early.
            const ScopeExit release([&] {
                *channel = {};
                offer.reset();
            });
            const HANDLE ends[] = {channel->copied.Get(), ShutdownEvent()};
            if (WaitForMultipleObjects(std::size(ends), ends, FALSE, kDlsConsumerTimeoutMs) == WAIT_OBJECT_0)
                VowDebugLog("Got the copied event so exiting the function.");
        });
        if (!waiting)
            TRACE_FAILURE_TEXT("Discarding the DLS packet: its wait for the consumer could not start");
    } else {
        VowDebugLog(kind.withoutSection);
    }
    VowDebugLog(kind.exiting);
}

void VowSections::ProcessVOWDLS_Request_Confirm(const MacAddress& adapter, ByteSpan data)
{
    constexpr Names kNames = {"Global\\{2CDC78C6-6FD8-4dfb-8489-66562342B2CD}",
                              "Global\\TAVRIX_VOW_DLSCONFIRM_DATA_READY_EVENT",
                              "Global\\TAVRIX_VOW_DLSCONFIRM_DATA_COPIED_EVENT"};
    Deliver({DlsRecordType::Confirm, kNames, "Inside the ProcessVOWDLS_Request_Confirm",
             "Exiting the ProcessVOWDLS_Request_Confirm"},
            adapter, data);
}

void VowSections::ProcessVOWDLS_Teardown_Confirm(const MacAddress& adapter, ByteSpan data)
{
    constexpr Names kNames = {"Global\\{162E86C3-7811-4d53-A697-05EC4493234D}",
                              "Global\\TAVRIX_VOW_DLSTEARDOWN_DATA_READY_EVENT",
                              "Global\\TAVRIX_VOW_DLSTEARDOWN_DATA_COPIED_EVENT"};
    Deliver({DlsRecordType::TeardownConfirm, kNames, "Inside the ProcessVOWDLS_Teardown_Confirm",
             "Exiting the ProcessVOWDLS_Teardown_Confirm"},
            adapter, data);
}

void VowSections::ProcessVOWDLS_Direct(const MacAddress& adapter, ByteSpan data)
{
    constexpr Names kNames = {"Global\\{E1945CB2-D795-46cb-84F8-892B8C16706E}",
                              "Global\\TAVRIX_VOW_DLSDIRECT_DATA_READY_EVENT",
                              "Global\\TAVRIX_VOW_DLSDIRECT_DATA_COPIED_EVENT"};
    Deliver({DlsRecordType::Direct, kNames, "Inside the ProcessVOWDLS_Direct", "Exiting the ProcessVOWDLS_Direct",
             "ProcessVOWDLS_Request_Direct: Error in getting the SharedMemory"},
            adapter, data);
}

} // namespace tavrix
