#pragma once

#include "adapters/voice/qos_info_queue.h"
#include "adapters/voice/qos_reports.h"
#include "platform/client_request.h"
#include "platform/driver_channel.h"

// Between the voice programs, the traffic-stream table and a driver. All of it runs under the dispatcher's main lock,
// which keeps a free TSID or token free until its stream is in the table.

namespace tavrix {

// One client's request about a stream. It notes each step it comes to, so that a failure can be logged by its step.
class QosRequest {
public:
    using Handler = Status (QosRequest::*)(const Request&);

    QosRequest(CQOSInfoQueue& streams, const DriverChannel& driver) : m_Streams(streams), m_Driver(driver) {}

    // Runs one of the handlers below, and takes the new stream out again when that fails.
    Reply Serve(Handler handler, const Request& request);

    Status AddStream(const Request& request);
    Status AddRawStream(const Request& request);
    Status RenegotiateStream(const Request& request);
    Status DeleteStream(const Request& request);

private:
    Status AssignTsidAndToken(ElementBuffer& elements);
    Status AssignToken(ElementBuffer& elements);
    Status Negotiate(const QOS_FLOW_RECORD& flow, uint8_t replacedToken = 0);
    bool SendQosAddTsRequest(const ElementBuffer& elements) const;
    bool SendQosDelTsRequest(const ElementBuffer& elements) const;

    CQOSInfoQueue& m_Streams;
    const DriverChannel& m_Driver;
    QosStep m_Step = QosStep::CheckData;
    std::optional<uint8_t> m_Token;
};

// An indication too short for its fields is dropped.
void QosProcessAddTs(CQOSInfoQueue& streams, ByteSpan data);
void QosProcessDelTs(CQOSInfoQueue& streams, ByteSpan data);
void QosProcessStatistics(CQOSInfoQueue& streams, ByteSpan data);
void QosProcessLinkDown(CQOSInfoQueue& streams);

} // namespace tavrix
