/*
 * Implements the byte buffer on two checked primitives: writes go through Put, which grows the
 * buffer, and multi-byte reads through Slice, which throws past the end. Numbers are copied
 * straight from and to memory, so their little-endian form relies on a little-endian host.
 */
#include "sim/bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace sim {

Bytes Bytes::FromHex(std::string_view digits)
{
    std::string clean;
    std::ranges::copy_if(digits, std::back_inserter(clean), [](unsigned char c) { return std::isxdigit(c); });
    Bytes bytes;
    // A last digit without a partner is dropped: "12 3" gives the single byte 12.
    for (size_t i = 0; i + 1 < clean.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(clean.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes Bytes::Words(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (const uint32_t word : words)
        bytes.AddU32(word);
    return bytes;
}

Bytes& Bytes::Put(size_t offset, ByteSpan bytes)
{
    // Never shrinks. Four bytes put at offset 10 of 12 make the size 14. Growing can move the
    // storage, so the span must not view this same object.
    resize(std::max(size(), offset + bytes.size()));
    std::ranges::copy(bytes, begin() + offset);
    return *this;
}

Bytes& Bytes::PutNumber(size_t offset, uint64_t value, size_t width)
{
    // Takes the value's low bytes: 0x1234 with width 2 is stored as 34 12.
    return Put(offset, Copy(&value, width));
}

uint64_t Bytes::Number(size_t offset, size_t width) const
{
    uint64_t value = 0;
    std::memcpy(&value, Slice(offset, width).data(), width);
    return value;
}

Mac Bytes::MacAt(size_t offset) const
{
    Mac mac;
    std::ranges::copy(Slice(offset, mac.size()), mac.begin());
    return mac;
}

std::string Bytes::Text(size_t offset, size_t fieldSize) const
{
    // For an offset past the end the subtraction wraps, but Slice then throws because of the
    // offset itself.
    const Bytes field = Slice(offset, std::min(fieldSize, size() - offset));
    return {field.begin(), std::ranges::find(field, 0)};
}

Bytes Bytes::Slice(size_t offset, size_t count) const
{
    // Compares by subtraction, since offset + count could overflow for a huge count. The offset
    // has to be tested first to keep the subtraction from wrapping.
    if (offset > size() || count > size() - offset)
        throw std::out_of_range(Format("read of %zu bytes at offset %zu of %zu", count, offset, size()));
    return Bytes(begin() + offset, begin() + offset + count);
}

std::string Bytes::Hex() const
{
    std::string digits;
    for (const uint8_t byte : *this)
        digits += Format("%02x", byte);
    return digits;
}

std::string ToText(const Mac& mac)
{
    return Format("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::string Format(const char* format, ...)
{
    // Longer results are cut to 2047 characters.
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace sim
