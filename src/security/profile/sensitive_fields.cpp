#include "security/profile/sensitive_fields.h"

#include "base/identity.h"
#include "base/text.h"
#include "security/ciphers/hex_text.h"
#include "security/ciphers/scrambler.h"

namespace tavrix {
namespace {

constexpr size_t kMaxPassPhraseLength = 29;
constexpr size_t kRandomBytesInPassPhrase = 6;
constexpr size_t kMaxNameInPassPhrase = 14;
constexpr char kFallbackUserName[] = "LocalUser";

struct Field {
    size_t offset;
    size_t size;
    bool isHex = false;

    MutableByteSpan In(ProfileRecord& profile) const { return AsWritableBytes(profile).subspan(offset, size); }
    ByteSpan In(const ProfileRecord& profile) const { return AsBytes(profile).subspan(offset, size); }

    std::string_view Text(const ProfileRecord& profile) const { return TextOf(In(profile)); }

    void Store(ProfileRecord& profile, ByteSpan bytes) const
    {
        Wipe(In(profile));
        CopyBytes(In(profile), bytes);
    }
};

#define PLACE_OF(field) offsetof(ProfileRecord, field), sizeof(ProfileRecord::field)

// In the order of their cipher lengths.
constexpr Field kFields[] = {
    {PLACE_OF(Dot1xPassword)}, {PLACE_OF(Password)},   {PLACE_OF(PskPassphrase)}, {PLACE_OF(Psk)},
    {PLACE_OF(Wep1), true},    {PLACE_OF(Wep2), true}, {PLACE_OF(Wep3), true},    {PLACE_OF(Wep4), true},
    {PLACE_OF(WepText1)},      {PLACE_OF(WepText2)},   {PLACE_OF(WepText3)},      {PLACE_OF(WepText4)},
    {PLACE_OF(WepKeyText)},
};
constexpr size_t kPasswordIndex = 1;
constexpr Field kPassPhrase{offsetof(ProfileRecord, Reserved), kMaxPassPhraseLength};

using CipherLengths = std::array<uint32_t, std::size(kFields)>;
constexpr size_t kLengthsOffset = kPassPhrase.offset + kPassPhrase.size;
static_assert(kLengthsOffset == 3328 &&
              kLengthsOffset + sizeof(CipherLengths) == offsetof(ProfileRecord, ProfileParam3380));

std::optional<SecretBytes> DecryptField(CCapiEncrypter& encrypter, const ProfileRecord& profile, size_t index)
{
    const auto lengths = ReadPadded<CipherLengths>(AsBytes(profile), kLengthsOffset);
    const auto cipher = Slice(kFields[index].In(profile), 0, lengths[index]);
    if (!cipher)
        return std::nullopt;
    return encrypter.DecryptCiphertext(*cipher);
}

CCapiEncrypter ProfileEncrypter(const ProfileRecord& profile)
{
    SecretText passPhrase(Format("%02x%02x%02x%02x%04x", ToNumber(profile.OpMode), ToNumber(profile.AuthMode),
                                 ToNumber(profile.WepAlgorithm), ToNumber(profile.Band), profile.ConnParam148));
    passPhrase += LocalComputerName().value_or("").substr(0, kMaxNameInPassPhrase);
    return CCapiEncrypter(std::string_view(passPhrase).substr(0, kMaxPassPhraseLength));
}

} // namespace

HRESULT CSensitiveFieldsEncrypter::EncryptFields(CCapiEncrypter& encrypter, ProfileRecord& profile)
try {
    Wiped<ProfileRecord> result(profile);
    CipherLengths lengths{};
    for (size_t index = 0; index < lengths.size(); ++index) {
        const std::string_view text = kFields[index].Text(profile);
        lengths[index] = static_cast<uint32_t>(text.size());
        if (!text.empty())
            kFields[index].Store(*result, encrypter.EncryptPlaintext(TextBytes(text)));
    }
    WriteAt(AsWritableBytes(*result), kLengthsOffset, lengths);
    profile = *result;
    return S_OK;
} catch (const CCapiEncrypterException&) {
    return E_FAIL;
}

HRESULT CSensitiveFieldsEncrypter::ProtectFields(ProfileRecord& profile)
try {
    Wiped<std::array<uint8_t, kRandomBytesInPassPhrase>> random;
    CCapiEncrypter::GenRandomData(*random);
    SecretText passPhrase = ToSecretHex(*random);
    passPhrase += CallingUserName().value_or(kFallbackUserName).substr(0, kMaxNameInPassPhrase);
    return ProtectFieldsWithPassPhrase(profile, passPhrase);
} catch (const CCapiEncrypterException&) {
    return E_FAIL;
}

HRESULT CSensitiveFieldsEncrypter::ProtectFieldsWithPassPhrase(ProfileRecord& profile, std::string_view passPhrase)
try {
    passPhrase = TextOf(passPhrase);
    if (passPhrase.empty() || passPhrase.size() > kMaxPassPhraseLength)
        return E_FAIL;
    CCapiEncrypter encrypter(passPhrase);
    const HRESULT result = EncryptFields(encrypter, profile);
    if (SUCCEEDED(result))
        kPassPhrase.Store(profile, TextBytes(SecretText(passPhrase)));
    return result;
} catch (const CCapiEncrypterException&) {
    return E_FAIL;
}

HRESULT CSensitiveFieldsEncrypter::DecryptFields(ProfileRecord& profile)
{
    CCapiEncrypter encrypter(kPassPhrase.Text(profile));
    Wiped<ProfileRecord> result(profile);
    for (size_t index = 0; index < std::size(kFields); ++index) {
        const auto plain = DecryptField(encrypter, profile, index);
        if (!plain)
            return E_FAIL;
        if (!plain->empty())
            kFields[index].Store(*result, *plain);
    }
    profile = *result;
    return S_OK;
}

std::optional<SecretText> CSensitiveFieldsEncrypter::GetPassword(const ProfileRecord& profile)
{
    if (kPassPhrase.Text(profile).empty())
        return SecretText(TextOf(profile.Password));
    CCapiEncrypter encrypter(kPassPhrase.Text(profile));
    const auto plain = DecryptField(encrypter, profile, kPasswordIndex);
    if (!plain)
        return std::nullopt;
    return SecretText(TextOf(*plain));
}

bool CSensitiveFieldsEncrypter::ScrambleFields(ProfileRecord& profile)
{
    Wiped<ProfileRecord> result(profile);
    for (const Field& field : kFields) {
        const auto scramble = field.isHex ? CEncrypter::EncryptHex : CEncrypter::EncryptText;
        const auto scrambled = scramble(field.Text(profile));
        if (!scrambled || scrambled->size() >= field.size)
            return false;
        field.Store(*result, TextBytes(*scrambled));
    }
    profile = *result;
    return true;
}

void CSensitiveFieldsEncrypter::UnscrambleFields(ProfileRecord& profile)
{
    for (const Field& field : kFields) {
        const auto unscramble = field.isHex ? CEncrypter::DecryptHex : CEncrypter::DecryptText;
        const std::string_view text = field.Text(profile);
        field.Store(profile, TextBytes(unscramble(text, text, 0)));
    }
}

SecretText CSensitiveFieldsEncrypter::GetUnscrambledPassword(const ProfileRecord& profile)
{
    return CEncrypter::DecryptText(TextOf(profile.Password), "");
}

void CSensitiveFieldsEncrypter::ClearFields(ProfileRecord& profile)
{
    for (const Field& field : kFields)
        Wipe(field.In(profile));
}

size_t CSensitiveFieldsEncrypter::EncryptWithProfileKey(std::span<char> text, const ProfileRecord& profile)
{
    const MutableByteSpan bytes = WritableSpanOf(text.data(), TextOf(text).size());
    return ProfileEncrypter(profile).EncryptPlaintext(bytes, bytes);
}

void CSensitiveFieldsEncrypter::DecryptWithProfileKey(std::span<char> text, const ProfileRecord& profile)
{
    const MutableByteSpan bytes = WritableSpanOf(text.data(), text.size());
    ProfileEncrypter(profile).DecryptCiphertext(bytes, bytes);
}

} // namespace tavrix
