#pragma once

#include <optional>
#include <string_view>

#include "base/wipe.h"

namespace tavrix {

// Hides short texts from a casual look. It has no key and is no cipher. Input over a limit gives nothing.
class CEncrypter {
public:
    static constexpr size_t kMaxPlainLength = 126;
    static constexpr size_t kMaxTextToHexLength = 255;

    // n characters give 4n + 6 hexadecimal digits.
    static std::optional<SecretText> EncryptText(std::string_view plain);
    // An input of exactly plainLength characters, or of fewer than four, was never scrambled and comes back as it is.
    // A damaged one gives the fallback.
    static SecretText DecryptText(std::string_view scrambled, std::string_view fallback, size_t plainLength = 0);

    // The same, with the plain bytes as pairs of digits.
    static std::optional<SecretText> EncryptHex(std::string_view digits);
    static SecretText DecryptHex(std::string_view scrambled, std::string_view fallback, size_t plainLength = 0);

    static std::optional<SecretText> TextToHex(std::string_view text);
    // Knows upper-case digits only. Drops a pair "00" and an odd last digit.
    static std::optional<SecretText> HexToText(std::string_view digits);

    static std::string FormatHex(uint32_t value, int width);
    // The sum of the characters as signed bytes.
    static uint32_t Checksum(std::string_view text);
};

} // namespace tavrix
