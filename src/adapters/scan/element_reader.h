#pragma once

#include "base/byte_stream.h"

// The framing that scanning and peer-to-peer share: the driver's lists, the elements of a frame, and the attributes
// inside WPS and P2P elements. Spans in a result borrow from the input.

namespace tavrix {

// The items of a driver's list, which is a count and then items that each begin with their own length. Ends at the
// first that is cut short or smaller than its head.
inline std::vector<ByteSpan> SplitDriverList(ByteSpan list, size_t headSize, size_t limit = SIZE_MAX)
{
    ByteReader reader(list);
    const size_t count = std::min<size_t>(reader.ReadU32Le().value_or(0), limit);
    std::vector<ByteSpan> items;
    while (items.size() < count) {
        const auto item = reader.ReadBytes(ReadPadded<uint32_t>(reader.Rest()));
        if (!item || item->size() < headSize)
            break;
        items.push_back(*item);
    }
    return items;
}

enum class ScanElementId : uint8_t { Ssid = 0, Channel = 3, HighThroughput = 45, Rsn = 48, Ccx = 133, Vendor = 221 };

// Id and length.
inline constexpr size_t kElementHeaderSize = 2;

struct ScanElement {
    ScanElementId id;
    ByteSpan body;
    ByteSpan whole;
};

// Nothing, and nothing consumed, at the end of the bytes or for an element that runs past it.
inline std::optional<ScanElement> ReadScanElement(ByteReader& reader)
{
    const auto length = ReadPadded<uint8_t>(reader.Rest(), sizeof(ScanElementId));
    const auto whole = reader.ReadBytes(kElementHeaderSize + length);
    if (!whole)
        return std::nullopt;
    return ScanElement{ScanElementId(whole->front()), whole->last(length), *whole};
}

// A cipher or key-management suite, and also how a vendor's element or extension begins.
struct Suite {
    std::array<uint8_t, 3> oui;
    uint8_t type;

    bool operator==(const Suite&) const = default;
};

inline constexpr std::array<uint8_t, 3> kWpaOui = {0x00, 0x50, 0xF2};
// The maker's WPS vendor identifier and the version of its extension.
inline constexpr Suite kMakersWpsExtension = {{0x00, 0x0D, 0x4E}, 2};

// The vendor elements that hold attributes.
enum class ElementKind : uint8_t { Wps = 4, P2p = 9 };

// The driver speaks P2P under the OUI of WPS, not under the Wi-Fi Alliance's.
constexpr Suite PrefixOf(ElementKind kind)
{
    return {kWpaOui, ToNumber(kind)};
}

// The two kinds of attribute are numbered apart, so a type also tells how its header is written.
enum class AttributeType : uint16_t {
    P2pCapability = 2,
    P2pDeviceInfo = 13,
    P2pGroupInfo = 14,
    P2pGroupId = 15,

    WpsAssociationState = 0x1002,
    WpsConfigMethods = 0x1008,
    WpsDeviceName = 0x1011,
    WpsDevicePasswordId = 0x1012,
    WpsRfBands = 0x103C,
    WpsVendorExtension = 0x1049,
    WpsVersion = 0x104A,
    WpsPrimaryDeviceType = 0x1054,
    WpsSecondaryDeviceTypes = 0x1055,
};

// The items of the maker's extension that name an adapter. They are framed like WPS attributes.
inline constexpr AttributeType kNamesAdapterItem{2};
inline constexpr AttributeType kNamesAdapterItemB{3};

constexpr ElementKind KindOf(AttributeType type)
{
    return ToNumber(type) <= UINT8_MAX ? ElementKind::P2p : ElementKind::Wps;
}

constexpr size_t AttributeHeaderSize(ElementKind kind)
{
    return kind == ElementKind::P2p ? 3 : 4;
}

struct AttributeHeader {
    AttributeType type;
    uint16_t length;
};

struct Attribute {
    AttributeType type;
    ByteSpan body;
    ByteSpan whole;
};

// Bytes that are missing count as zeros.
inline uint16_t BigEndianU16(ByteSpan bytes, size_t offset = 0)
{
    return __builtin_bswap16(ReadPadded<uint16_t>(bytes, offset));
}

// What the header claims, with zeros for bytes that are missing.
inline AttributeHeader PeekAttributeHeader(ByteSpan bytes, ElementKind kind)
{
    if (kind == ElementKind::P2p)
        return {AttributeType(ReadPadded<uint8_t>(bytes)), ReadPadded<uint16_t>(bytes, sizeof(uint8_t))};
    return {AttributeType(BigEndianU16(bytes)), BigEndianU16(bytes, sizeof(uint16_t))};
}

// Nothing, and nothing consumed, when the header or the body is cut short.
inline std::optional<Attribute> ReadAttribute(ByteReader& reader, ElementKind kind)
{
    const AttributeHeader header = PeekAttributeHeader(reader.Rest(), kind);
    const auto whole = reader.ReadBytes(AttributeHeaderSize(kind) + header.length);
    if (!whole)
        return std::nullopt;
    return Attribute{header.type, whole->last(header.length), *whole};
}

} // namespace tavrix
