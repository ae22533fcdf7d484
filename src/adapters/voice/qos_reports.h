#pragma once

#include "adapters/voice/qos_flow.h"

// What the event log and the voice programs are told about traffic streams.

namespace tavrix {

// The steps of a request, by the message that their failure logs, and the events.
enum class QosStep {
    CheckData,
    PurgeOwners,
    CountClassifiers,
    FindTsid,
    FindToken,
    ComputeTspec,
    BuildTclas,
    Insert,
    FindByToken,
    CheckToken,
    FindByHandle,
    CheckProfile,
    SendToDriver,
    FindByName,
    Remove,
    GotLinkDown,
    GotAddTs,
    GotDelTs,
};

void LogQosStep(QosStep step);

// The flow handle is the one that the answer gave.
void PublishAddTs(const QOS_FLOW_RECORD& flow, QosEventKind kind, uint16_t statusCode, uint32_t flowHandle);
// Says nothing of a stream that was never admitted.
void PublishDelTs(const QOS_FLOW_RECORD& flow);
void PublishStatistics(const QOS_FLOW_RECORD& flow, const QOS_STATISTICS_INDICATION& statistics);

} // namespace tavrix
