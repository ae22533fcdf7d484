/*
 * Checks CEncrypter's reversible text scrambling: stored samples, round trips at every permitted
 * length, damaged input and the size limits. Scrambled text is a two-digit start index, four hex
 * digits for each character and a four-digit checksum. DecryptText does not report errors but
 * returns the caller's fallback for damaged text, and returns text that is not scrambled
 * unchanged, so the tests tell the cases apart by the returned value.
 */
#include "security/ciphers/scrambler.h"

#include <set>

#include <gmock/gmock.h>

namespace tavrix {
namespace {

constexpr char kWrapped[] = "3C4C5AAD5A7B5A835ABF5AE15A095A5B5A4F5AAD5AE35A0ABD";

TEST(Scrambler, ReadsStoredTexts)
{
    EXPECT_EQ(CEncrypter::DecryptText(kWrapped, "?"), "wrap around");
    EXPECT_EQ(CEncrypter::DecryptHex(kWrapped, "?"), "777261702061726F756E64");
    // This one takes every entry of the table.
    EXPECT_EQ(CEncrypter::DecryptText(
                  "00AF5AB15A495A075A0E5AF65AB15A895A6F5AF35A3B5A4C5ACB5A025AEC5A365ACB5A355AA95A925AC85A805A"
                  "515AA25A8C5A6C5A125A7F5AD25A695AE95A3B5A195ACF5AC85AAA5A295AC15A3B5A815AD25A765AFB5AC75A7A"
                  "5A0E5A185A385AB15A5B5AF65AE15A8B5AF95AE25AEC5A705A565AB45A7E5A785A9B5A5F5AB55A3B3D",
                  "?"),
              "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
    // It starts at an index that the table does not have.
    EXPECT_EQ(CEncrypter::DecryptText("C8785AE65AFA5A034E", "?"), "xyz");
}

TEST(Scrambler, EveryLengthUpToTheLimitComesBack)
{
    std::set<std::string> starts;
    // Runs from the empty text to 126 characters. The added bytes go 0xFF, 0xFD and so on down to
    // 0x05, so they are all different, include values above 0x7F and are never zero.
    for (SecretText plain; plain.size() <= 126; plain += static_cast<char>(0xFF - 2 * plain.size())) {
        const SecretText scrambled = CEncrypter::EncryptText(plain).value();
        // For example, the 11 characters of "wrap around" take 4 * 11 + 6 = 50 digits.
        EXPECT_EQ(scrambled.size(), 4 * plain.size() + 6);
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), SecretText::npos);
        EXPECT_EQ(CEncrypter::DecryptText(scrambled, "?"), plain);
        starts.emplace(scrambled.data(), 2);
    }
    // The start index must vary over the 127 texts and stay within 3F. Comparing strings is
    // enough, as both are two upper-case digits.
    EXPECT_GT(starts.size(), 16u);
    EXPECT_LE(*starts.rbegin(), "3F");
    EXPECT_EQ(CEncrypter::DecryptHex(CEncrypter::EncryptHex("00ff10").value(), "?"), "00FF10");
}

TEST(Scrambler, DamagedTextGivesTheFallbackAndPlainTextItself)
{
    for (size_t at = 0; at < sizeof(kWrapped) - 1; ++at) {
        std::string damaged = kWrapped;
        // The replacement is always a different digit and still valid hex, so only the content can
        // give the damage away, not the alphabet or the length.
        damaged[at] = damaged[at] == '1' ? '2' : '1';
        EXPECT_EQ(CEncrypter::DecryptText(damaged, "?"), "?") << at;
    }
    EXPECT_EQ(CEncrypter::DecryptText("0000", "?"), "?");
    // The checksum adds up the characters: four '0' of 0x30 make 0xC0. It is right here, so only
    // the incomplete group of two digits can cause the refusal.
    EXPECT_EQ(CEncrypter::DecryptText("000000C0", "?"), "?") << "half a group under a right checksum";
    EXPECT_EQ(CEncrypter::DecryptText("abc", "?"), "abc");
    // The third argument is a limit on length. With the limit equal to the text's own 50 digits,
    // the text counts as plain and comes back unchanged.
    EXPECT_EQ(CEncrypter::DecryptText(kWrapped, "?", sizeof(kWrapped) - 1), kWrapped);
    // Characters are added as signed values: 1 + (-2) = -1, which is 0xFFFFFFFF.
    EXPECT_EQ(CEncrypter::Checksum("\x01\xFE"), 0xFFFFFFFFu);
}

TEST(Scrambler, RefusesInputOverItsLimits)
{
    EXPECT_FALSE(CEncrypter::EncryptText(std::string(127, 'a')));
    // The limit is the same 126 bytes in hex: 252 digits pass, 254 stand for 127 bytes, and an odd
    // number of digits is refused.
    EXPECT_TRUE(CEncrypter::EncryptHex(std::string(252, 'A')));
    EXPECT_FALSE(CEncrypter::EncryptHex(std::string(254, 'A')));
    EXPECT_FALSE(CEncrypter::EncryptHex("ABC"));
    EXPECT_TRUE(CEncrypter::TextToHex(std::string(255, 'a')));
    EXPECT_FALSE(CEncrypter::TextToHex(std::string(256, 'a')));
    EXPECT_FALSE(CEncrypter::HexToText(std::string(1024, 'A')));

    // 127 groups, one more than allowed, under a correct checksum, so that the length alone is
    // what is refused.
    const std::string tooLong(2 + 4 * 127, '0');
    EXPECT_EQ(CEncrypter::DecryptText(tooLong + CEncrypter::FormatHex(CEncrypter::Checksum(tooLong), 4), "?"), "?");
}

TEST(Scrambler, ConvertsBetweenTextAndHex)
{
    EXPECT_EQ(CEncrypter::TextToHex("abc\xC3").value(), "616263C3");
    // The zero byte in second place is left out, and so is the single digit 7 at the end.
    EXPECT_EQ(CEncrypter::HexToText("61006263C37").value(), "abc\xC3");
}

} // namespace
} // namespace tavrix
