#include "security/ciphers/hex_text.h"

#include "base/text.h"

namespace tavrix {

SecretText ToSecretHex(ByteSpan bytes)
{
    std::string digits = ToHex(bytes);
    SecretText text(digits);
    WipeText(digits);
    return text;
}

uint32_t LeadingHexValue(std::string_view text)
{
    uint32_t value = 0;
    for (const char character : text) {
        const auto digit = HexDigitValue(character);
        if (!digit)
            break;
        value = value << 4 | *digit;
    }
    return value;
}

SecretBytes ReadHexPairs(std::string_view text)
{
    SecretBytes bytes((text.size() + 1) / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(LeadingHexValue(text.substr(2 * i, 2)));
    return bytes;
}

} // namespace tavrix
