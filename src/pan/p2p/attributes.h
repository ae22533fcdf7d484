#pragma once

#include "adapters/scan/element_reader.h"
#include "pan/p2p/records.h"

// The wire form of P2P and WPS elements and of the device types inside them.

namespace tavrix {

// Whole elements, each from its id on, borrowed from a frame.
using ElementList = std::vector<ByteSpan>;

// The elements of one kind, up to the first element that is cut short.
ElementList FindVendorElements(ByteSpan elements, ElementKind kind, size_t limit = SIZE_MAX);

inline ByteSpan AttributeArea(ByteSpan element)
{
    return Clip(element, kElementHeaderSize + sizeof(Suite));
}

// On the wire a device type is category, OUI and sub-category, the numbers big-endian.
std::optional<PAN_DEVICE_TYPE> ReadDeviceType(ByteReader& reader);
void WriteDeviceType(ByteWriter& writer, const PAN_DEVICE_TYPE& type);

} // namespace tavrix
