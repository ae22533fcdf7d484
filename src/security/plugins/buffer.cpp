#include "security/plugins/buffer.h"

#include "base/wipe.h"

namespace tavrix {

bool CBuffer_Policy::Allocate(MutableByteSpan& resource, uint32_t size)
try {
    if (size != 0)
        resource = {WipingAllocator<uint8_t>().allocate(size), size};
    return size != 0;
} catch (const std::bad_alloc&) {
    resource = {};
    return false;
}

bool CBuffer_Policy::Free(MutableByteSpan& resource)
{
    const MutableByteSpan held = std::exchange(resource, {});
    if (held.data())
        WipingAllocator<uint8_t>().deallocate(held.data(), held.size());
    return held.data() != nullptr;
}

} // namespace tavrix
