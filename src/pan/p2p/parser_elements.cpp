#include "pan/p2p/parser.h"

#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint8_t kPublicActionPrefix[] = {0x04, 0x09, 0x00, 0x50, 0xF2, 0x09};
constexpr uint8_t kVendorActionPrefix[] = {0x7F, 0x00, 0x50, 0xF2, 0x09};

struct FrameLayout {
    size_t minimumSize;
    ByteSpan prefix;
    size_t elementsOffset;

    bool IsLongEnough(ByteSpan frame) const { return frame.size() >= minimumSize; }
    bool Fits(ByteSpan frame) const { return IsLongEnough(frame) && SameBytes(frame.first(prefix.size()), prefix); }

    ElementList Collect(ByteSpan frame, ElementKind kind) const
    {
        return FindVendorElements(Clip(frame, elementsOffset), kind, CPelnoP2PParser::kMaxElements);
    }
};

// In the order of FrameKind.
constexpr std::array<FrameLayout, 4> kFrameLayouts = {{
    {10, kPublicActionPrefix, 8},
    {9, kVendorActionPrefix, 7},
    {15, {}, 12},
    {31, {}, 28},
}};

std::optional<Attribute> FindAttribute(ByteSpan attributes, AttributeType type)
{
    ByteReader reader(attributes);
    while (const auto attribute = ReadAttribute(reader, KindOf(type))) {
        if (attribute->type == type)
            return attribute;
    }
    return std::nullopt;
}

} // namespace

ElementList CPelnoP2PParser::ProcessP2PFrameAndFindWPSIEs(ByteSpan frame, FrameKind kind)
{
    const FrameLayout& layout = kFrameLayouts.at(ToNumber(kind));
    ElementList elements;
    if (layout.Fits(frame)) {
        elements = layout.Collect(frame, ElementKind::Wps);
    } else {
        if (kind == FrameKind::PublicAction && layout.IsLongEnough(frame))
            TRACE_SEVERE("CPelnoP2PParser::ProcessP2PFrameAndFindWPSIEs - not a valid public action frame\r\n");
        TRACE_FAILURE("CPelnoP2PParser::ProcessP2PFrameAndFindWPSIEs - data failed validation\r\n");
    }
    if (elements.empty())
        TRACE_FAILURE("CPelnoP2PParser::ProcessP2PFrameAndFindWPSIEs - no WPS IEs found\r\n");
    return elements;
}

ElementList CPelnoP2PParser::ProcessP2PFrameAndFindP2PIEs(ByteSpan frame, FrameKind kind)
{
    const FrameLayout& layout = kFrameLayouts.at(ToNumber(kind));
    ElementList elements;
    if (layout.Fits(frame))
        elements = layout.Collect(frame, ElementKind::P2p);
    else
        TRACE_FAILURE("CPelnoP2PParser::ProcessP2PFrameAndFindP2PIEs - data failed validation\r\n");
    if (elements.empty())
        TRACE_FAILURE("CPelnoP2PParser::ProcessP2PFrameAndFindP2PIEs - no P2P IEs found\r\n");
    return elements;
}

Bytes CPelnoP2PParser::ExtractAttributesFromIes(const ElementList& elements)
{
    ByteWriter attributes;
    for (const ByteSpan element : elements)
        attributes.WriteBytes(AttributeArea(element));
    return attributes.ToBytes();
}

std::optional<Attribute> CPelnoP2PParser::LocateSubelement(ByteSpan attributes, AttributeType type)
{
    if (attributes.size() < AttributeHeaderSize(KindOf(type)))
        TRACE_SEVERE("CPelnoP2PParser::LocateSubelement - bad buffer or length not even long enough for TL\r\n");
    return FindAttribute(attributes, type);
}

std::optional<Attribute> CPelnoP2PParser::LocateWpsSubelement(const ElementList& elements, AttributeType type)
{
    for (const ByteSpan element : elements) {
        if (const auto attribute = FindAttribute(AttributeArea(element), type))
            return attribute;
    }
    return std::nullopt;
}

std::optional<ByteSpan> CPelnoP2PParser::ProcessAttributeFixed(AttributeType type, size_t maxLength, ByteReader& cursor)
{
    const AttributeHeader header = PeekAttributeHeader(cursor.Rest(), KindOf(type));
    if (header.type == type && header.length <= maxLength) {
        if (const auto attribute = ReadAttribute(cursor, KindOf(type)))
            return attribute->body;
    }
    TRACE_SEVERE("CPelnoP2PParser::ProcessAttributeFixedstrtemp - Attribute doesn't match. Type: %x ; length : %x\r\n",
                 ToNumber(header.type), header.length);
    return std::nullopt;
}

std::optional<ByteSpan> CPelnoP2PParser::ProcessAttributeVar(AttributeType type, size_t maxLength, ByteReader& cursor)
{
    const AttributeHeader header = PeekAttributeHeader(cursor.Rest(), KindOf(type));
    if (header.type != type) {
        const auto [first, second] = ReadPadded<std::array<uint8_t, 2>>(cursor.Rest());
        TRACE_SEVERE("CPelnoP2PParser::ProcessAttributeVar - Incorrect type: %x %x\r\n", first, second);
        return std::nullopt;
    }
    TRACE_INFO("CPelnoP2PParser::ProcessAttributeVar - usAttrLen %d\r\n", header.length);
    if (header.length <= maxLength) {
        if (const auto attribute = ReadAttribute(cursor, KindOf(type)))
            return attribute->body;
    }
    TRACE_SEVERE("CPelnoP2PParser::ProcessAttributeVar - usAttrLen %d is too large\r\n", header.length);
    return std::nullopt;
}

} // namespace tavrix
