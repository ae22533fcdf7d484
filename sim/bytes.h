/*
 * Provides the buffer in which the simulator builds and reads binary records. The Put methods
 * write at an offset, and the Add methods are the same writes at the current end. Both return the
 * object itself, so calls can be chained. Typed reads copy their bytes out and share one bounds
 * rule.
 */
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Mac = std::array<uint8_t, 6>;
using ByteSpan = std::span<const uint8_t>;

// Bytes built and read by offset, little-endian unless named otherwise. A write past the end grows them with zeroes;
// a read past the end throws.
//     Bytes(12).PutU32(0, 7).PutText(4, "home")        Bytes().AddU8(221).AddU16Be(4).Add(body)
class Bytes : public std::vector<uint8_t> {
public:
    using vector::vector;
    // Inheriting the vector's constructors does not bring in its default one, and the constructors
    // below suppress the implicit one.
    Bytes() = default;
    // Copies what the span views, so the result may outlive it. Being implicit, it lets a function
    // that returns Bytes return a span.
    Bytes(ByteSpan bytes) : vector(bytes.begin(), bytes.end()) {}
    Bytes(const Mac& mac) : vector(mac.begin(), mac.end()) {}
    Bytes(std::vector<uint8_t> bytes) : vector(std::move(bytes)) {}

    // A null pointer gives empty bytes, whatever the size says.
    static Bytes Copy(const void* data, size_t size)
    {
        return data ? Bytes(ByteSpan(static_cast<const uint8_t*>(data), size)) : Bytes();
    }
    // Takes just the view's characters. A character array converts up to its first zero, so its
    // terminator is left out.
    static Bytes FromText(std::string_view text) { return Copy(text.data(), text.size()); }
    // Characters other than hexadecimal digits are skipped.
    static Bytes FromHex(std::string_view digits);
    // Four bytes for each word: Words({1}) is 01 00 00 00.
    static Bytes Words(std::initializer_list<uint32_t> words);

    Bytes& Put(size_t offset, ByteSpan bytes);
    Bytes& PutU8(size_t offset, uint8_t value) { return PutNumber(offset, value, 1); }
    Bytes& PutU16(size_t offset, uint16_t value) { return PutNumber(offset, value, 2); }
    Bytes& PutU32(size_t offset, uint32_t value) { return PutNumber(offset, value, 4); }
    Bytes& PutU64(size_t offset, uint64_t value) { return PutNumber(offset, value, 8); }
    // Swaps first, so that the little-endian write puts the high byte in front: 4 is stored as 00
    // 04.
    Bytes& PutU16Be(size_t offset, uint16_t value) { return PutU16(offset, __builtin_bswap16(value)); }
    // Writes no terminator.
    Bytes& PutText(size_t offset, std::string_view text) { return Put(offset, FromText(text)); }

    // The reference returned refers to this object. A chain that starts from a temporary must be
    // stored by value, as the temporary ends with the statement.
    Bytes& Add(ByteSpan bytes) { return Put(size(), bytes); }
    Bytes& AddU8(uint8_t value) { return PutU8(size(), value); }
    Bytes& AddU16(uint16_t value) { return PutU16(size(), value); }
    Bytes& AddU32(uint32_t value) { return PutU32(size(), value); }
    Bytes& AddU16Be(uint16_t value) { return PutU16Be(size(), value); }
    Bytes& AddText(std::string_view text) { return PutText(size(), text); }

    // at() throws std::out_of_range, as Slice does for the wider reads.
    uint8_t U8(size_t offset) const { return at(offset); }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Number(offset, 2)); }
    uint32_t U32(size_t offset) const { return static_cast<uint32_t>(Number(offset, 4)); }
    uint64_t U64(size_t offset) const { return Number(offset, 8); }
    Mac MacAt(size_t offset) const;
    // Up to the terminator, the end of the field or the end of the bytes.
    std::string Text(size_t offset, size_t fieldSize = SIZE_MAX) const;
    Bytes Slice(size_t offset, size_t count) const;
    // An offset equal to the size gives empty bytes; a larger one throws.
    Bytes From(size_t offset) const { return Slice(offset, size() - offset); }

    std::string Hex() const;

private:
    // The width is at most 8, the size of the value behind it.
    Bytes& PutNumber(size_t offset, uint64_t value, size_t width);
    uint64_t Number(size_t offset, size_t width) const;
};

// "02:54:56:00:00:01"
std::string ToText(const Mac& mac);

// The attribute has the compiler check arguments against GNU's format rules, which include %zu.
[[gnu::format(gnu_printf, 1, 2)]] std::string Format(const char* format, ...);

} // namespace sim
