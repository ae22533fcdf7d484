// The operations of CSSLEncrypter that need Windows: keys from the machine and the user, and files.

#include "security/ciphers/ssl_encrypter.h"

#include "base/win32.h"

#include <ntsecapi.h>
#include <sddl.h>

#include "base/handles.h"
#include "base/identity.h"
#include "base/system_text.h"
#include "base/text.h"
#include "security/ciphers/whole_file.h"

namespace tavrix {
namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kMaxKeyTextLength = 259;
constexpr uint32_t kFallbackVolumeSerial = 0x5A17C3E9;

template <typename T>
using LsaMemory = Owner<T*, &LsaFreeReturnBuffer>;

std::optional<SecretBytes> KeyFromText(std::string_view text, size_t length)
{
    SecretBytes key(length);
    key.resize(CSSLEncrypter::ComputeHash(HashType::eHashSha1, TextBytes(text.substr(0, kMaxKeyTextLength)), key));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::optional<SecretBytes> MachineKey(const MachineKeySource& source)
{
    if (!source.passPhrase) {
        return CSSLEncrypter::GenerateIdentityKey(kKeySize, source.useHardwareProfile ? IdentityMode::HardwareProfile
                                                                                      : IdentityMode::UserAndVolume);
    }
    Wiped<std::array<char, kMaxKeyTextLength + 1>> text;
    CopyText(*text, *source.passPhrase);
    const std::string_view phrase = TextOf(*text);
    CharUpperBuffA(text->data(), static_cast<DWORD>(phrase.size()));
    return KeyFromText(phrase, kKeySize);
}

std::optional<std::string> IdentityText(IdentityMode mode)
{
    if (mode == IdentityMode::HardwareProfile) {
        HW_PROFILE_INFOA profile{};
        if (!GetCurrentHwProfileA(&profile))
            return std::nullopt;
        return std::string(TextOf(profile.szHwProfileGuid));
    }
    const auto session = CSSLEncrypter::FindUserLogonSession();
    if (session && mode == IdentityMode::LogonSession)
        return Format("%u%u", session->logonId, session->logonTime);
    const auto user = CallingUserName();
    if (!session || !user || mode != IdentityMode::UserAndVolume)
        return std::nullopt;
    return Format("%s%d%s", user->c_str(), static_cast<int32_t>(CSSLEncrypter::GetVolumeSerial()),
                  session->sid.c_str());
}

bool IsInteractiveSessionOf(const SECURITY_LOGON_SESSION_DATA& session, const std::string& user)
{
    const LSA_UNICODE_STRING& name = session.UserName;
    return (session.LogonType == Interactive || session.LogonType == CachedInteractive) && name.Buffer &&
           ToNarrow({name.Buffer, name.Length / sizeof(wchar_t)}) == user;
}

} // namespace

std::optional<SecretBytes> CSSLEncrypter::EncryptWithMachineKey(ByteSpan data, const MachineKeySource& source,
                                                                ShortDigest* digest)
{
    const auto key = MachineKey(source);
    return key ? EncryptAes128(*key, data, digest) : std::nullopt;
}

bool CSSLEncrypter::DecryptWithMachineKey(ByteSpan data, MutableByteSpan plain, const MachineKeySource& source,
                                          ByteSpan expectedDigest) const
{
    const auto key = MachineKey(source);
    return key && DecryptAes128(*key, data, plain, expectedDigest);
}

std::optional<SecretBytes> CSSLEncrypter::EncryptWithSessionKey(ByteSpan data, ShortDigest* digest)
{
    const auto key = GenerateIdentityKey(kKeySize, IdentityMode::LogonSession);
    return key ? EncryptAes128(*key, data, digest) : std::nullopt;
}

bool CSSLEncrypter::DecryptWithSessionKey(ByteSpan data, MutableByteSpan plain, ByteSpan expectedDigest) const
{
    const auto key = GenerateIdentityKey(kKeySize, IdentityMode::LogonSession);
    return key && DecryptAes128(*key, data, plain, expectedDigest);
}

std::optional<SecretBytes> CSSLEncrypter::GenerateIdentityKey(size_t length, IdentityMode mode)
{
    auto text = IdentityText(mode);
    if (!text)
        return std::nullopt;
    auto key = KeyFromText(*text, length);
    WipeText(*text);
    return key;
}

std::optional<LogonSession> CSSLEncrypter::FindUserLogonSession()
{
    const auto user = CallingUserName();
    ULONG count = 0;
    LsaMemory<LUID> ids;
    if (!user || LsaEnumerateLogonSessions(&count, ids.Put()) != 0)
        return std::nullopt;

    for (LUID& id : std::span(ids.Get(), count)) {
        LsaMemory<SECURITY_LOGON_SESSION_DATA> session;
        if (LsaGetLogonSessionData(&id, session.Put()) != 0 || !session ||
            !IsInteractiveSessionOf(*session.Get(), *user))
            continue;
        LocalMemory<char> sid;
        if (!ConvertSidToStringSidA(session->Sid, sid.Put()))
            return std::nullopt;
        return LogonSession{session->LogonId.LowPart, session->LogonTime.LowPart, sid.Get()};
    }
    return std::nullopt;
}

uint32_t CSSLEncrypter::GetVolumeSerial()
{
    DWORD serial = 0;
    return GetVolumeInformationA(nullptr, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ? serial
                                                                                             : kFallbackVolumeSerial;
}

bool CSSLEncrypter::EncryptMem2File(CipherId cipher, ByteSpan key, ByteSpan input, const std::string& path)
{
    const auto output = EncryptMem2Mem(cipher, key, input);
    return output && WriteWholeFile(CreateNewFile(path, GENERIC_READ | GENERIC_WRITE), *output);
}

std::optional<SecretBytes> CSSLEncrypter::DecryptFile2Mem(CipherId cipher, ByteSpan key, const std::string& path)
{
    const UniqueHandle file = OpenExistingFile(path);
    const auto size = WholeFileSize(file);
    const auto input = size ? ReadWholeFile(file, *size) : std::nullopt;
    return input ? DecryptMem2Mem(cipher, key, *input) : std::nullopt;
}

} // namespace tavrix
