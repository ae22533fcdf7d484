// The driver's voice indications, on their way to the shared sections and the traffic-stream table.

#include "adapters/abg/abg_adapter.h"

#include "adapters/voice/qos_driver_interface.h"
#include "adapters/voice/vow_records.h"
#include "adapters/voice/vow_sections.h"
#include "base/trace.h"

namespace tavrix {
namespace {

struct SectionEvent {
    EventCode code;
    const char* trace; // Null for none.
    const char* wrongSizeTrace;
    size_t recordSize; // The driver sends more than this.
    void (VowSections::*handler)(const MacAddress&, ByteSpan);
};

constexpr SectionEvent kSectionEvents[] = {
    {EventCode::NmprStatistics, "Nelwa - Got a WIFI_EVENT_NMPR_STATISTICS event!",
     "Nelwa - WIFI_EVENT_NMPR_STATISTICS event has wrong size!", sizeof(NMPR_STATISTICS),
     &VowSections::ProcessVOWNMPRStats},
    {EventCode::NmprClockSync, "Nelwa - Got a WIFI_EVENT_NMPR_CLOCK_SYNC event!",
     "Nelwa - WIFI_EVENT_NMPR_CLOCK_SYNC event has wrong size!", sizeof(NmprClock),
     &VowSections::ProcessVOWNMPRClockStats},
    {EventCode::SnifferStatistics, "Nelwa - Got a WIFI_EVENT_SNIFFER_STATS_STATS event!",
     "Nelwa - WIFI_EVENT_SNIFFER_STATS_STATS event has wrong size!", kSnifferHeaderSize,
     &VowSections::ProcessVOWSnifferStats},
    {EventCode::DlsConfirm, "Nelwa - Got a WIFI_EVENT_DLS_CONFIRM event!",
     "Nelwa - WIFI_EVENT_DLS_CONFIRM event has wrong size!", sizeof(DlsData),
     &VowSections::ProcessVOWDLS_Request_Confirm},
    {EventCode::DlsTeardownConfirm, nullptr, "Nelwa - WIFI_EVENT_DLS_TEARDOWN_CONFIRM event has wrong size!",
     sizeof(DlsData), &VowSections::ProcessVOWDLS_Teardown_Confirm},
    {EventCode::DlsDirect, "Nelwa - Got a WIFI_EVENT_DLS_DIRECT event!",
     "Nelwa - WIFI_EVENT_DLS_DIRECT event has wrong size!", sizeof(DlsData), &VowSections::ProcessVOWDLS_Direct},
};

// A traffic-stream indication shorter than this carries nothing to act on.
constexpr size_t kShortestStreamEvent = 3;

struct StreamEvent {
    EventCode code;
    const char* trace;
    void (*handler)(CQOSInfoQueue&, ByteSpan);
};

constexpr StreamEvent kStreamEvents[] = {
    {EventCode::AddTs, "Nelwa - Got a ADDTS event!", QosProcessAddTs},
    {EventCode::DelTs, "Nelwa - Got a DELTS event!", QosProcessDelTs},
    {EventCode::QosStatistics, "Nelwa - Got a STATS event!", QosProcessStatistics},
};

} // namespace

void CBasicabgAdapter::ProcessVoiceEvent(const AdapterEvent& event)
{
    if (const auto row = std::ranges::find(kSectionEvents, event.code, &SectionEvent::code);
        row != std::end(kSectionEvents)) {
        if (row->trace)
            TRACE_INFO_TEXT(row->trace);
        if (event.data.size() <= row->recordSize)
            TRACE_INFO_TEXT(row->wrongSizeTrace);
        (m_Host.VoiceSections().*row->handler)(m_Record.mac, event.data);
    }
    if (const auto row = std::ranges::find(kStreamEvents, event.code, &StreamEvent::code);
        row != std::end(kStreamEvents)) {
        TRACE_INFO_TEXT(row->trace);
        if (event.data.size() >= kShortestStreamEvent)
            row->handler(m_Host.TrafficStreams(), event.data);
    }
}

} // namespace tavrix
