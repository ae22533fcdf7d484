#pragma once

#include <string_view>

#include "base/wipe.h"

// Hex text as the stored formats use it: it may hold secrets, and reading it never fails.

namespace tavrix {

// Two upper-case digits for each byte.
SecretText ToSecretHex(ByteSpan bytes);

// The value of the leading hexadecimal digits; 0 when there are none.
uint32_t LeadingHexValue(std::string_view text);

// One byte for each pair of characters, by its leading digits. An odd last character is read alone.
SecretBytes ReadHexPairs(std::string_view text);

} // namespace tavrix
