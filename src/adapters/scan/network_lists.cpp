#include "adapters/scan/network_lists.h"

#include "base/text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

// A record of the driver's list, up to its elements.
struct DRIVER_BSS_RECORD {
    uint32_t Length;
    MacAddress Bssid;
    uint16_t Reserved;
    uint32_t SsidLength;
    uint8_t Ssid[32];
    uint32_t Privacy;
    int32_t Rssi;
    uint32_t NetworkTypeInUse;
    uint32_t Configuration[3];
    uint32_t FrequencyKhz;
    uint32_t Hopping[4];
    uint32_t InfrastructureMode;
    uint8_t Rates[16];
    uint32_t ElementsLength;
};
static_assert(sizeof(DRIVER_BSS_RECORD) == 116 && offsetof(DRIVER_BSS_RECORD, FrequencyKhz) == 72);

// An entry of the service's list, up to its elements.
struct SERVICE_BSS_ENTRY {
    uint8_t Phy[16];
    MacAddress Bssid;
    uint16_t Reserved;
    uint32_t BssType;
    int32_t Rssi;
    uint8_t QualityAndTimes[24];
    uint16_t Capabilities;
    uint16_t Reserved2;
    uint32_t ElementsLength;
};
static_assert(sizeof(SERVICE_BSS_ENTRY) == 64 && offsetof(SERVICE_BSS_ENTRY, Capabilities) == 56);

constexpr uint32_t kInfrastructure = 1;
constexpr uint16_t kPrivacyCapability = 0x10;
constexpr size_t kFixedFieldsSize = 12; // Time stamp, beacon interval and capabilities, ahead of the elements.

ScanNetworkType NetworkTypeOf(uint32_t driverType)
{
    constexpr uint32_t kDriverOfdm5 = 2;
    constexpr uint32_t kDriverOfdm24 = 3;
    if (driverType == kDriverOfdm5)
        return ScanNetworkType::Ofdm5;
    return driverType == kDriverOfdm24 ? ScanNetworkType::Ofdm24 : ScanNetworkType::Other;
}

ScanBssType BssTypeOf(uint32_t mode)
{
    return mode == kInfrastructure ? ScanBssType::Infrastructure : ScanBssType::Independent;
}

uint16_t ChannelOf(uint32_t frequencyKhz)
{
    constexpr uint32_t kBand5Start = 5000000;
    constexpr uint32_t kBand24Start = 2407000;
    constexpr uint32_t kChannel14 = 2484000;
    constexpr uint32_t kSpacing = 5000;

    if (frequencyKhz == kChannel14)
        return 14;
    const uint32_t start = frequencyKhz > kBand5Start ? kBand5Start : kBand24Start;
    return frequencyKhz > start ? static_cast<uint16_t>((frequencyKhz - start) / kSpacing) : 0;
}

// What the walk over one network's elements found beyond its bits.
struct ElementWalk {
    // False when a malformed element ended it.
    bool wellFormed = true;
    bool readRsn = false;
};

// Reads the security elements and shows every element to the caller.
template <typename Visit>
ElementWalk WalkElements(ByteSpan elements, ScanSecurity& security, Visit visit)
{
    ElementWalk walk;
    ByteReader reader(elements);
    while (const auto element = ReadScanElement(reader)) {
        if (element->id == ScanElementId::Rsn) {
            walk.wellFormed = ParseRSNIE(element->body, security);
            walk.readRsn = walk.readRsn || (walk.wellFormed && IsRsnElementRead(element->body));
        } else if (element->id == ScanElementId::Ccx) {
            walk.wellFormed = ParseCcxIE(element->body, security);
        } else if (element->id == ScanElementId::Vendor) {
            ParseVendorSpecificIE(element->body, security);
        }
        if (!walk.wellFormed)
            return walk;
        visit(*element);
    }
    return walk;
}

void ReadFurtherElement(const ScanElement& element, const MacAddress& adapter, ScannedNetwork& network)
{
    if (element.id == ScanElementId::HighThroughput) {
        network.entry.VendorBits |= kScanHighThroughput;
    } else if (element.id == ScanElementId::Vendor) {
        CheckVendorAttribute(element.body, network.entry);
        ParseWPSIE(element.body, adapter, network.wps);
    }
}

