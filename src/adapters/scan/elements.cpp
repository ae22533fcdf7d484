#include "adapters/scan/elements.h"

#include "base/text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

using Oui = decltype(Suite::oui);

constexpr Oui kCiscoOui = {0x00, 0x40, 0x96};
constexpr Oui kMakersOui = {0x00, 0x3C, 0x5A};

constexpr Suite kWpaElement{kWpaOui, 1};
constexpr Suite kNetworkListElement{kWpaOui, 5};
constexpr Suite kCckm{kCiscoOui, 0};
constexpr Suite kRadioMeasurementElement{kCiscoOui, 1};

enum class RsnCipher : uint8_t { UseGroup = 0, Wep40 = 1, Tkip = 2, Ccmp = 4, Wep104 = 5 };
enum class RsnKeyManagement : uint8_t { Dot1x = 1, Psk = 2 };

constexpr size_t kVersionSize = 2;
constexpr size_t kCountSize = 2;
constexpr size_t kMaxSsidLength = 32;

// The bits that a suite stands for; nothing for one that makes its element malformed.
using SuiteBits = std::optional<uint32_t>;

uint32_t BitOfType(uint8_t type)
{
    return type < 32 ? 1u << type : 0;
}

bool IsCiscoCipher(const Suite& suite, uint32_t& flags)
{
    constexpr uint8_t kLastCiscoCipher = 2;
    const bool isCisco = suite.oui == kCiscoOui && suite.type <= kLastCiscoCipher;
    if (isCisco)
        flags |= kScanFlagsCcx;
    return isCisco;
}

SuiteBits WpaCipherBits(const Suite& suite, uint32_t& flags)
{
    if (IsCiscoCipher(suite, flags))
        return kCipherCisco;
    return suite.oui == kWpaOui ? SuiteBits(BitOfType(suite.type)) : std::nullopt;
}

SuiteBits WpaKeyManagementBits(const Suite& suite, uint32_t& flags)
{
    if (suite == kCckm) {
        flags |= kScanFlagCckm;
        return kAuthOpen;
    }
    return suite.oui == kWpaOui ? SuiteBits(kAuthOpen | BitOfType(suite.type)) : std::nullopt;
}

// A cipher that the record has no bit for, such as GCMP, sets none: the network may still offer one that it has.
uint32_t RsnCipherBits(uint8_t type)
{
    switch (static_cast<RsnCipher>(type)) {
    case RsnCipher::Wep40:
        return kCipherWep40;
    case RsnCipher::Tkip:
        return kCipherTkip;
    case RsnCipher::Ccmp:
        return kCipherCcmp;
    case RsnCipher::Wep104:
        return kCipherWep104;
    default:
        return 0;
    }
}

SuiteBits RsnGroupBits(const Suite& suite, uint32_t& flags)
{
    return IsCiscoCipher(suite, flags) ? kCipherCisco : RsnCipherBits(suite.type);
}

SuiteBits RsnPairwiseBits(const Suite& suite, uint32_t group, uint32_t& flags)
{
    if (IsCiscoCipher(suite, flags))
        return kCipherCisco;
    switch (static_cast<RsnCipher>(suite.type)) {
    case RsnCipher::UseGroup:
        return group;
    case RsnCipher::Wep40:
    case RsnCipher::Wep104:
        return std::nullopt;
    default:
        return RsnCipherBits(suite.type);
    }
}

// Key management beyond 802.1X and the pre-shared key, such as SAE, FT or SHA-256, sets no bit.
SuiteBits RsnKeyManagementBits(const Suite& suite, uint32_t& flags)
{
    if (suite == kCckm) {
        flags |= kScanFlagCckm;
        return 0;
    }
    switch (static_cast<RsnKeyManagement>(suite.type)) {
    case RsnKeyManagement::Dot1x:
        return kAuthRsn;
    case RsnKeyManagement::Psk:
        return kAuthRsnPsk;
    }
    return 0;
}

