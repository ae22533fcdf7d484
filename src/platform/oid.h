#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrix {

enum class Oid : uint32_t {
    // Standard
    MediaInUse = 0x00010104,
    LinkSpeed = 0x00010107,
    PermanentAddress = 0x01010101,
    CurrentAddress = 0x01010102,
    TokenRingPermanentAddress = 0x02010101,
    TokenRingCurrentAddress = 0x02010102,
    DesiredBssid = 0x0D010101,
    Disassociate = 0x0D010114,
    AuthenticationMode = 0x0D010118,
    ScanRequest = 0x0D01011A,
    EncryptionStatus = 0x0D01011B,
    BssList = 0x0D010217,
    Dot11Statistics = 0x0D020212,
    CipherDefaultKeyId = 0x0E01018A,
    CipherDefaultKey = 0x0E01018B,
    CipherKeyMappingKey = 0x0E01018C,

    // Settings and state
    AntennaDiversity = 0xFF100000,
    CurrentBssid = 0xFF100002,
    DriverParam003 = 0xFF100003,
    DriverParam004 = 0xFF100004,
    DriverParam005 = 0xFF100005,
    DriverParam006 = 0xFF100006,
    SupportedRates = 0xFF100007,
    AssociationStatus = 0xFF100009,
    DriverParam00B = 0xFF10000B,
    DriverParam00C = 0xFF10000C,
    PowerIndex = 0xFF10000F,
    IbssTxPower = 0xFF100010,
    PowerSource = 0xFF100011,
    Ordinals = 0xFF100012,
    VersionTexts = 0xFF100013,
    DriverParam014 = 0xFF100014,
    DriverParam015 = 0xFF100015,
    RecommendedChannel = 0xFF100016,
    HardwareRadioSwitch = 0xFF100017,
    DriverParam018 = 0xFF100018,
    CurrentProfile = 0xFF100019,
    WirelessMode = 0xFF10001A,
    PreferredBand = 0xFF10001B,
    DriverAction01C = 0xFF10001C,
    ScanWhenAssociated = 0xFF10001D,
    DriverParam01E = 0xFF10001E,
    Capabilities = 0xFF10001F,
    ConnectionPriority = 0xFF100020,
    DriverParam021 = 0xFF100021,
    CtsToItself = 0xFF100028,
    FixedLongPreamble = 0xFF100029,
    PacketBurst = 0xFF100030,
    AtimWindow = 0xFF100031,
    BandType = 0xFF100032,
    RoamAggressiveness = 0xFF100049,
    Diagnostics051 = 0xFF100051,
    Diagnostics052 = 0xFF100052,
    Diagnostics053 = 0xFF100053,
    DriverParam055 = 0xFF100055,
    ComputerName = 0xFF100056,
    ProbeRequestElement = 0xFF100060,
    VersionNumber = 0xFF100110,
    ExcludeList = 0xFF100111,
    AddExcludeEntry = 0xFF100112,
    RemoveExcludeEntry = 0xFF100113,
    ResetExcludeList = 0xFF100114,
    ExcludeEnable = 0xFF100115,
    Enable11k = 0xFF100116,
    DriverParam117 = 0xFF100117,
    DisableAdHoc = 0xFF100118,
    AckMode = 0xFF100119,
    IbssQos = 0xFF100120,
    NoiseLevel = 0xFF100134,
    NoisePeriod = 0xFF100135,
    SnifferState = 0xFF100137,
    TxAntenna = 0xFF100F02,
    WevEnabled = 0xFF100F04,

    // Security switches
    Option034 = 0xFF100034,
    Option038 = 0xFF100038,
    Option039 = 0xFF100039,
    Option040 = 0xFF100040,
    Option041 = 0xFF100041,
    Option042 = 0xFF100042,
    CckmStatus = 0xFF100043,
    RadioMeasurementStatus = 0xFF100044,
    Option045 = 0xFF100045,
    Option046 = 0xFF100046,
    RemoveAllKeys = 0xFF100109,

    // On behalf of the plug-ins
    SetAssociationInfo = 0xFF100140,
    KeepAliveRefresh = 0xFF100141,
    SendIappPacket = 0xFF100142,
    NeighborList = 0xFF100143,
    DirectedRoam = 0xFF100144,
    RadioMeasurementRequest = 0xFF100145,
    StationStatistics = 0xFF100147,
    FrameLoggingMode = 0xFF100148,
    DiagnosticMode = 0xFF100149,
    Tsf = 0xFF100150,
    FirmwareVersion = 0xFF100151,
    LastBeaconTime = 0xFF100152,

    // 802.11n and coexistence
    Mode11n = 0xFF10013A,
    ChannelWidth52 = 0xFF10013B,
    FatChannelIntolerance = 0xFF10013C,
    ChannelWidth24 = 0xFF100153,
    CoexSystemMode = 0xFF100300,
    CoexScanErrorCode = 0xFF100301,

    // Voice
    NmprStats = 0xFF100123,
    NmprClockSync = 0xFF100124,
    StartSnifferStats = 0xFF100125,
    StopSnifferStatsPair = 0xFF100126,
    StopSnifferStatsAll = 0xFF100127,
    SnifferBandChannel = 0xFF100128,
    DlsRegister = 0xFF100129,
    DlsUnregister = 0xFF100130,
    VowFeatureSupport = 0xFF100132,
    AddTrafficStream = 0xFFA00000,
    DeleteTrafficStream = 0xFFA00001,

    // Personal area network
    PanDeviceList = 0xFF100200,
    PanParameters = 0xFF100202,
    PanIpFilter = 0xFF100208,
    PanInterface = 0xFF10020A,
    PanDeauthDevice = 0xFF10020B,
    PanSetExcludeList = 0xFF10020C,
    PanRemoveExcludedDevice = 0xFF10020D,
    PanResetExcludeList = 0xFF10020E,
    PanExcludeList = 0xFF10020F,
    PanPairwiseKey = 0xFF100210,
    PanGroupKey = 0xFF100211,
    PanWpsElements = 0xFF100212,
    PanOperationalStatus = 0xFF10021F,
    PanCapabilityInfo = 0xFF100220,

    // Peer to peer
    P2pOpMode = 0xFF100215,
    P2pSupportedConfigMethods = 0xFF100216,
    P2pModifyElements = 0xFF100217,
    P2pNetworkConfig = 0xFF100218,
    P2pActivateDevice = 0xFF100219,
    P2pStartDevice = 0xFF10021A,
    P2pDeviceList = 0xFF10021B,
    P2pActionList = 0xFF10021C,
    P2pAbortGroupFormation = 0xFF10021D,
    P2pCredentialsReady = 0xFF10021E,
};

// The most that the driver takes behind the header when a vendor OID is set.
inline constexpr size_t kMaxOidPayloadSize = 2006;

constexpr bool IsVendorOid(Oid oid)
{
    return static_cast<uint32_t>(oid) >> 24 == 0xFF;
}

} // namespace tavrix
