#pragma once

#include "base/win32.h"

#include <optional>
#include <string_view>

#include "security/ciphers/capi_encrypter.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// Hides the passwords and keys of a record in place, by cipher or by the scrambler. The encrypted form carries its pass
// phrase and the cipher lengths in the record, from Reserved on. An operation that fails leaves the record as it was.
class CSensitiveFieldsEncrypter {
public:
    static HRESULT EncryptFields(CCapiEncrypter& encrypter, ProfileRecord& profile);
    // Under a new random pass phrase.
    static HRESULT ProtectFields(ProfileRecord& profile);
    // The pass phrase must have 1 to 29 characters, or the record could not carry it.
    static HRESULT ProtectFieldsWithPassPhrase(ProfileRecord& profile, std::string_view passPhrase);

    // These two refuse a cipher length larger than its field, and let the encrypter's exceptions pass.
    static HRESULT DecryptFields(ProfileRecord& profile);
    static std::optional<SecretText> GetPassword(const ProfileRecord& profile);

    // False when a scrambled text, four times as long as the plain one, would not fit its field.
    static bool ScrambleFields(ProfileRecord& profile);
    static void UnscrambleFields(ProfileRecord& profile);
    static SecretText GetUnscrambledPassword(const ProfileRecord& profile);

    static void ClearFields(ProfileRecord& profile);

    // In place, under a pass phrase made from the record and the computer's name. Encryption takes the text up to its
    // terminator and returns the length that decryption must be given. The encrypter's exceptions pass.
    static size_t EncryptWithProfileKey(std::span<char> text, const ProfileRecord& profile);
    static void DecryptWithProfileKey(std::span<char> text, const ProfileRecord& profile);
};

} // namespace tavrix
