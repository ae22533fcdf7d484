#pragma once

#include "sim/bytes.h"
#include "sim/module.h"

namespace sim {

// What fenced memory holds before it is written and after it is freed.
inline constexpr uint8_t kPoison = 0xFE;

// From its next load on, each of the DLL's heap blocks ends at an unreadable page.
void FenceHeapOf(Module& module);

// Fills the stack below the caller with the poison.
void PoisonStack();

// A copy of the bytes that ends at an unreadable page. Also when empty, it has an address.
class Fenced {
public:
    explicit Fenced(ByteSpan bytes);
    ~Fenced();
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;

    template <class T = uint8_t>
    T* Get() const
    {
        return static_cast<T*>(m_Block);
    }
    ULONG Size() const { return m_Size; }
    Bytes Copy() const { return Bytes::Copy(m_Block, m_Size); }

private:
    void* m_Block;
    ULONG m_Size;
};

} // namespace sim
