#include "adapters/connection_log.h"

#include "base/byte_stream.h"
#include "base/lookup.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/console_user.h"
#include "platform/settings_library.h"

namespace tavrix {
namespace {

constexpr uint32_t kLogBasic = 0x1;
constexpr uint32_t kLogDetailed = 0x2;
constexpr uint32_t kRoamEventsPerRecord = 100;

struct CONNECTION_LOG_RECORD {
    uint32_t Type;
    MacAddress Bssid;
    char Ssid[33];
    uint8_t Padding1;
    uint16_t ValueA;
    uint16_t Padding2;
    uint32_t ValueB;
    char Reason[260];
    uint64_t TimeStamp;
    std::array<uint8_t, 16> CandidateData;
    uint32_t ValueC;
    uint32_t ValueD;
    uint32_t ValueE;
    uint32_t Reserved;
};
static_assert(sizeof(CONNECTION_LOG_RECORD) == 352 && offsetof(CONNECTION_LOG_RECORD, ValueA) == 44);
static_assert(offsetof(CONNECTION_LOG_RECORD, TimeStamp) == 312 && offsetof(CONNECTION_LOG_RECORD, ValueC) == 336);

#pragma pack(push, 1)
// What every connection event begins with. The fields of its kind follow.
struct CONNECTION_EVENT_HEAD {
    ConnectionEventKind Kind;
    uint32_t Unused;
    uint64_t TimeStamp;
    uint32_t Unused2;
};

struct ROAM_CANDIDATE {
    MacAddress Bssid;
    std::array<uint8_t, 16> Data;
    uint32_t Value;
};
#pragma pack(pop)
static_assert(sizeof(CONNECTION_EVENT_HEAD) == 20 && sizeof(ROAM_CANDIDATE) == 26);

using ReasonText = Mapping<uint32_t, const char*>;

constexpr ReasonText kConnectFailures[] = {
    {0, "CNCT_GENERAL_FAILURE"},
    {1, "CNCT_ASSOC_TIMEOUT"},
    {2, "CNCT_ASSOC_REFUSED"},
};

constexpr ReasonText kRoamReasons[] = {
    {0, "RSSI degradation"}, {1, "Missed Beacons"},    {2, "Direct roam request"},
    {3, "AP disassociate"},  {4, "Roam Other Reason"},
};

constexpr ReasonText kDot11Reasons[] = {
    {1, "REASON_UNSPEC"},
    {2, "REASON_PRIOR_AUTH_INVALID"},
    {3, "REASON_DEAUTH_LEAVING"},
    {4, "REASON_DISASSOC_INACTIVE"},
    {5, "REASON_DISASSOC_AP_BUSY"},
    {6, "REASON_CLASS2_NONAUTH"},
    {7, "REASON_CLASS3_NONASSOC"},
    {8, "REASON_DISASSOC_STA_HASLEFT"},
    {9, "REASON_CANT_ASSOC_NONAUTH"},
    {13, "REASON_INVALID_IE"},
    {14, "REASON_MIC_FAILURE"},
    {15, "REASON_4WAY_HANDSHAKE_TO"},
    {16, "REASON_GK_UPDATE_TO"},
    {17, "REASON_4WAY_HANDSHAKE_IE_UNMATCH"},
    {18, "REASON_MCST_CIPHER_NOT_VALID"},
    {19, "REASON_UCST_CIPHER_NOT_VALID"},
    {20, "REASON_AKMP_NOT_VALID"},
    {21, "REASON_UNSUPPORTED_RSNE_VER"},
    {22, "REASON_INVALID_RSNE_CAP"},
    {23, "REASON_8021X_AUTH_FAILED"},
    {32, "REASON_DISASSOC_QOS_RELATED"},
    {33, "REASON_DISASSOC_NO_BANDWIDTH"},
    {34, "REASON_DISASSOC_NO_ACKS"},
    {35, "REASON_DISASSOC_OUT_TXOPS"},
};

constexpr ReasonText kExclusionReasons[] = {
    {0x1, "EXCLUDE_LIST_REASON_CCX_RG_DISABLED"},
    {0x2, "WEV_EXCLUDE_LIST_REASON_CCX_RG_802_INVALID_AUTH_TYPE"},
    {0x4, "WEV_EXCLUDE_LIST_REASON_CCX_RG_AUTH_TIMEOUT"},
    {0x8, "WEV_EXCLUDE_LIST_REASON_CCX_RG_CHLNG_FROM_AP_FAILED"},
    {0x10, "WEV_EXCLUDE_LIST_REASON_CCX_RG_CHLNG_2_AP_FAILED"},
    {0x1000, "WEV_EXCLUDE_LIST_REASON_DISCONNECT_UNDEFINED_REASON"},
    {0x2000, "WEV_EXCLUDE_LIST_REASON_DISCONNECT_NO_PENALTY"},
    {0x20000, "WEV_EXCLUDE_LIST_REASON_802_11_ASSOC_FAILURE"},
    {0x40000, "WEV_EXCLUDE_LIST_REASON_802_11_AUTH_FAILURE"},
    {0x80000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_MIC_FAILURE"},
    {0x100000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_CLS2_NONAUTH"},
    {0x200000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_CLS3_NONASSOC"},
    {0x400000, "WEV_EXCLUDE_LIST_REASON_802_11_REASSOC_FAILURE"},
    {0x800000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_IE_FAILURE"},
    {0x1000000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_4WAY_FAILURE"},
    {0x2000000, "WEV_EXCLUDE_LIST_REASON_802_11_DISASSOC_1XAUTH_FAILURE"},
    {0x4000000, "WEV_EXCLUDE_LIST_REASON_DHCP_FAILURE"},
};

// A16 is 16 bits of the event that go into the record's ValueA, and so on.
enum class Field { Bssid, Ssid, A16, B32, C32, D16, E32, Reason16, Reason32 };

// How one kind of event becomes a record; its fields are in the order in which they follow the head.
struct Layout {
    ConnectionEventKind kind;
    uint32_t mask;
    uint32_t recordType;
    uint32_t eventId;
    std::span<const Field> fields;
    std::span<const ReasonText> reasons = {};
};

using enum Field;
constexpr Field kNetworkAndValue[] = {Bssid, Ssid, A16, B32};
constexpr Field kNetworkAndReason[] = {Bssid, Ssid, A16, Reason32};
constexpr Field kRoamStart[] = {Bssid, Ssid, A16, B32, D16, E32, Reason32};
constexpr Field kRoamEnd[] = {Bssid, Ssid, A16, C32, B32};
constexpr Field kPeerAndValues[] = {Bssid, A16, B32};
constexpr Field kPeerAndValue[] = {Bssid, A16};
constexpr Field kPeerAndReason[] = {Bssid, Reason16};

using Kind = ConnectionEventKind;
constexpr Layout kLayouts[] = {
    {Kind::Connected, kLogBasic | kLogDetailed, 1, 0x4EBE5, kNetworkAndValue},
    {Kind::ConnectFailed, kLogBasic | kLogDetailed, 2, 0x8004E3EC, kNetworkAndReason, kConnectFailures},
    {Kind::RoamStarted, kLogDetailed, 3, 0x4EBE6, kRoamStart, kRoamReasons},
    {Kind::RoamCandidates, kLogDetailed, 4, 0x4EBE7, {}},
    {Kind::RoamCompleted, kLogDetailed, 5, 0x4EBE8, kRoamEnd},
    {Kind::Associated, kLogDetailed, 8, 0x4E3E3, kPeerAndValues},
    {Kind::AssociationFailed, kLogDetailed, 9, 0x8004E3ED, kPeerAndReason, kDot11Reasons},
    {Kind::Authenticated, kLogDetailed, 7, 0x4E3E4, kPeerAndValue},
    {Kind::AuthenticationFailed, kLogDetailed, 10, 0x8004E3EE, kPeerAndReason, kDot11Reasons},
    {Kind::Excluded, kLogDetailed, 11, 0x4EBEA, kNetworkAndReason, kExclusionReasons},
};

uint32_t ReadLogMask()
{
    CWtsApi console;
    if (console.AllocSlot())
        console.ImpersonateConsoleUser();
    const ScopeExit revert([&] { console.Revert(); });

    const CTavrixSettings settings;
    int32_t modeA = 0;
    int32_t modeB = 0;
    uint32_t maskA = 0;
    uint32_t maskB = 0;
    settings.GetSetting(Setting::LogModeA, modeA);
    settings.GetSetting(Setting::LogModeB, modeB);
    settings.GetSetting(Setting::LogMaskB, maskB);
    settings.GetSetting(Setting::LogMaskA, maskA);
    if (modeA == 1)
        return maskA;
    return modeB == 1 ? maskB : 0;
}

template <typename From, typename To>
bool ReadInto(ByteReader& reader, To& field)
{
    const auto value = reader.Read<From>();
    if (value)
        field = *value;
    return value.has_value();
}

bool ReadSsid(ByteReader& reader, CONNECTION_LOG_RECORD& record)
{
    const auto ssid = reader.ReadBytes(sizeof(record.Ssid) - 1);
    return ssid && CopyText(record.Ssid, *ssid);
}

bool SetReason(std::optional<uint32_t> code, const Layout& layout, CONNECTION_LOG_RECORD& record)
{
    if (!code)
        return false;
    if (const auto reason = Lookup(layout.reasons, *code))
        CopyText(record.Reason, *reason);
    return true;
}

bool ReadField(ByteReader& reader, Field field, const Layout& layout, CONNECTION_LOG_RECORD& record)
{
    switch (field) {
    case Bssid:
        return ReadInto<MacAddress>(reader, record.Bssid);
    case Ssid:
        return ReadSsid(reader, record);
    case A16:
        return ReadInto<uint16_t>(reader, record.ValueA);
    case B32:
        return ReadInto<uint32_t>(reader, record.ValueB);
    case C32:
        return ReadInto<uint32_t>(reader, record.ValueC);
    case D16:
        return ReadInto<uint16_t>(reader, record.ValueD);
    case E32:
        return ReadInto<uint32_t>(reader, record.ValueE);
    case Reason16:
        return SetReason(reader.ReadU16Le(), layout, record);
    case Reason32:
        return SetReason(reader.ReadU32Le(), layout, record);
    }
    return false;
}

void WriteRecord(const Layout& layout, const CONNECTION_LOG_RECORD& record)
{
    EvTraceCustomTimeStamp(TraceLevel::ConnectionEvent, layout.eventId, AsBytes(record), record.TimeStamp);
}

void WriteCandidates(ByteReader& reader, const Layout& layout, CONNECTION_LOG_RECORD record)
{
    const uint32_t count = reader.ReadU32Le().value_or(0);
    TRACE_INFO("CBasicAdapter::ROAM_CANDIDATES size %d", static_cast<int>(count));
    for (uint32_t index = 0; index < count; ++index) {
        const auto candidate = reader.Read<ROAM_CANDIDATE>();
        if (!candidate)
            return;
        TRACE_INFO("CBasicAdapter::ROAM_CANDIDATE data");
        record.Bssid = candidate->Bssid;
        record.CandidateData = candidate->Data;
        record.ValueB = candidate->Value;
        WriteRecord(layout, record);
    }
}

} // namespace

std::optional<ConnectionEventKind> ConnectionLog::Write(ByteSpan event)
{
    ByteReader reader(event);
    const auto head = reader.Read<CONNECTION_EVENT_HEAD>();
    if (!head)
        return std::nullopt;
    const Kind kind = head->Kind;
    const auto layout = std::ranges::find(kLayouts, kind, &Layout::kind);
    if (layout == std::end(kLayouts) || (ReadLogMask() & layout->mask) == 0)
        return std::nullopt;

    CONNECTION_LOG_RECORD record{};
    record.Type = layout->recordType;
    record.TimeStamp = head->TimeStamp;
    if (!std::ranges::all_of(layout->fields, [&](Field field) { return ReadField(reader, field, *layout, record); }))
        return std::nullopt;

    if (kind == Kind::RoamStarted) {
        m_RoamEventCount = (m_RoamEventCount + 1) % kRoamEventsPerRecord;
        if (m_RoamEventCount != 0)
            return std::nullopt;
    }
    if (kind == Kind::RoamCandidates)
        WriteCandidates(reader, *layout, record);
    else
        WriteRecord(*layout, record);
    return kind;
}

} // namespace tavrix