ScannedNetwork ReadDriverRecord(ByteSpan bytes, ScanDepth depth, const MacAddress& adapter)
{
    const auto record = ReadPadded<DRIVER_BSS_RECORD>(bytes);
    ScannedNetwork network{};
    ScanEntry& entry = network.entry;
    CopyBytes(AsWritableBytes(entry.Ssid), Clip(record.Ssid, 0, record.SsidLength));
    entry.Hidden = record.SsidLength == 0;
    entry.Bssid = record.Bssid;
    entry.NetworkType = NetworkTypeOf(record.NetworkTypeInUse);
    entry.BssType = BssTypeOf(record.InfrastructureMode);
    entry.Rssi = static_cast<int16_t>(record.Rssi);
    entry.Privacy = record.Privacy != 0;
    entry.Channel = ChannelOf(record.FrequencyKhz);

    const ByteSpan elements = Clip(Clip(bytes, sizeof(record), record.ElementsLength), kFixedFieldsSize);
    const ElementWalk walk = WalkElements(elements, entry.Security, [&](const ScanElement& element) {
        if (depth == ScanDepth::Full)
            ReadFurtherElement(element, adapter, network);
    });
    if (!walk.wellFormed)
        TRACE_FAILURE("Error occured while parsing IEs of AP: '%s'", entry.Ssid);
    ApplySecurityDefaults(entry.Security, entry.Privacy, walk.readRsn);
    return network;
}

void AddAccessPoint(const SERVICE_BSS_ENTRY& bss, ByteSpan elements, ScanEntry& network)
{
    network.Rssi = static_cast<int16_t>(bss.Rssi);
    network.Privacy = (bss.Capabilities & kPrivacyCapability) != 0;

    ScanSecurity security{};
    const ElementWalk walk = WalkElements(elements, security, [&](const ScanElement& element) {
        if (element.id == ScanElementId::Ssid)
            ParseSSIDIE(element.body, network);
        else if (element.id == ScanElementId::Channel)
            ParseChannelIE(element.body, network);
    });
    if (!walk.wellFormed)
        TRACE_FAILURE("Error occured while parsing IEs of AP: '%s'\n", network.Ssid);
    ApplySecurityDefaults(security, network.Privacy, walk.readRsn);
    network.Security |= security;
    TRACE_INFO("NelwaSvc - Network SSID - %s\n", network.Ssid);
}

} // namespace

std::vector<ScannedNetwork> ReadDriverBssList(ByteSpan answer, ScanDepth depth, const MacAddress& adapter,
                                              size_t maxNetworks)
{
    const std::vector<ByteSpan> records = SplitDriverList(answer, sizeof(DRIVER_BSS_RECORD), maxNetworks);
    std::vector<ScannedNetwork> networks;
    networks.reserve(records.size());
    for (const ByteSpan record : records)
        networks.push_back(ReadDriverRecord(record, depth, adapter));
    return networks;
}

ScanEntry DescribeServiceBssList(ByteSpan entries)
{
    ScanEntry network{};
    ByteReader reader(entries);
    while (const auto bss = reader.Read<SERVICE_BSS_ENTRY>()) {
        const auto elements = reader.ReadBytes(bss->ElementsLength);
        if (!elements)
            break;
        network.Bssid = bss->Bssid;
        TRACE_INFO("NelwaSvc - AP/Peer MAC Address - %02x:%02x:%02x:%02x:%02x:%02x\n", MAC_OCTETS(network.Bssid));
        network.BssType = BssTypeOf(bss->BssType);
        if (network.BssType == ScanBssType::Infrastructure)
            AddAccessPoint(*bss, *elements, network);
    }
    TRACE_INFO("NelwaSvc: Encryption - %d Authentication - %d\n", static_cast<int>(network.Security.Pairwise),
               static_cast<int>(network.Security.Authentication));
    return network;
}

} // namespace tavrix
