#include "pan/p2p/attributes.h"

namespace tavrix {
namespace {

constexpr size_t kElementHeaderSize = 2;

struct VendorElementHeader {
    uint8_t id;
    uint8_t length;
    std::array<uint8_t, 3> oui;
    ElementKind kind;
};
static_assert(sizeof(VendorElementHeader) == kVendorElementHeaderSize);

bool IsVendorElement(ByteSpan element, ElementKind kind)
{
    const auto header = ReadAt<VendorElementHeader>(element);
    return header && header->id == kVendorSpecificElementId && header->oui == kP2pElementOui && header->kind == kind;
}

} // namespace

ElementList FindVendorElements(ByteSpan elements, ElementKind kind, size_t limit)
{
    ElementList found;
    ByteReader reader(elements);
    while (found.size() < limit) {
        const auto element = reader.ReadBytes(kElementHeaderSize + ReadPadded<uint8_t>(reader.Rest(), 1));
        if (!element)
            break;
        if (IsVendorElement(*element, kind))
            found.push_back(*element);
    }
    return found;
}

AttributeHeader PeekAttributeHeader(ByteSpan bytes, ElementKind kind)
{
    if (kind == ElementKind::P2p)
        return {AttributeType(ReadPadded<uint8_t>(bytes)), ReadPadded<uint16_t>(bytes, sizeof(uint8_t))};
    return {AttributeType(BigEndianU16(bytes)), BigEndianU16(bytes, sizeof(uint16_t))};
}

std::optional<Attribute> ReadAttribute(ByteReader& reader, ElementKind kind)
{
    const AttributeHeader header = PeekAttributeHeader(reader.Rest(), kind);
    const auto whole = reader.ReadBytes(AttributeHeaderSize(kind) + header.length);
    if (!whole)
        return std::nullopt;
    return Attribute{header.type, whole->last(header.length), *whole};
}

std::optional<PAN_DEVICE_TYPE> ReadDeviceType(ByteReader& reader)
{
    const auto bytes = reader.ReadBytes(sizeof(PAN_DEVICE_TYPE));
    if (!bytes)
        return std::nullopt;
    return PAN_DEVICE_TYPE{BigEndianU16(*bytes), BigEndianU16(bytes->last(2)), ReadPadded<DeviceTypeOui>(*bytes, 2)};
}

void WriteDeviceType(ByteWriter& writer, const PAN_DEVICE_TYPE& type)
{
    writer.WriteU16Be(type.Category).Write(type.Oui).WriteU16Be(type.SubCategory);
}

} // namespace tavrix
