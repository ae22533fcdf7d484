#pragma once

#include "base/bytes.h"

// What the driver measures for the voice tools, as they read it in the shared sections.

namespace tavrix {

inline constexpr size_t kNmprQueueCount = 9; // TIDs 0 to 7, then management frames.

struct NMPR_QUEUE_COUNTERS {
    uint32_t PacketSuccess;
    uint32_t PacketError;
    uint32_t PacketSent;
    uint32_t TxBytes;
    uint32_t TxBytesLost;
    uint32_t TxTime;
};

struct NMPR_COUNTERS {
    uint32_t RxCrcOK;
    uint32_t RxBadCrc;
    uint32_t RxBytes;
    uint32_t RxTime;
    uint32_t TxBackOffTime;
    uint32_t IdleTime;
    uint32_t MeasurementTime;
    NMPR_QUEUE_COUNTERS Queues[kNmprQueueCount];
};

struct NMPR_STATISTICS {
    uint32_t TimeStampLow;
    uint32_t TimeStampHigh;
    NMPR_COUNTERS Cumulative;
    NMPR_COUNTERS Periodic;
    uint32_t BufferedPackets[kNmprQueueCount];
    uint32_t BufferedBytes[kNmprQueueCount];
    uint8_t DriverData[128];
};
static_assert(sizeof(NMPR_STATISTICS) == 696 && offsetof(NMPR_STATISTICS, Periodic) == 63 * 4);
static_assert(offsetof(NMPR_STATISTICS, BufferedPackets) == 124 * 4);

struct NMPR_SECTION {
    NMPR_STATISTICS Statistics;
    MacAddress Adapter;
    uint16_t Padding; // Left as it is.
};
static_assert(sizeof(NMPR_SECTION) == 704);

using NmprClock = std::array<uint64_t, 2>;

struct NMPR_CLOCK_SECTION {
    NmprClock Clock;
    MacAddress Adapter;
    uint16_t Padding; // Left as it is.
};
static_assert(sizeof(NMPR_CLOCK_SECTION) == 24);

// Each pair of values is from station 1 to station 2, then the other way.
struct SNIFFER_ENTRY {
    uint32_t Duration;
    struct {
        uint32_t NotRetried;
        uint32_t Retried;
    } Frames[2];
    uint32_t NotHeard[2];
    uint32_t BytesSent[2];
    uint32_t LinkTime[2];
    uint32_t AverageRate[2];
    uint32_t Rssi[2];
    int32_t QosType;
    MacAddress Stations[2];
};
static_assert(sizeof(SNIFFER_ENTRY) == 76 && offsetof(SNIFFER_ENTRY, QosType) == 60);

inline constexpr size_t kMaxSnifferEntries = 10;

struct SNIFFER_STATISTICS {
    uint32_t IdleTime;
    uint32_t Band;
    uint8_t Channel;
    uint8_t EntryCount;
    uint16_t Padding;
    SNIFFER_ENTRY Entries[kMaxSnifferEntries];
};
inline constexpr size_t kSnifferHeaderSize = offsetof(SNIFFER_STATISTICS, Entries);
static_assert(kSnifferHeaderSize == 12);

struct SNIFFER_SECTION {
    MacAddress Adapter;
    uint16_t Padding;
    SNIFFER_STATISTICS Statistics;
};
static_assert(sizeof(SNIFFER_SECTION) == 780 && offsetof(SNIFFER_SECTION, Statistics) == 8);

enum class DlsRecordType : uint32_t { Confirm = 0, TeardownConfirm = 1, Direct = 2 };

using DlsData = std::array<uint8_t, 12>;

struct DLS_RECORD {
    DlsRecordType Type;
    uint32_t Length;
    DlsData Data;
    MacAddress Adapter;
    uint8_t Unused[14];
};
static_assert(sizeof(DLS_RECORD) == 40 && offsetof(DLS_RECORD, Adapter) == 20);

} // namespace tavrix