// Reads a count and its suites, whose bits replace the default. A list that is absent or empty leaves that.
template <typename BitsOf>
bool ReadSuiteList(ByteReader& reader, uint32_t& bits, BitsOf bitsOf)
{
    const uint16_t count = reader.ReadU16Le().value_or(0);
    if (count != 0)
        bits = 0;
    for (uint16_t index = 0; index < count; ++index) {
        const auto suite = reader.Read<Suite>();
        const SuiteBits suiteBits = suite ? bitsOf(*suite) : std::nullopt;
        if (!suiteBits)
            return false;
        bits |= *suiteBits;
    }
    return true;
}

bool ReadGroupSuite(ByteReader& reader, ScanSecurity& found, SuiteBits (*bitsOf)(const Suite&, uint32_t&))
{
    const auto suite = reader.Read<Suite>();
    const SuiteBits bits = suite ? bitsOf(*suite, found.Flags) : found.Group;
    found.Group = bits.value_or(0);
    return bits.has_value();
}

bool ReadWpaSuites(ByteReader& reader, ScanSecurity& found)
{
    if (!ReadGroupSuite(reader, found, WpaCipherBits))
        return false;
    if (reader.Remaining() <= kCountSize)
        return true;
    return ReadSuiteList(reader, found.Pairwise, [&](Suite suite) { return WpaCipherBits(suite, found.Flags); }) &&
           ReadSuiteList(reader, found.Authentication,
                         [&](Suite suite) { return WpaKeyManagementBits(suite, found.Flags); });
}

bool ReadRsnSuites(ByteReader& reader, ScanSecurity& found)
{
    if (reader.Remaining() < sizeof(Suite))
        return true;
    return ReadGroupSuite(reader, found, RsnGroupBits) &&
           ReadSuiteList(reader, found.Pairwise,
                         [&](Suite suite) { return RsnPairwiseBits(suite, found.Group, found.Flags); }) &&
           ReadSuiteList(reader, found.Authentication,
                         [&](Suite suite) { return RsnKeyManagementBits(suite, found.Flags); });
}

// Of a malformed element only the flags count.
bool Merge(bool wellFormed, const ScanSecurity& found, ScanSecurity& security)
{
    security |= wellFormed ? found : ScanSecurity{0, 0, 0, found.Flags};
    return wellFormed;
}

void ReadAdapterNaming(const Attribute& naming, const MacAddress& adapter, WpsDetails& details)
{
    ByteReader reader(naming.body);
    if (reader.Read<MacAddress>() != adapter)
        return;
    if (naming.type == kNamesAdapterItemB) {
        details.namesAdapterB = true;
        return;
    }
    details.namesAdapter = true;
    details.valueA = reader.ReadU16Be().value_or(0);
    reader.Skip(sizeof(uint16_t));
    details.valueB = reader.ReadU16Be().value_or(0);
}

void ReadWpsVendorExtension(ByteSpan value, const MacAddress& adapter, WpsDetails& details)
{
    ByteReader reader(value);
    if (reader.Read<Suite>() != kMakersWpsExtension)
        return;
    while (const auto attribute = ReadAttribute(reader, ElementKind::Wps)) {
        if (attribute->type == kNamesAdapterItem || attribute->type == kNamesAdapterItemB)
            return ReadAdapterNaming(*attribute, adapter, details);
    }
}

std::optional<ByteSpan> ReadCountedBytes(ByteReader& reader)
{
    const auto length = reader.ReadU8();
    return length ? reader.ReadBytes(*length) : std::nullopt;
}

} // namespace

bool ParseVendorSpecificIE(ByteSpan body, ScanSecurity& security)
{
    ByteReader reader(body);
    const auto kind = reader.Read<Suite>();
    if (kind == kCckm)
        security.Flags |= kScanFlagCckm;
    if (kind == kRadioMeasurementElement)
        security.Flags |= kScanFlagRadioMeasurement;
    if (kind != kWpaElement || !reader.Skip(kVersionSize))
        return true;

    ScanSecurity found{kAuthWpa, kCipherTkip, kCipherTkip, 0};
    return Merge(ReadWpaSuites(reader, found), found, security);
}

