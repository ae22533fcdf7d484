#include "security/ciphers/scrambler.h"

#include <cstdlib>

#include "base/text.h"
#include "security/ciphers/hex_text.h"

namespace tavrix {
namespace {

// Stored keys were scrambled with these values.
constexpr std::array<uint8_t, 64> kTable = {
    0x9F, 0x80, 0x7B, 0x34, 0x3A, 0xC3, 0x87, 0xBE, 0x57, 0xCA, 0x7A, 0x0E, 0x88, 0x46, 0xA9, 0x70,
    0xFB, 0x04, 0x9B, 0xA1, 0xFC, 0xB5, 0x67, 0x95, 0xB4, 0x55, 0x53, 0x3D, 0x91, 0x2D, 0xAC, 0x7D,
    0x29, 0xFE, 0xFA, 0x99, 0x1D, 0xF4, 0x0D, 0xB6, 0xEA, 0x4F, 0xBA, 0x85, 0x39, 0x4A, 0x5D, 0x7E,
    0x81, 0x6A, 0xC4, 0xD2, 0xBF, 0xCC, 0xD4, 0xDB, 0x48, 0x6F, 0xF5, 0x3C, 0x3B, 0xDF, 0x1A, 0xF3};

constexpr int kByteDigits = 2;
constexpr int kGroupDigits = 4; // A data byte and its filler.
constexpr int kChecksumDigits = 4;
constexpr int kFillerRange = 255;
constexpr size_t kMaxResultLength = 511;

size_t NextIndex(size_t index)
{
    return index + 1 < kTable.size() ? index + 1 : 0;
}

std::optional<SecretText> Scramble(ByteSpan plain)
{
    if (plain.size() > CEncrypter::kMaxPlainLength)
        return std::nullopt;
    size_t index = std::rand() % kTable.size();
    SecretBytes bytes{static_cast<uint8_t>(index)};
    for (const uint8_t byte : plain) {
        bytes.push_back(byte ^ kTable[index]);
        bytes.push_back(static_cast<uint8_t>(std::rand() % kFillerRange));
        index = NextIndex(index);
    }
    SecretText text = ToSecretHex(bytes);
    text += CEncrypter::FormatHex(CEncrypter::Checksum(text), kChecksumDigits);
    return text;
}

std::optional<SecretBytes> Unscramble(std::string_view scrambled)
{
    if (scrambled.size() > kMaxResultLength || scrambled.size() % kGroupDigits != kByteDigits)
        return std::nullopt;
    const std::string_view body = scrambled.substr(0, scrambled.size() - kChecksumDigits);
    if (CEncrypter::Checksum(body) != LeadingHexValue(scrambled.substr(body.size())))
        return std::nullopt;

    const SecretBytes bytes = ReadHexPairs(body);
    SecretBytes plain;
    size_t index = bytes.front();
    for (size_t at = 1; at < bytes.size(); at += 2) {
        plain.push_back(index < kTable.size() ? bytes[at] ^ kTable[index] : bytes[at]);
        index = NextIndex(index);
    }
    return plain;
}

SecretText CharactersOf(ByteSpan bytes)
{
    SecretText text;
    for (const uint8_t byte : bytes) {
        if (byte != 0)
            text += static_cast<char>(byte);
    }
    return text;
}

SecretText Decrypt(std::string_view scrambled, std::string_view fallback, size_t plainLength,
                   SecretText (*toText)(ByteSpan))
{
    if (scrambled.size() == plainLength || scrambled.size() < kChecksumDigits)
        return SecretText(scrambled);
    const auto plain = Unscramble(scrambled);
    return plain ? toText(*plain) : SecretText(fallback);
}

int UpperDigitValue(char digit)
{
    return digit >= '0' && digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

} // namespace

std::optional<SecretText> CEncrypter::EncryptText(std::string_view plain)
{
    return Scramble(TextBytes(plain));
}

SecretText CEncrypter::DecryptText(std::string_view scrambled, std::string_view fallback, size_t plainLength)
{
    return Decrypt(scrambled, fallback, plainLength, CharactersOf);
}

std::optional<SecretText> CEncrypter::EncryptHex(std::string_view digits)
{
    const auto plain = FromHex(digits);
    return plain ? Scramble(*plain) : std::nullopt;
}

SecretText CEncrypter::DecryptHex(std::string_view scrambled, std::string_view fallback, size_t plainLength)
{
    return Decrypt(scrambled, fallback, plainLength, ToSecretHex);
}

std::optional<SecretText> CEncrypter::TextToHex(std::string_view text)
{
    if (text.size() > kMaxTextToHexLength)
        return std::nullopt;
    return ToSecretHex(TextBytes(text));
}

std::optional<SecretText> CEncrypter::HexToText(std::string_view digits)
{
    SecretBytes bytes(digits.size() / 2);
    if (bytes.size() > kMaxResultLength)
        return std::nullopt;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(UpperDigitValue(digits[2 * i]) * 16 + UpperDigitValue(digits[2 * i + 1]));
    return CharactersOf(bytes);
}

std::string CEncrypter::FormatHex(uint32_t value, int width)
{
    return Format("%0*X", width, value);
}

uint32_t CEncrypter::Checksum(std::string_view text)
{
    uint32_t sum = 0;
    for (const char character : text)
        sum += static_cast<uint32_t>(static_cast<int8_t>(character));
    return sum;
}

} // namespace tavrix
