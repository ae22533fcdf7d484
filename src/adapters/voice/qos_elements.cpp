#include "adapters/voice/qos_elements.h"

#include "adapters/voice/qos_codecs.h"
#include "base/byte_stream.h"

namespace tavrix {
namespace {

constexpr uint16_t kTsidBits = 0x1E;
constexpr int kTsidShift = 1;
constexpr int kPriorityShift = 11;
constexpr uint8_t kHighestPriority = 7;
constexpr uint8_t kVoicePriority = 6;

// Periodic, bidirectional, EDCA, with APSD and normal acknowledgement.
constexpr uint16_t kVoiceTsInfo = 0x04E1;
constexpr uint16_t kFixedMsduSize = 0x8000;
constexpr uint32_t kServiceIntervalUs = 20'000;
constexpr uint32_t kInactivityIntervalUs = 10'000'000;
constexpr uint32_t kNeverSuspended = 0xFFFFFFFF;
constexpr uint32_t kMinimumPhyRate = 11'000'000;
constexpr uint16_t kSurplusAllowance = 0xA000;

// What a request wants its packets matched by.
enum RequestBit : uint8_t {
    kBySource = 0x01,
    kByDestination = 0x02,
    kBySourcePort = 0x04,
    kByDestinationPort = 0x08,
    kByProtocol = 0x10,
    kByDscp = 0x20,
    kByTag = 0x40,
    kPriorityGiven = 0x80,
};
constexpr uint32_t kRequestIpV6 = 1;

constexpr uint8_t kIpClassifier = 1;
constexpr uint8_t kTagClassifier = 2;

// The mask of a classifier.
enum TclasBit : uint8_t {
    kMatchTag = 0x01,
    kMatchVersion = 0x01,
    kMatchSource = 0x02,
    kMatchDestination = 0x04,
    kMatchSourcePort = 0x08,
    kMatchDestinationPort = 0x10,
    kMatchDscp = 0x20,
    kMatchProtocol = 0x40,
};

// The TCLAS processing values.
constexpr uint32_t kMatchAll = 0;
constexpr uint32_t kMatchOne = 1;
constexpr uint32_t kMatchUnclassified = 2;

bool WantsIpClassifier(const QOS_ADD_REQUEST& request)
{
    return (request.ClassifierMask & ~kByTag) != 0;
}

bool WantsTagClassifier(const QOS_ADD_REQUEST& request)
{
    return (request.ClassifierMask & kByTag) != 0;
}

Bytes InNetworkOrder(ByteSpan number)
{
    return {number.rbegin(), number.rend()};
}

// The two directions differ in their addresses only: the ports are not swapped.
QOS_TCLAS IpClassifier(const QOS_ADD_REQUEST& request, const QosAddress& source, const QosAddress& destination)
{
    const bool isV6 = request.IpVersion == kRequestIpV6;
    QOS_TCLAS tclas{QosUserPriority(request), kIpClassifier, kMatchVersion, {}};
    ByteWriter parameters;
    const auto add = [&](RequestBit wanted, TclasBit bit, ByteSpan value) {
        if (request.ClassifierMask & wanted) {
            tclas.Mask |= bit;
            parameters.WriteBytes(value);
        } else {
            parameters.WriteZeros(value.size());
        }
    };
    const auto onAir = [&](ByteSpan address) {
        return isV6 ? Bytes(address.begin(), address.end()) : InNetworkOrder(address.first(sizeof(uint32_t)));
    };

    parameters.WriteU8(isV6 ? 6 : 4);
    add(kBySource, kMatchSource, onAir(source));
    add(kByDestination, kMatchDestination, onAir(destination));
    add(kBySourcePort, kMatchSourcePort, InNetworkOrder(AsBytes(request.SourcePort)));
    add(kByDestinationPort, kMatchDestinationPort, InNetworkOrder(AsBytes(request.DestinationPort)));
    if (!isV6) {
        add(kByDscp, kMatchDscp, AsBytes(request.Dscp));
        add(kByProtocol, kMatchProtocol, AsBytes(request.Protocol));
    }
    CopyBytes(tclas.Parameters, parameters.Written());
    return tclas;
}

QOS_TCLAS TagClassifier(const QOS_ADD_REQUEST& request)
{
    QOS_TCLAS tclas{QosUserPriority(request), kTagClassifier, kMatchTag, {}};
    CopyBytes(tclas.Parameters, InNetworkOrder(AsBytes(request.TagControl)));
    return tclas;
}

} // namespace

uint8_t TsidOf(uint8_t tsInfo)
{
    return (tsInfo & kTsidBits) >> kTsidShift;
}

std::optional<ElementBuffer> ElementBuffer::Read(ByteSpan bytes)
{
    ByteReader reader(bytes);
    const auto header = reader.Read<QOS_ELEMENT_HEADER>();
    if (!header)
        return std::nullopt;
    ElementBuffer elements{*header, {}};
    elements.classifiers.resize(header->Directions[0].ClassifierCount + header->Directions[1].ClassifierCount);
    for (QOS_TCLAS& classifier : elements.classifiers) {
        const auto next = reader.Read<QOS_TCLAS>();
        if (!next)
            return std::nullopt;
        classifier = *next;
    }
    return elements;
}

Bytes ElementBuffer::ToBytes() const
{
    ByteWriter writer;
    writer.Write(header);
    for (const QOS_TCLAS& classifier : classifiers)
        writer.Write(classifier);
    return writer.ToBytes();
}

void ElementBuffer::SetTsid(uint8_t tsid)
{
    header.Tspec.TsInfo = static_cast<uint16_t>((header.Tspec.TsInfo & ~kTsidBits) | tsid << kTsidShift);
}

uint8_t ElementBuffer::RenegotiationPriority() const
{
    const bool isKept =
        header.Directions[0].ClassifierCount > 1 && classifiers.front().UserPriority <= kHighestPriority;
    return isKept ? classifiers.front().UserPriority : kVoicePriority;
}

uint8_t QosUserPriority(const QOS_ADD_REQUEST& request)
{
    const bool isGiven = (request.ClassifierMask & kPriorityGiven) && request.UserPriority <= kHighestPriority;
    return isGiven ? request.UserPriority : kVoicePriority;
}

size_t QosClassifierCount(const QOS_ADD_REQUEST& request)
{
    return 2 * (WantsIpClassifier(request) + WantsTagClassifier(request));
}

bool QosComputeTspec(const QOS_CODEC_DESCRIPTION& codec, uint8_t userPriority, QOS_TSPEC& tspec)
{
    const auto parameters = QosGetCodecParameters(codec.CodecId, codec.IntervalMs);
    if (!parameters)
        return false;
    const int priorityBits = (userPriority & kHighestPriority) << kPriorityShift;
    tspec = {
        .TsInfo = static_cast<uint16_t>(kVoiceTsInfo | (tspec.TsInfo & kTsidBits) | priorityBits),
        .TsInfoHigh = 0,
        .NominalMsduSize = static_cast<uint16_t>(parameters->msduSize | kFixedMsduSize),
        .MaximumMsduSize = parameters->msduSize,
        .MinimumServiceInterval = kServiceIntervalUs,
        .MaximumServiceInterval = kServiceIntervalUs,
        .InactivityInterval = kInactivityIntervalUs,
        .SuspensionInterval = kNeverSuspended,
        .ServiceStartTime = 0,
        .MinimumDataRate = parameters->bitsPerSecond,
        .MeanDataRate = parameters->bitsPerSecond,
        .PeakDataRate = parameters->bitsPerSecond,
        .BurstSize = 0,
        .DelayBound = 0,
        .MinimumPhyRate = kMinimumPhyRate,
        .SurplusBandwidthAllowance = kSurplusAllowance,
        .MediumTime = 0,
    };
    return true;
}

void QosBuildTclas(const QOS_ADD_REQUEST& request, ElementBuffer& elements)
{
    const auto addDirection = [&](const QosAddress& source, const QosAddress& destination) {
        if (WantsIpClassifier(request))
            elements.classifiers.push_back(IpClassifier(request, source, destination));
        if (WantsTagClassifier(request))
            elements.classifiers.push_back(TagClassifier(request));
    };
    elements.classifiers.clear();
    addDirection(request.Source, request.Destination);
    addDirection(request.Destination, request.Source);

    constexpr uint32_t kProcessingByCount[] = {kMatchUnclassified, kMatchOne, kMatchAll};
    const auto perDirection = static_cast<uint8_t>(QosClassifierCount(request) / 2);
    for (QOS_DIRECTION& direction : elements.header.Directions)
        direction = {perDirection, kProcessingByCount[perDirection]};
}

} // namespace tavrix
