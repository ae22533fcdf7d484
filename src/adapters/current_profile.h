#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "base/lock.h"
#include "base/wipe.h"
#include "security/profile/profile_record.h"

namespace tavrix {

enum class ProfileAccess { Read, Write };

// A profile that is kept encrypted, and is in clear only between the outermost Open and its Close. The thread that
// opened it has it to itself for that long.
class ProtectedProfile {
public:
    explicit ProtectedProfile(std::string passPhrase) : m_PassPhrase(std::move(passPhrase)) {}

    // A profile that was never written, or cannot be decrypted, opens as zeros.
    void Open(ProfileAccess access);
    void Close();
    ProfileRecord& GetCurrentIHVProfile() { return *m_CurrentIHVProfile; }
    // False when the last change could not be encrypted, so that the profile is still the one before it.
    bool HoldsLastChange() const { return m_HoldsLastChange; }

    // With this profile's key. A failure leaves the output alone.
    bool Decrypt(ByteSpan encrypted, ProfileRecord& profile) const;
    std::optional<SecretBytes> Encrypt(const ProfileRecord& profile) const;

private:
    bool SynDecryptedProfileFromEncryptedProfile();
    bool SynDecryptedProfileToEncryptedProfile();

    const std::string m_PassPhrase;
    CQ17CriticalSection m_Lock;
    Wiped<ProfileRecord> m_CurrentIHVProfile;
    SecretBytes m_Encrypted;
    unsigned m_Nesting = 0;
    bool m_Dirty = false;
    std::atomic<bool> m_HoldsLastChange = true;
};

} // namespace tavrix
