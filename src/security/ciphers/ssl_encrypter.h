#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/wipe.h"

namespace tavrix {

// Stored records carry these numbers.
enum class CipherId : uint32_t { Plain = 0, Aes128 = 1, Aes192 = 2, Rc4_40 = 3, Rc4_128 = 4 };

enum class HashType : uint32_t { eHashSha1 = 1, eHashSha256 = 3 };

enum class IdentityMode : uint32_t { LogonSession = 0, HardwareProfile = 1, UserAndVolume = 2 };

// The first 16 bytes of a SHA-1 digest.
using ShortDigest = std::array<uint8_t, 16>;

struct CipherParameters {
    uint32_t keyBits;
    bool isBlockCipher;
    bool usesIv;
};

// What a machine key is derived from: the pass phrase (in any letter case), else the hardware profile if asked for,
// else the user.
struct MachineKeySource {
    std::optional<std::string_view> passPhrase = std::nullopt;
    bool useHardwareProfile = true;
};

struct LogonSession {
    uint32_t logonId; // The low halves of both.
    uint32_t logonTime;
    std::string sid;
};

struct EncryptedPair {
    SecretText data;
    SecretText secret;
};

struct DecryptedPair {
    SecretBytes data;
    SecretBytes secret;
};

// Ciphers, digests and random bytes from libcrypto. It keeps no key, and results belong to the caller. Empty input and
// any failure of the library fail an operation.
class CSSLEncrypter {
public:
    static std::optional<CipherParameters> GetAlgorithmParameters(CipherId cipher);

    // AES pads with zeros to whole blocks, and decryption leaves them in. An IV ends up holding the last cipher block;
    // none means zeros.
    static std::optional<SecretBytes> EncryptMem2Mem(CipherId cipher, ByteSpan key, ByteSpan input,
                                                     MutableByteSpan iv = {});
    static std::optional<SecretBytes> DecryptMem2Mem(CipherId cipher, ByteSpan key, ByteSpan input,
                                                     MutableByteSpan iv = {});
    // Wipes and frees a result at once; otherwise that happens when it goes out of scope.
    static void ReleaseBuffer(SecretBytes& result) { result = SecretBytes(); }

    // Each fills the output with as much of the digest as fits and returns that length, or 0 on failure.
    static size_t ComputeHash(HashType type, ByteSpan data, MutableByteSpan digest);
    static size_t ComputeHmac(HashType type, ByteSpan key, ByteSpan data, MutableByteSpan mac);

    bool GenerateRandom(MutableByteSpan buffer);

    // With a random IV, the AES-128 operations below keep it behind the cipher text.
    void SetRandomIv(bool on) { m_RandomIv = on; }
    std::optional<SecretBytes> EncryptAes128(ByteSpan key, ByteSpan data, ShortDigest* digest = nullptr);
    // Fills all of the plain buffer, or fails and leaves it as it was. Only a digest can reveal a wrong key.
    bool DecryptAes128(ByteSpan key, ByteSpan data, MutableByteSpan plain, ByteSpan expectedDigest = {}) const;

    // For example EncryptWithMachineKey(AsBytes(profile), {guidText}).
    std::optional<SecretBytes> EncryptWithMachineKey(ByteSpan data, const MachineKeySource& source,
                                                     ShortDigest* digest = nullptr);
    bool DecryptWithMachineKey(ByteSpan data, MutableByteSpan plain, const MachineKeySource& source,
                               ByteSpan expectedDigest = {}) const;
    std::optional<SecretBytes> EncryptWithSessionKey(ByteSpan data, ShortDigest* digest = nullptr);
    bool DecryptWithSessionKey(ByteSpan data, MutableByteSpan plain, ByteSpan expectedDigest = {}) const;

    // A key of at most 20 bytes.
    static std::optional<SecretBytes> GenerateIdentityKey(size_t length, IdentityMode mode);
    // The calling user's first interactive session.
    static std::optional<LogonSession> FindUserLogonSession();
    static uint32_t GetVolumeSerial();

    // The data under a key made from the secret, and the secret under a key made from that cipher text. Both come back
    // padded with zeros to whole blocks, so a secret must not end in a zero byte.
    static std::optional<EncryptedPair> EncryptPairToHex(ByteSpan data, ByteSpan secret);
    static std::optional<DecryptedPair> DecryptPairFromHex(std::string_view data, std::string_view secret);
    static SecretText BytesToHex(ByteSpan bytes);
    static std::optional<SecretBytes> HexToBytes(std::string_view digits);

    static bool EncryptMem2File(CipherId cipher, ByteSpan key, ByteSpan input, const std::string& path);
    static std::optional<SecretBytes> DecryptFile2Mem(CipherId cipher, ByteSpan key, const std::string& path);

    // AES-128 in CBC mode with standard padding, which decryption checks and removes.
    static std::optional<SecretBytes> EvpEncrypt(ByteSpan key, ByteSpan iv, ByteSpan input);
    static std::optional<SecretBytes> EvpDecrypt(ByteSpan key, ByteSpan iv, ByteSpan input);

private:
    bool m_Seeded = false;
    bool m_RandomIv = false;
};

} // namespace tavrix
