#pragma once

#include "base/byte_stream.h"
#include "pan/p2p/records.h"

// The wire form of P2P and WPS elements and of the attributes inside them.

namespace tavrix {

// The type octet behind the OUI. The driver speaks P2P under the OUI of WPS, not under the Wi-Fi Alliance's.
enum class ElementKind : uint8_t { Wps = 4, P2p = 9 };

inline constexpr uint8_t kVendorSpecificElementId = 0xDD;
inline constexpr std::array<uint8_t, 3> kP2pElementOui = {0x00, 0x50, 0xF2};
// Id, length, OUI and type.
inline constexpr size_t kVendorElementHeaderSize = 6;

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

// Borrows from the bytes that it was read from.
struct Attribute {
    AttributeType type;
    ByteSpan body;
    ByteSpan whole;
};

// Whole elements, each from its id on, borrowed from a frame.
using ElementList = std::vector<ByteSpan>;

// The elements of one kind, up to the first element that is cut short.
ElementList FindVendorElements(ByteSpan elements, ElementKind kind, size_t limit = SIZE_MAX);

inline ByteSpan AttributeArea(ByteSpan element)
{
    return Clip(element, kVendorElementHeaderSize);
}

// What the header claims, with zeros for bytes that are missing.
AttributeHeader PeekAttributeHeader(ByteSpan bytes, ElementKind kind);
// Nothing, and nothing consumed, when the header or the body is cut short.
std::optional<Attribute> ReadAttribute(ByteReader& reader, ElementKind kind);

// Bytes that are missing count as zeros.
inline uint16_t BigEndianU16(ByteSpan bytes, size_t offset = 0)
{
    return __builtin_bswap16(ReadPadded<uint16_t>(bytes, offset));
}

// On the wire a device type is category, OUI and sub-category, the numbers big-endian.
std::optional<PAN_DEVICE_TYPE> ReadDeviceType(ByteReader& reader);
void WriteDeviceType(ByteWriter& writer, const PAN_DEVICE_TYPE& type);

} // namespace tavrix
