#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace tavrix {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;
using MutableByteSpan = std::span<uint8_t>;
using MacAddress = std::array<uint8_t, 6>;

template <typename T>
inline constexpr bool kIsSpan = false;
template <typename T, size_t N>
inline constexpr bool kIsSpan<std::span<T, N>> = true;

// A value whose bytes in memory are its little-endian form on the wire.
template <typename T>
concept Record = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !kIsSpan<std::remove_cv_t<T>>;

template <Record T>
ByteSpan AsBytes(const T& value)
{
    return {reinterpret_cast<const uint8_t*>(&value), sizeof(T)};
}

template <Record T>
MutableByteSpan AsWritableBytes(T& value)
{
    return {reinterpret_cast<uint8_t*>(&value), sizeof(T)};
}

// A buffer handed over as pointer and size; a null pointer gives an empty span.
inline ByteSpan SpanOf(const void* data, size_t size)
{
    return data ? ByteSpan(static_cast<const uint8_t*>(data), size) : ByteSpan();
}

inline MutableByteSpan WritableSpanOf(void* data, size_t size)
{
    return data ? MutableByteSpan(static_cast<uint8_t*>(data), size) : MutableByteSpan();
}

// Exactly the named range, or nothing when any of it lies outside.
inline std::optional<ByteSpan> Slice(ByteSpan bytes, size_t offset, size_t length)
{
    if (offset > bytes.size() || length > bytes.size() - offset)
        return std::nullopt;
    return bytes.subspan(offset, length);
}

// As much of the named range as is there.
inline ByteSpan Clip(ByteSpan bytes, size_t offset, size_t length = std::dynamic_extent)
{
    const ByteSpan rest = bytes.subspan(std::min(offset, bytes.size()));
    return rest.first(std::min(length, rest.size()));
}

// Copies as many bytes as fit and returns their number.
inline size_t CopyBytes(MutableByteSpan destination, ByteSpan source)
{
    const size_t count = std::min(destination.size(), source.size());
    if (count != 0)
        std::memmove(destination.data(), source.data(), count);
    return count;
}

// The record at an offset, with zeros for whatever lies beyond the bytes.
template <Record T>
T ReadPadded(ByteSpan bytes, size_t offset = 0)
{
    T value;
    std::ranges::fill(AsWritableBytes(value), 0);
    CopyBytes(AsWritableBytes(value), Clip(bytes, offset));
    return value;
}

// The record at an offset, or nothing when it is cut short.
template <Record T>
std::optional<T> ReadAt(ByteSpan bytes, size_t offset = 0)
{
    if (!Slice(bytes, offset, sizeof(T)))
        return std::nullopt;
    return ReadPadded<T>(bytes, offset);
}

// Writes the whole record at an offset, or nothing when it does not fit.
template <Record T>
bool WriteAt(MutableByteSpan bytes, size_t offset, const T& value)
{
    if (!Slice(bytes, offset, sizeof(T)))
        return false;
    CopyBytes(bytes.subspan(offset), AsBytes(value));
    return true;
}

inline bool SameBytes(ByteSpan left, ByteSpan right)
{
    return std::ranges::equal(left, right);
}

inline bool IsAllZero(ByteSpan bytes)
{
    return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; });
}

template <typename E>
constexpr std::underlying_type_t<E> ToNumber(E value)
{
    return static_cast<std::underlying_type_t<E>>(value);
}

} // namespace tavrix
