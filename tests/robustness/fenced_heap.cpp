#include "tests/robustness/fenced_heap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace sim {
namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kArenaSize = size_t{4} << 30;
// No input is large enough to justify more, so a larger block was sized by a length that nobody checked.
constexpr size_t kLargestBlock = 16 << 20;
// So many freed blocks of a size stay poisoned before one is used again.
constexpr size_t kQuarantine = 32;

// A block's size is a multiple of the alignment that its contents need, so it can end exactly at its fence.
class FencedHeap {
public:
    bool Holds(const void* block) const { return block >= m_Arena && block < m_Arena + kArenaSize; }

    void* Allocate(size_t size)
    {
        if (size > kLargestBlock)
            std::abort();
        const std::lock_guard lock(m_Lock);
        uint8_t* const block = TakeFence(RoomFor(size)) - size;
        m_Sizes[block] = size;
        return std::memset(block, kPoison, size);
    }

    void Free(void* block)
    {
        const std::lock_guard lock(m_Lock);
        const size_t size = SizeOf(block);
        m_Sizes.erase(block);
        m_FreeFences[RoomFor(size)].push_back(static_cast<uint8_t*>(std::memset(block, kPoison, size)) + size);
    }

    void* Reallocate(void* block, size_t size)
    {
        const std::lock_guard lock(m_Lock);
        void* const moved = std::memcpy(Allocate(size), block, std::min(size, SizeOf(block)));
        Free(block);
        return moved;
    }

private:
    static size_t RoomFor(size_t size) { return std::max(kPageSize, std::bit_ceil(size)); }

    size_t SizeOf(void* block) const
    {
        const auto live = m_Sizes.find(block);
        if (live == m_Sizes.end())
            std::abort();
        return live->second;
    }

    uint8_t* TakeFence(size_t room)
    {
        if (auto& fences = m_FreeFences[room]; fences.size() > kQuarantine) {
            uint8_t* const fence = fences.front();
            fences.pop_front();
            return fence;
        }
        uint8_t* const start = m_Arena + std::exchange(m_Used, m_Used + room + kPageSize);
        if (m_Used > kArenaSize || !VirtualAlloc(start, room, MEM_COMMIT, PAGE_READWRITE))
            std::abort();
        return start + room;
    }

    uint8_t* const m_Arena = static_cast<uint8_t*>(VirtualAlloc(nullptr, kArenaSize, MEM_RESERVE, PAGE_NOACCESS));
    std::recursive_mutex m_Lock;
    size_t m_Used = 0;
    std::unordered_map<void*, size_t> m_Sizes;
    std::unordered_map<size_t, std::deque<uint8_t*>> m_FreeFences;
};

FencedHeap g_Heap;

} // namespace

void FenceHeapOf(Module& module)
{
    module.Hook("malloc", [](size_t size) { return g_Heap.Allocate(size); });
    module.Hook("realloc", [](void* block, size_t size) {
        return g_Heap.Holds(block) ? g_Heap.Reallocate(block, size) : std::realloc(block, size);
    });
    // The C library's own blocks, such as calloc's, come back here too.
    module.Hook("free", [](void* block) { g_Heap.Holds(block) ? g_Heap.Free(block) : std::free(block); });
}

[[gnu::noinline]] void PoisonStack()
{
    uint8_t below[32 * 1024];
    std::memset(below, kPoison, sizeof below);
    asm volatile("" : : "r"(below) : "memory");
}

Fenced::Fenced(ByteSpan bytes) : m_Block(g_Heap.Allocate(bytes.size())), m_Size(static_cast<ULONG>(bytes.size()))
{
    std::ranges::copy(bytes, Get());
}

Fenced::~Fenced()
{
    g_Heap.Free(m_Block);
}

} // namespace sim
