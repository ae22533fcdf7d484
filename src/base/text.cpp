#include "base/text.h"

#include <cstdio>

namespace tavrix {
namespace {

char UpperOf(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

char LowerOf(char letter)
{
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

std::string MapLetters(std::string_view text, char (*map)(char))
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), map);
    return result;
}

template <typename Char>
std::basic_string_view<Char> UpToTerminator(std::span<const Char> field)
{
    return {field.begin(), std::ranges::find(field, Char())};
}

} // namespace

std::string_view TextOf(std::span<const char> field)
{
    return UpToTerminator(field);
}

std::string_view TextOf(ByteSpan field)
{
    return TextOf(std::span(reinterpret_cast<const char*>(field.data()), field.size()));
}

std::wstring_view TextOf(std::span<const wchar_t> field)
{
    return UpToTerminator(field);
}

bool CopyText(std::span<char> field, std::string_view text)
{
    if (field.empty())
        return false;
    const size_t count = CopyBytes(WritableSpanOf(field.data(), field.size() - 1), TextBytes(text));
    std::ranges::fill(field.subspan(count), '\0');
    return count == text.size();
}

bool CopyText(std::span<char> field, ByteSpan text)
{
    return CopyText(field, TextOf(text));
}

std::string ToUpper(std::string_view text)
{
    return MapLetters(text, UpperOf);
}

std::string ToLower(std::string_view text)
{
    return MapLetters(text, LowerOf);
}

int CompareIgnoringCase(std::string_view left, std::string_view right)
{
    return ToLower(left).compare(ToLower(right));
}

std::string_view Trim(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string FormatArguments(const char* format, va_list arguments)
{
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);

    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatArguments(format, arguments);
    va_end(arguments);
    return text;
}

void FormatString256(std::span<char, 256> buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CopyText(buffer, FormatArguments(format, arguments));
    va_end(arguments);
}

std::string ToHex(ByteSpan bytes, std::string_view separator)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (const uint8_t byte : bytes) {
        if (!text.empty())
            text += separator;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::optional<uint8_t> HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<uint8_t>(digit - '0');
    if (const char letter = UpperOf(digit); letter >= 'A' && letter <= 'F')
        return static_cast<uint8_t>(letter - 'A' + 10);
    return std::nullopt;
}

std::optional<SecretBytes> FromHex(std::string_view digits)
{
    if (digits.size() % 2 != 0)
        return std::nullopt;
    SecretBytes bytes(digits.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto high = HexDigitValue(digits[2 * i]);
        const auto low = HexDigitValue(digits[2 * i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(*high << 4 | *low);
    }
    return bytes;
}

} // namespace tavrix
