#pragma once

#include "base/bytes.h"

namespace tavrix {

// Whether the bytes hold one of the service's key values with all of the key that it announces.
template <typename KeyValue>
bool HoldsWholeKey(ByteSpan bytes)
{
    const auto value = ReadAt<KeyValue>(bytes);
    return value && Slice(bytes, offsetof(KeyValue, ucKey), value->usKeyLength);
}

} // namespace tavrix
