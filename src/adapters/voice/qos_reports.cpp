#include "adapters/voice/qos_reports.h"

#include "base/lookup.h"
#include "base/trace.h"
#include "platform/provider.h"

namespace tavrix {
namespace {

constexpr uint32_t kFailureMessageId = 0x8004435F;
constexpr uint32_t kEventMessageId = 281439;

constexpr const char* kStepMessages[] = {
    "VoIP: Invalid/Null data.",
    "VoIP: Failed to clean up unused processes.",
    "VoIP: Failed to retrieve number of TCLASes.",
    "VoIP: Failed to get available TSID.",
    "VoIP: Failed to get available DialogToken.",
    "VoIP: Failed to get TSPEC parameters.",
    "VoIP: Failed to get TCLAS parameters.",
    "VoIP: Failed to update containers.",
    "VoIP: Failed to get information from Dialog Token.",
    "VoIP: Failed to get exisitng dialog token.",
    "VoIP: Failed to get information from flow handle.",
    "VoIP: Profile already used in a flow.",
    "VoIP: Failed to apply OID to driver.",
    "VoIP: Failed to get information from GUID.",
    "VoIP: Failed to delete dialog token.",
    "VoIP: Got link down - deleting flows .",
    "VoIP: Got ADDTS event.",
    "VoIP: Got DELTS event.",
};
static_assert(std::size(kStepMessages) == ToNumber(QosStep::GotDelTs) + 1);

constexpr Mapping<uint16_t, QosResult> kResults[] = {
    {kAddTsAdmitted, QosResult::Admitted},
    {kAddTsDeclined, QosResult::Declined},
    {kAddTsInvalidParameters, QosResult::InvalidParameters},
    {kAddTsChangesSuggested, QosResult::ChangesSuggested},
};

enum class ProviderKind : uint32_t { AddTs = 0, DelTs = 1, Statistics = 2 };

QOS_EVENT_RECORD EventAbout(const QOS_FLOW_RECORD& flow, QosEventKind kind)
{
    QOS_EVENT_RECORD record{};
    CopyBytes(AsWritableBytes(record.Name), TextBytes(flow.name));
    record.Kind = kind;
    record.FlowHandle = flow.flowHandle;
    return record;
}

void Pulse(ProviderKind kind, const QOS_EVENT_RECORD& record)
{
    PulseTavrixQosEvent(ToNumber(kind), AsBytes(record).first<kQosProviderRecordSize>());
}

} // namespace

void LogQosStep(QosStep step)
{
    if (IsTraceRegistered()) {
        EvTraceString(TraceLevel::LogInformation, step < QosStep::GotLinkDown ? kFailureMessageId : kEventMessageId,
                      kStepMessages[ToNumber(step)]);
    }
}

void PublishAddTs(const QOS_FLOW_RECORD& flow, QosEventKind kind, uint16_t statusCode, uint32_t flowHandle)
{
    QOS_EVENT_RECORD record = EventAbout(flow, kind);
    record.Raw = flow.raw;
    record.Result = Lookup(kResults, statusCode).value_or(QosResult::Other);
    record.FlowHandle = flowHandle;
    Pulse(ProviderKind::AddTs, record);
}

void PublishDelTs(const QOS_FLOW_RECORD& flow)
{
    LogQosStep(QosStep::GotDelTs);
    if (flow.IsAdmitted())
        Pulse(ProviderKind::DelTs, EventAbout(flow, QosEventKind::Deleted));
}

void PublishStatistics(const QOS_FLOW_RECORD& flow, const QOS_STATISTICS_INDICATION& statistics)
{
    QOS_EVENT_RECORD record = EventAbout(flow, QosEventKind::Statistics);
    record.Valid = statistics.Valid;
    record.First = statistics.First;
    record.FirstBins = statistics.FirstBins;
    std::ranges::copy(statistics.Second, record.Second.begin());
    record.SecondBins = statistics.SecondBins;
    std::ranges::copy(statistics.Third, record.Third.begin());
    record.ThirdBins = statistics.ThirdBins;
    Pulse(ProviderKind::Statistics, record);
}

} // namespace tavrix
