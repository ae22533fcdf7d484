#pragma once

#include "base/bytes.h"

// The traffic-stream records of clients, the driver and the provider.

namespace tavrix {

// Need not be terminated.
using StreamName = std::array<char, 40>;

struct QOS_CODEC_DESCRIPTION {
    uint32_t ProfileId;
    uint32_t CodecId;
    uint32_t IntervalMs;
    uint32_t Unused[2];
};

// An IPv6 address, or an IPv4 address as a number in its first four bytes.
using QosAddress = std::array<uint8_t, 16>;

struct QOS_ADD_REQUEST {
    uint32_t IpVersion;
    QosAddress Source;
    QosAddress Destination;
    uint16_t SourcePort;
    uint16_t Padding1;
    uint16_t DestinationPort;
    uint16_t Padding2;
    uint8_t Protocol;
    uint8_t Dscp;
    uint16_t Padding3;
    uint16_t TagControl;
    uint16_t Padding4;
    uint8_t UserPriority;
    uint8_t ClassifierMask;
    uint8_t Unused[10];
    QOS_CODEC_DESCRIPTION Codec;
    StreamName Name;
    uint32_t OwnerProcessId;
};
static_assert(sizeof(QOS_ADD_REQUEST) == 128 && offsetof(QOS_ADD_REQUEST, Protocol) == 44);
static_assert(offsetof(QOS_ADD_REQUEST, UserPriority) == 52 && offsetof(QOS_ADD_REQUEST, Codec) == 64);

struct QOS_RENEGOTIATE_REQUEST {
    uint32_t FlowHandle;
    QOS_CODEC_DESCRIPTION Codec;
    StreamName Name;
    uint32_t OwnerProcessId;
};
static_assert(sizeof(QOS_RENEGOTIATE_REQUEST) == 68);

#pragma pack(push, 1)
// The body of a TSPEC element.
struct QOS_TSPEC {
    uint16_t TsInfo;
    uint8_t TsInfoHigh;
    uint16_t NominalMsduSize;
    uint16_t MaximumMsduSize;
    uint32_t MinimumServiceInterval;
    uint32_t MaximumServiceInterval;
    uint32_t InactivityInterval;
    uint32_t SuspensionInterval;
    uint32_t ServiceStartTime;
    uint32_t MinimumDataRate;
    uint32_t MeanDataRate;
    uint32_t PeakDataRate;
    uint32_t BurstSize;
    uint32_t DelayBound;
    uint32_t MinimumPhyRate;
    uint16_t SurplusBandwidthAllowance;
    uint16_t MediumTime;
};

struct QOS_DIRECTION {
    uint8_t ClassifierCount;
    uint32_t Processing;
};

// The head of an element buffer; the classifiers of both directions follow it.
struct QOS_ELEMENT_HEADER {
    uint8_t DialogToken;
    QOS_TSPEC Tspec;
    QOS_DIRECTION Directions[2];
};

// The body of a TCLAS element.
struct QOS_TCLAS {
    uint8_t UserPriority;
    uint8_t Type;
    uint8_t Mask;
    uint8_t Parameters[40];
};

// The classifiers follow it.
struct QOS_RAW_REQUEST {
    uint32_t Unused;
    StreamName Name;
    QOS_ELEMENT_HEADER Header;
};

struct QOS_ADDTS_INDICATION {
    uint8_t DialogToken;
    uint8_t Unused[59];
    uint16_t StatusCode;
};
#pragma pack(pop)

static_assert(sizeof(QOS_TSPEC) == 55 && sizeof(QOS_ELEMENT_HEADER) == 66 && sizeof(QOS_TCLAS) == 43);
static_assert(sizeof(QOS_RAW_REQUEST) == 110 && sizeof(QOS_ADDTS_INDICATION) == 62);

// The 802.11 status codes of an access point's answer.
inline constexpr uint16_t kAddTsAdmitted = 0;
inline constexpr uint16_t kAddTsDeclined = 37;
inline constexpr uint16_t kAddTsInvalidParameters = 38;
inline constexpr uint16_t kAddTsChangesSuggested = 39;
inline constexpr uint16_t kAddTsRetryLater = 47;

// The statistics are passed on position by position; only the driver and the voice tools know their meaning.
struct QOS_STATISTICS_INDICATION {
    uint32_t Tsid;
    uint32_t Valid;
    uint16_t First;
    std::array<uint16_t, 5> FirstBins;
    uint16_t Padding1;
    std::array<uint16_t, 3> Second;
    std::array<uint16_t, 5> SecondBins;
    uint16_t Padding2;
    std::array<uint16_t, 2> Third;
    std::array<uint16_t, 2> ThirdBins;
};
static_assert(sizeof(QOS_STATISTICS_INDICATION) == 48 && offsetof(QOS_STATISTICS_INDICATION, Second) == 22);

enum class QosEventKind : uint32_t { NewStream = 0, Deleted = 1, Renegotiated = 2, Statistics = 3 };
enum class QosResult : uint32_t { Admitted = 0, Declined = 1, InvalidParameters = 2, ChangesSuggested = 3, Other = 5 };

struct QOS_EVENT_RECORD {
    StreamName Name;
    uint32_t Raw;
    uint32_t Unused1;
    QosEventKind Kind;
    QosResult Result;
    uint32_t FlowHandle;
    uint32_t Unused2[2];
    uint32_t Valid;
    uint32_t First;
    std::array<uint16_t, 5> FirstBins;
    uint16_t Padding1;
    std::array<uint32_t, 3> Second;
    std::array<uint16_t, 5> SecondBins;
    uint16_t Padding2;
    std::array<uint32_t, 2> Third;
    std::array<uint16_t, 2> ThirdBins;
    uint32_t Unused3;
};
static_assert(sizeof(QOS_EVENT_RECORD) == 128 && offsetof(QOS_EVENT_RECORD, Kind) == 48);
static_assert(offsetof(QOS_EVENT_RECORD, Valid) == 68 && offsetof(QOS_EVENT_RECORD, Third) == 112);

} // namespace tavrix
