#include "pan/p2p/attributes.h"

namespace tavrix {

ElementList FindVendorElements(ByteSpan elements, ElementKind kind, size_t limit)
{
    ElementList found;
    ByteReader reader(elements);
    while (found.size() < limit) {
        const auto element = ReadScanElement(reader);
        if (!element)
            break;
        if (element->id == ScanElementId::Vendor && ReadAt<Suite>(element->body) == PrefixOf(kind))
            found.push_back(element->whole);
    }
    return found;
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
