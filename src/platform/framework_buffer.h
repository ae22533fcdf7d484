#pragma once

#include "base/bytes.h"
#include "base/wipe.h"
#include "platform/framework.h"

namespace tavrix {

// Memory from the service's allocator, for what a handler hands back. It is wiped and freed unless it is released to
// the service.
class FrameworkBuffer {
public:
    FrameworkBuffer() = default;
    FrameworkBuffer(FrameworkBuffer&& other) noexcept : m_Bytes(std::exchange(other.m_Bytes, {})) {}
    ~FrameworkBuffer() { Free(); }

    // The buffer starts as zeros. ERROR_INVALID_HANDLE when the service has no allocator.
    DWORD Allocate(size_t size)
    {
        Free();
        const auto allocate = g_Dot11ExtAPIs.Dot11ExtAllocateBuffer;
        if (!allocate)
            return ERROR_INVALID_HANDLE;
        void* memory = nullptr;
        if (const DWORD error = allocate(static_cast<DWORD>(size), &memory))
            return error;
        m_Bytes = WritableSpanOf(memory, size);
        Wipe(m_Bytes);
        return memory ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    }

    MutableByteSpan Span() const { return m_Bytes; }

    template <typename T>
    T* Get() const
    {
        return reinterpret_cast<T*>(m_Bytes.data());
    }

    template <typename T>
    T* Release()
    {
        return reinterpret_cast<T*>(std::exchange(m_Bytes, {}).data());
    }

private:
    void Free()
    {
        Wipe(m_Bytes);
        void* memory = Release<void>();
        if (const auto free = g_Dot11ExtAPIs.Dot11ExtFreeBuffer; memory && free)
            free(memory);
    }

    MutableByteSpan m_Bytes;
};

} // namespace tavrix
