#pragma once

#include "adapters/voice/qos_records.h"

namespace tavrix {

// The TSID in the first byte of a TS Info field.
uint8_t TsidOf(uint8_t tsInfo);

// What the driver is given to ask for a stream: dialog token, TSPEC and classifiers.
struct ElementBuffer {
    // Nothing when the header counts more classifiers than follow it.
    static std::optional<ElementBuffer> Read(ByteSpan bytes);
    Bytes ToBytes() const;

    uint8_t Tsid() const { return TsidOf(static_cast<uint8_t>(header.Tspec.TsInfo)); }
    void SetTsid(uint8_t tsid);
    // The priority that a renegotiation asks for.
    uint8_t RenegotiationPriority() const;

    QOS_ELEMENT_HEADER header{};
    std::vector<QOS_TCLAS> classifiers;
};

uint8_t QosUserPriority(const QOS_ADD_REQUEST& request);
size_t QosClassifierCount(const QOS_ADD_REQUEST& request);
// Keeps the TSID. False for a codec or an interval that is not supported.
bool QosComputeTspec(const QOS_CODEC_DESCRIPTION& codec, uint8_t userPriority, QOS_TSPEC& tspec);
void QosBuildTclas(const QOS_ADD_REQUEST& request, ElementBuffer& elements);

} // namespace tavrix
