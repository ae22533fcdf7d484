#pragma once

#include "base/bytes.h"
#include "base/wipe.h"

namespace tavrix {

// Walks bytes from outside. A read that does not fit returns nothing and consumes nothing.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : m_Rest(bytes) {}

    bool AtEnd() const { return m_Rest.empty(); }
    size_t Remaining() const { return m_Rest.size(); }
    ByteSpan Rest() const { return m_Rest; }

    std::optional<ByteSpan> ReadBytes(size_t count)
    {
        const auto bytes = Slice(m_Rest, 0, count);
        if (bytes)
            m_Rest = m_Rest.subspan(count);
        return bytes;
    }

    bool Skip(size_t count) { return ReadBytes(count).has_value(); }

    template <Record T>
    std::optional<T> Read()
    {
        const auto bytes = ReadBytes(sizeof(T));
        return bytes ? ReadAt<T>(*bytes) : std::nullopt;
    }

    std::optional<uint8_t> ReadU8() { return Read<uint8_t>(); }
    std::optional<uint16_t> ReadU16Le() { return Read<uint16_t>(); }
    std::optional<uint32_t> ReadU32Le() { return Read<uint32_t>(); }

    std::optional<uint16_t> ReadU16Be()
    {
        const auto value = ReadU16Le();
        return value ? std::optional(__builtin_bswap16(*value)) : std::nullopt;
    }

private:
    ByteSpan m_Rest;
};

// Collects bytes up to a limit. The first write that does not fit, and every later one, is dropped. What it
// held is wiped.
class ByteWriter {
public:
    explicit ByteWriter(size_t limit = SIZE_MAX) : m_Limit(limit) {}

    size_t Size() const { return m_Bytes.size(); }
    ByteSpan Written() const { return m_Bytes; }
    Bytes ToBytes() const { return {m_Bytes.begin(), m_Bytes.end()}; }

    ByteWriter& WriteBytes(ByteSpan bytes)
    {
        if (const size_t start = Size(); Grow(bytes.size()))
            CopyBytes(MutableByteSpan(m_Bytes).subspan(start), bytes);
        return *this;
    }

    ByteWriter& WriteZeros(size_t count)
    {
        Grow(count);
        return *this;
    }

    template <Record T>
    ByteWriter& Write(const T& value)
    {
        return WriteBytes(AsBytes(value));
    }

    ByteWriter& WriteU8(uint8_t value) { return Write(value); }
    ByteWriter& WriteU16Le(uint16_t value) { return Write(value); }
    ByteWriter& WriteU32Le(uint32_t value) { return Write(value); }
    ByteWriter& WriteU16Be(uint16_t value) { return Write(__builtin_bswap16(value)); }
    ByteWriter& WriteU32Be(uint32_t value) { return Write(__builtin_bswap32(value)); }

private:
    bool Grow(size_t count)
    {
        m_Overflowed = m_Overflowed || count > m_Limit - Size();
        if (!m_Overflowed)
            m_Bytes.resize(Size() + count);
        return !m_Overflowed;
    }

    SecretBytes m_Bytes;
    size_t m_Limit;
    bool m_Overflowed = false;
};

} // namespace tavrix
