#pragma once

#include "base/wipe.h"

namespace tavrix {

using BlobKey = std::array<uint8_t, 16>;

// Every installation starts with this key, so it obscures the vendor sections and does not keep them secret.
inline constexpr BlobKey kDefaultBlobKey = {0x3B, 0xA7, 0x52, 0xE1, 0x9C, 0x04, 0x6D, 0xF8,
                                            0x21, 0xB6, 0x7E, 0xC9, 0x45, 0x8A, 0xD3, 0x10};

// The setting "ProfileBlobKey" of the product's key, or the default when it does not hold 16 bytes.
Wiped<BlobKey> ReadBlobKey();

} // namespace tavrix
