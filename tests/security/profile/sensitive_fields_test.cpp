#include "security/profile/sensitive_fields.h"

#include "base/text.h"
#include "sim/import_hook.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using Fields = CSensitiveFieldsEncrypter;

constexpr size_t kSecretOffsets[] = {284, 2744, 956, 656, 2856, 2883, 2910, 2937, 2964, 3028, 3092, 3156, 166};
constexpr size_t kPassPhrase = 3299;
constexpr size_t kLengths = 3328;

sim::Bytes BytesOf(const ProfileRecord& profile)
{
    return AsBytes(profile);
}

ProfileRecord WithEverySecret(std::string_view secret)
{
    sim::Bytes bytes = sim::Bytes(3660).PutText(4, "Office");
    for (const size_t offset : kSecretOffsets)
        bytes.PutText(offset, secret);
    return ReadPadded<ProfileRecord>(bytes);
}

TEST(SensitiveFields, EncryptedRecordCarriesItsPassPhraseAndLengths)
{
    const ProfileRecord clear = WithEverySecret("attack at dawn");
    ProfileRecord profile = clear;
    EXPECT_EQ(Fields::GetPassword(profile).value(), "attack at dawn");
    ASSERT_EQ(Fields::ProtectFieldsWithPassPhrase(profile, "phrase"), S_OK);

    sim::Bytes expected = BytesOf(clear).PutText(kPassPhrase, "phrase");
    for (size_t index = 0; index < std::size(kSecretOffsets); ++index)
        expected.Put(kSecretOffsets[index], sim::Bytes::FromHex("976647BAD70CB23F23D4DB376EF9"))
            .PutU32(kLengths + 4 * index, 14);
    EXPECT_EQ(BytesOf(profile), expected);
    EXPECT_EQ(Fields::GetPassword(profile).value(), "attack at dawn");

    ASSERT_EQ(Fields::DecryptFields(profile), S_OK);
    EXPECT_EQ(BytesOf(profile), BytesOf(clear).Put(kPassPhrase, expected.Slice(kPassPhrase, 81)));
}

TEST(SensitiveFields, EachFieldHasItsOwnLengthAndEachRecordItsOwnPassPhrase)
{
    std::set<std::string> passPhrases;
    for (size_t index = 0; index < std::size(kSecretOffsets); ++index) {
        auto profile = ReadPadded<ProfileRecord>(sim::Bytes(3660).PutText(kSecretOffsets[index], "secret"));
        ASSERT_EQ(Fields::ProtectFields(profile), S_OK);
        EXPECT_EQ(BytesOf(profile).Slice(kLengths, 52), sim::Bytes(52).PutU32(4 * index, 6));
        EXPECT_TRUE(passPhrases.insert(BytesOf(profile).Text(kPassPhrase, 29)).second);
        ASSERT_EQ(Fields::DecryptFields(profile), S_OK);
        EXPECT_EQ(BytesOf(profile).Text(kSecretOffsets[index]), "secret");
    }
}

TEST(SensitiveFields, FailureLeavesTheRecordAsItWas)
{
    ProfileRecord profile = WithEverySecret("secret");
    sim::Bytes before = BytesOf(profile);
    EXPECT_EQ(Fields::ProtectFieldsWithPassPhrase(profile, std::string(30, 'p')), E_FAIL);
    EXPECT_EQ(Fields::ProtectFieldsWithPassPhrase(profile, ""), E_FAIL);
    {
        int calls = 0;
        const sim::ImportHook failing(GetModuleHandleA(nullptr), "CryptEncrypt",
                                      sim::AsFunction([&]() -> BOOL { return ++calls < 3; }));
        EXPECT_EQ(Fields::ProtectFields(profile), E_FAIL);
    }
    EXPECT_EQ(BytesOf(profile), before);

    ASSERT_EQ(Fields::ProtectFieldsWithPassPhrase(profile, std::string(29, 'p')), S_OK);
    EXPECT_EQ(Fields::GetPassword(profile).value(), "secret");
    before = BytesOf(profile).PutU32(kLengths + 4, 101);
    profile = ReadPadded<ProfileRecord>(before);
    EXPECT_EQ(Fields::DecryptFields(profile), E_FAIL) << "a length beyond the field";
    EXPECT_FALSE(Fields::GetPassword(profile));
    EXPECT_EQ(BytesOf(profile), before);
}

TEST(SensitiveFields, ScramblesOnlyWhenEverySecretFitsItsField)
{
    ProfileRecord clear = WithEverySecret("0A1B");
    CopyText(clear.Wep2, "0011223344");
    ProfileRecord profile = clear;
    ASSERT_TRUE(Fields::ScrambleFields(profile));
    for (const size_t offset : kSecretOffsets)
        EXPECT_GE(BytesOf(profile).Text(offset).size(), 14u) << offset;
    EXPECT_EQ(Fields::GetUnscrambledPassword(profile), "0A1B");
    for (int pass = 0; pass < 2; ++pass) {
        Fields::UnscrambleFields(profile);
        EXPECT_EQ(BytesOf(profile), BytesOf(clear));
    }

    CopyText(clear.Wep2, "001122334455");
    profile = clear;
    EXPECT_FALSE(Fields::ScrambleFields(profile));
    EXPECT_EQ(BytesOf(profile), BytesOf(clear));
}

TEST(SensitiveFields, ClearingRemovesTheSecretsAndNothingElse)
{
    ProfileRecord cleared = WithEverySecret("secret");
    ProfileRecord wiped = cleared;
    wiped.Dot1xExtSecret[31] = 1;
    Fields::ClearFields(cleared);
    WipeSecrets(wiped);
    EXPECT_EQ(BytesOf(cleared), BytesOf(WithEverySecret("")));
    EXPECT_EQ(BytesOf(wiped), BytesOf(cleared));
}

TEST(SensitiveFields, ProfileKeyBelongsToTheRecord)
{
    ProfileRecord profile{}, other{};
    other.AuthMode = ProfileAuthMode::Wpa2;
    std::array<char, 16> text = {"secret"};
    ASSERT_EQ(Fields::EncryptWithProfileKey(text, profile), 6u);
    auto copy = text;
    Fields::DecryptWithProfileKey(std::span(copy).first(6), other);
    Fields::DecryptWithProfileKey(std::span(text).first(6), profile);
    EXPECT_NE(TextOf(copy), "secret");
    EXPECT_EQ(TextOf(text), "secret");
}

} // namespace
} // namespace tavrix
