#pragma once

#include <stdexcept>
#include <utility>

#include "base/bytes.h"

namespace tavrix {

// Owns a run of bytes and gives it to its deleter in the end.
class CManagedResource {
public:
    // Empties the resource. False when it held nothing.
    using Deleter = bool (*)(MutableByteSpan& resource);

    explicit CManagedResource(Deleter deleter) : m_Deleter(deleter) {}
    CManagedResource(const CManagedResource&) = delete;
    CManagedResource& operator=(const CManagedResource&) = delete;
    ~CManagedResource() { Release(); }

    MutableByteSpan Get() const { return m_Resource; }
    // For a function that fills the resource in; release the old one first.
    MutableByteSpan* Address() { return &m_Resource; }
    // The caller takes over the duty to delete it.
    MutableByteSpan Detach() { return std::exchange(m_Resource, {}); }
    bool Release() { return m_Resource.data() && m_Deleter(m_Resource); }

    void Reset(MutableByteSpan resource)
    {
        if (resource.data() != m_Resource.data())
            Release();
        m_Resource = resource;
    }

private:
    const Deleter m_Deleter;
    MutableByteSpan m_Resource;
};

// Memory that is wiped when it is given back.
struct CBuffer_Policy {
    // False for no bytes, which leaves the resource alone, and for want of memory, which empties it.
    static bool Allocate(MutableByteSpan& resource, uint32_t size);
    static bool Free(MutableByteSpan& resource);
};

struct ErrorThrowsException_Policy {
    [[noreturn]] static void Fail(const char* reason) { throw std::runtime_error(reason); }
};

// An array of bytes that start as zeros.
template <typename Memory, typename Errors>
class CManagedArray : public CManagedResource {
public:
    explicit CManagedArray(uint32_t size = 0) : CManagedResource(&Memory::Free) { Resize(size); }

    uint8_t* GetData() const { return Get().data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(Get().size()); }
    void Zero() { std::ranges::fill(Get(), 0); }

    // Drops the content.
    void Resize(uint32_t size)
    {
        Release();
        if (size != 0 && !Memory::Allocate(*Address(), size))
            Errors::Fail(kMissingArray);
        Zero();
    }

    // Keeps as much of the content as fits.
    void Reallocate(uint32_t size)
    {
        CManagedArray resized(size);
        CopyBytes(resized.Get(), Get());
        Reset(resized.Detach());
    }

    uint8_t& operator[](uint32_t index) const
    {
        if (index >= GetSize())
            Errors::Fail(kMissingArray);
        return Get()[index];
    }

private:
    static constexpr char kMissingArray[] = "Internal CManagedArray array is NULL.";
};

using CBuffer = CManagedArray<CBuffer_Policy, ErrorThrowsException_Policy>;

} // namespace tavrix
