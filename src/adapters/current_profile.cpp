#include "adapters/current_profile.h"

#include "adapters/basic_adapter.h"
#include "base/trace.h"
#include "security/ciphers/ssl_encrypter.h"

namespace tavrix {

void ProtectedProfile::Open(ProfileAccess access)
{
    m_Lock.Enter();
    m_Dirty = m_Dirty || access == ProfileAccess::Write;
    if (m_Nesting++ == 0)
        SynDecryptedProfileFromEncryptedProfile();
}

void ProtectedProfile::Close()
{
    if (--m_Nesting == 0) {
        if (std::exchange(m_Dirty, false))
            m_HoldsLastChange = SynDecryptedProfileToEncryptedProfile();
        WipeRecord(*m_CurrentIHVProfile);
    }
    m_Lock.Leave();
}

bool ProtectedProfile::Decrypt(ByteSpan encrypted, ProfileRecord& profile) const
{
    return CSSLEncrypter().DecryptWithMachineKey(encrypted, AsWritableBytes(profile), {m_PassPhrase});
}

std::optional<SecretBytes> ProtectedProfile::Encrypt(const ProfileRecord& profile) const
{
    return CSSLEncrypter().EncryptWithMachineKey(AsBytes(profile), {m_PassPhrase});
}

bool ProtectedProfile::SynDecryptedProfileFromEncryptedProfile()
{
    try {
        return !m_Encrypted.empty() && Decrypt(m_Encrypted, *m_CurrentIHVProfile);
    } catch (...) {
        TRACE_FAILURE(
            "CBasicAdapter::CWifiIHVProfileCrypt::SynDecryptedProfileFromEncryptedProfile() - Exception - default");
        return false;
    }
}

// The old copy stays until the new one exists.
bool ProtectedProfile::SynDecryptedProfileToEncryptedProfile()
{
    try {
        auto encrypted = Encrypt(*m_CurrentIHVProfile);
        if (encrypted)
            m_Encrypted = std::move(*encrypted);
        return encrypted.has_value();
    } catch (...) {
        TRACE_FAILURE(
            "CBasicAdapter::CWifiIHVProfileCrypt::SynDecryptedProfileToEncryptedProfile() - Exception - default");
        return false;
    }
}

bool CBasicAdapter::DecryptIHVProfile(ByteSpan record, ProfileRecord& profile) const
{
    constexpr size_t kLengthOffset = 510;
    constexpr size_t kProfileOffset = 522;

    const auto length = ReadAt<uint32_t>(record, kLengthOffset);
    const auto encrypted = length ? Slice(record, kProfileOffset, *length) : std::nullopt;
    return encrypted && m_CurrentProfile.Decrypt(*encrypted, profile);
}

std::optional<SecretBytes> CBasicAdapter::EncryptIHVProfile(const ProfileRecord& profile) const
{
    return m_CurrentProfile.Encrypt(profile);
}

} // namespace tavrix
