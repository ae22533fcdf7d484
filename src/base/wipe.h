#pragma once

#include <memory>
#include <string>

#include "base/bytes.h"

namespace tavrix {

// Zeroes bytes in a way that the optimiser may not drop.
inline void Wipe(MutableByteSpan bytes)
{
    if (bytes.empty())
        return;
    std::memset(bytes.data(), 0, bytes.size());
    asm volatile("" : : "r"(bytes.data()) : "memory");
}

inline void WipeText(std::string& text)
{
    Wipe(WritableSpanOf(text.data(), text.size()));
}

template <Record T>
void WipeRecord(T& record)
{
    Wipe(AsWritableBytes(record));
}

template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&)
    {
    }

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }

    void deallocate(T* memory, size_t count)
    {
        Wipe(WritableSpanOf(memory, count * sizeof(T)));
        std::allocator<T>().deallocate(memory, count);
    }

    bool operator==(const WipingAllocator&) const = default;
};

// Bytes that are wiped whenever their memory is given back.
using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

inline SecretBytes ToSecretBytes(ByteSpan bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Text that is wiped with its owner. Short texts live inside the object, out of the allocator's sight.
class SecretText : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
public:
    using basic_string::basic_string;
    SecretText() = default;
    SecretText(const SecretText&) = default;
    SecretText(SecretText&&) = default;
    SecretText& operator=(const SecretText&) = default;
    SecretText& operator=(SecretText&&) = default;
    ~SecretText() { Wipe(WritableSpanOf(data(), capacity())); }
};

// A record that starts as zeros and is wiped when it goes out of scope.
template <Record T>
class Wiped {
public:
    Wiped() { WipeRecord(m_Value); }
    explicit Wiped(const T& value) : m_Value(value) {}
    // The record at the start of the bytes, padded with zeros; no unwiped copy is left on the way.
    explicit Wiped(ByteSpan bytes) : Wiped() { CopyBytes(AsWritableBytes(m_Value), bytes); }
    Wiped(const Wiped&) = default;
    Wiped& operator=(const Wiped&) = default;
    ~Wiped() { WipeRecord(m_Value); }

    T& operator*() { return m_Value; }
    const T& operator*() const { return m_Value; }
    T* operator->() { return &m_Value; }
    const T* operator->() const { return &m_Value; }

private:
    T m_Value;
};

} // namespace tavrix
