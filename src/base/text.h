#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/wipe.h"

// Has the compiler check a format against its arguments, by the rules of the Windows runtime that formats them.
#ifdef _WIN32
#define PRINTF_FORMAT(format_index, first_argument) __attribute__((format(ms_printf, format_index, first_argument)))
#else
#define PRINTF_FORMAT(format_index, first_argument)
#endif

namespace tavrix {

// The text of a field that may lack its terminator: up to the first NUL or the field's end.
std::string_view TextOf(std::span<const char> field);
std::string_view TextOf(ByteSpan field);
std::wstring_view TextOf(std::span<const wchar_t> field);

inline ByteSpan TextBytes(std::string_view text)
{
    return SpanOf(text.data(), text.size());
}

// Fills the field with the text, a terminator and zeros. False when the text had to be cut.
bool CopyText(std::span<char> field, std::string_view text);
bool CopyText(std::span<char> field, ByteSpan text);

// Terminates a field from outside in place, at the cost of its last character when it is full.
inline void Terminate(std::span<char> field)
{
    field.back() = '\0';
}

// Letter case is that of ASCII, whatever the locale.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
int CompareIgnoringCase(std::string_view left, std::string_view right);

inline bool EqualsIgnoringCase(std::string_view left, std::string_view right)
{
    return CompareIgnoringCase(left, right) == 0;
}

inline bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string_view Trim(std::string_view text, std::string_view blanks = " ");

std::string Format(const char* format, ...) PRINTF_FORMAT(1, 2);
std::string FormatArguments(const char* format, va_list arguments);

// Formats into a buffer of 256 bytes, cutting what does not fit.
void FormatString256(std::span<char, 256> buffer, const char* format, ...) PRINTF_FORMAT(2, 3);

// Two upper-case digits for each byte, with the separator between bytes.
std::string ToHex(ByteSpan bytes, std::string_view separator = {});
std::optional<uint8_t> HexDigitValue(char digit);
// Nothing for an odd number of digits or a character that is no digit.
std::optional<SecretBytes> FromHex(std::string_view digits);

} // namespace tavrix