bool ParseRSNIE(ByteSpan body, ScanSecurity& security)
{
    if (!IsRsnElementRead(body))
        return true;
    ByteReader reader(body);
    reader.Skip(kVersionSize);
    ScanSecurity found{kAuthRsn, kCipherCcmp, kCipherCcmp, 0};
    return Merge(ReadRsnSuites(reader, found), found, security);
}

bool ParseCcxIE(ByteSpan body, ScanSecurity& security)
{
    constexpr size_t kMinimumLength = 28;
    constexpr size_t kCipherOptionsOffset = 8;
    constexpr uint8_t kCiscoCipherOptions = 0x08 | 0x10;

    if (body.size() < kMinimumLength)
        return false;
    const uint32_t cipher = body[kCipherOptionsOffset] & kCiscoCipherOptions ? kCipherCisco : 0;
    security |= {0, cipher, cipher, kScanFlagsCcx};
    return true;
}

void ParseSSIDIE(ByteSpan body, ScanEntry& entry)
{
    if (body.empty() || !TextOf(entry.Ssid).empty())
        return;
    CopyText(entry.Ssid, body);
    TRACE_INFO("NelwaSvc: Parsed SSIDIE");
}

void ParseChannelIE(ByteSpan body, ScanEntry& entry)
{
    if (!body.empty())
        entry.Channel = body[0];
    TRACE_INFO("NelwaSvc: Parsed ChannelIE");
}

void CheckVendorAttribute(ByteSpan body, ScanEntry& entry)
{
    if (ReadAt<Oui>(body) == kMakersOui)
        entry.VendorBits |= kScanMakersElement;
}

bool IsRsnElementRead(ByteSpan body)
{
    return body.size() >= kVersionSize;
}

void ApplySecurityDefaults(ScanSecurity& security, bool privacy, bool readRsn)
{
    constexpr uint32_t kAnyAuthentication = 0x7F;
    constexpr uint32_t kAnyStandardCipher = 0x3F;

    if (readRsn)
        return;
    if (!(security.Authentication & kAnyAuthentication))
        security.Authentication |= privacy ? kAuthOpen | kAuthSharedKey : kAuthOpen;
    if (security.Pairwise & kAnyStandardCipher)
        return;
    if (!privacy)
        security.Pairwise = (security.Pairwise & ~kCipherCisco) | kCipherNone;
    else if (!(security.Pairwise & kCipherCisco))
        security.Pairwise |= kCipherWep40;
}

void ParseWPSIE(ByteSpan body, const MacAddress& adapter, WpsDetails& details)
{
    ByteReader reader(body);
    if (reader.Read<Suite>() != PrefixOf(ElementKind::Wps))
        return;
    while (const auto attribute = ReadAttribute(reader, ElementKind::Wps)) {
        if (attribute->type == AttributeType::WpsDeviceName)
            CopyText(details.deviceName, attribute->body);
        else if (attribute->type == AttributeType::WpsVendorExtension)
            ReadWpsVendorExtension(attribute->body, adapter, details);
    }
}

void BuildWPSProbeRequestIE(ByteSpan body, ScanEntry& entry, std::vector<ListedNetwork>& networks)
{
    constexpr uint8_t kListsFurtherNetworks = 0x02;

    ByteReader reader(body);
    const auto options = reader.Read<Suite>() == kNetworkListElement ? reader.ReadU8() : std::nullopt;
    const auto count = options ? reader.ReadU8() : std::nullopt;
    if (!count || reader.AtEnd())
        return;
    if (*options & kListsFurtherNetworks)
        entry.ListsFurtherNetworks = 1;

    for (uint8_t index = 0; index < *count; ++index) {
        const auto flags = reader.ReadU8();
        const auto capabilities = reader.ReadU32Le();
        const auto ssid = ReadCountedBytes(reader);
        if (!flags || !capabilities || !ssid)
            return;
        networks.push_back({*flags, *capabilities, std::string(TextOf(Clip(*ssid, 0, kMaxSsidLength)))});
    }
}

} // namespace tavrix
