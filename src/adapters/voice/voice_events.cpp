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
    const char* name;
    size_t recordSize; // The driver sends more than this.
    void (VowSections::*handler)(const MacAddress&, ByteSpan);
    bool announced = true;
};

constexpr SectionEvent kSectionEvents[] = {
    {EventCode::NmprStatistics, "WIFI_EVENT_NMPR_STATISTICS", sizeof(NMPR_STATISTICS),
     &VowSections::ProcessVOWNMPRStats},
    {EventCode::NmprClockSync, "WIFI_EVENT_NMPR_CLOCK_SYNC", sizeof(NmprClock), &VowSections::ProcessVOWNMPRClockStats},
    {EventCode::SnifferStatistics, "WIFI_EVENT_SNIFFER_STATS_STATS", kSnifferHeaderSize,
     &VowSections::ProcessVOWSnifferStats},
    {EventCode::DlsConfirm, "WIFI_EVENT_DLS_CONFIRM", sizeof(DlsData), &VowSections::ProcessVOWDLS_Request_Confirm},
    {EventCode::DlsTeardownConfirm, "WIFI_EVENT_DLS_TEARDOWN_CONFIRM", sizeof(DlsData),
     &VowSections::ProcessVOWDLS_Teardown_Confirm, false},
    {EventCode::DlsDirect, "WIFI_EVENT_DLS_DIRECT", sizeof(DlsData), &VowSections::ProcessVOWDLS_Direct},
};

struct StreamEvent {
    EventCode code;
    const char* name;
    void (*handler)(CQOSInfoQueue&, ByteSpan);
};

constexpr StreamEvent kStreamEvents[] = {
    {EventCode::AddTs, "ADDTS", QosProcessAddTs},
    {EventCode::DelTs, "DELTS", QosProcessDelTs},
    {EventCode::QosStatistics, "STATS", QosProcessStatistics},
};

} // namespace

void CBasicabgAdapter::ProcessVoiceEvent(const AdapterEvent& event)
{
    if (const auto row = std::ranges::find(kSectionEvents, event.code, &SectionEvent::code);
        row != std::end(kSectionEvents)) {
        if (row->announced)
            TRACE_INFO("Nelwa - Got a %s event!", row->name);
        if (event.data.size() <= row->recordSize)
            TRACE_INFO("Nelwa - %s event has wrong size!", row->name);
        (m_Host.VoiceSections().*row->handler)(m_Record.mac, event.data);
    }
    if (const auto row = std::ranges::find(kStreamEvents, event.code, &StreamEvent::code);
        row != std::end(kStreamEvents)) {
        TRACE_INFO("Nelwa - Got a %s event!", row->name);
        row->handler(m_Host.TrafficStreams(), event.data);
    }
}

} // namespace tavrix
