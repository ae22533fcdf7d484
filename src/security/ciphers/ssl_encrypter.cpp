#include "security/ciphers/ssl_encrypter.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/rc4.h>

#include "base/lookup.h"
#include "base/text.h"
#include "base/trace.h"
#include "security/ciphers/hex_text.h"
#include "security/ciphers/libcrypto.h"

namespace tavrix {
namespace {

constexpr size_t kBlockSize = 16;
constexpr size_t kAes128KeySize = 16;
constexpr size_t kSeedSize = 21;
constexpr size_t kMaxInputSize = INT32_MAX - 2 * kBlockSize; // The library counts in int.

using Block = std::array<uint8_t, kBlockSize>;
using FullDigest = std::array<uint8_t, EVP_MAX_MD_SIZE>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr Mapping<CipherId, CipherParameters> kCiphers[] = {
    {CipherId::Aes128, {.keyBits = 128, .isBlockCipher = true, .usesIv = true}},
    {CipherId::Aes192, {.keyBits = 192, .isBlockCipher = true, .usesIv = true}},
    {CipherId::Rc4_40, {.keyBits = 40, .isBlockCipher = false, .usesIv = false}},
    {CipherId::Rc4_128, {.keyBits = 128, .isBlockCipher = false, .usesIv = false}},
};

enum class Direction { Decrypt = 0, Encrypt = 1 };

bool IsUsableInput(ByteSpan input)
{
    return !input.empty() && input.size() <= kMaxInputSize;
}

CipherContext StartCipher(const EVP_CIPHER* cipher, ByteSpan key, ByteSpan iv, Direction direction)
{
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (context &&
        (!cipher || iv.size() != kBlockSize ||
         EVP_CipherInit_ex2(context.get(), cipher, key.data(), iv.data(), ToNumber(direction), nullptr) != 1))
        context.reset();
    return context;
}

// In place, over whole blocks.
bool RunAes(const EVP_CIPHER* cipher, ByteSpan key, MutableByteSpan iv, Direction direction, MutableByteSpan data)
{
    Block zeroIv{};
    const CipherContext context = StartCipher(cipher, key, iv.empty() ? zeroIv : iv, direction);
    const int size = static_cast<int>(data.size());
    int written = 0;
    return context && EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
           EVP_CipherUpdate(context.get(), data.data(), &written, data.data(), size) == 1 && written == size &&
           (iv.empty() || EVP_CIPHER_CTX_get_updated_iv(context.get(), iv.data(), iv.size()) == 1);
}

// The library's providers no longer offer RC4, so it is called directly.
void RunRc4(ByteSpan key, MutableByteSpan data)
{
    Wiped<RC4_KEY> schedule;
    RC4_set_key(&*schedule, static_cast<int>(key.size()), key.data());
    RC4(&*schedule, data.size(), data.data(), data.data());
}

std::optional<SecretBytes> Transform(CipherId cipher, ByteSpan key, ByteSpan input, MutableByteSpan iv,
                                     Direction direction)
try {
    const auto parameters = CSSLEncrypter::GetAlgorithmParameters(cipher);
    const auto usedKey = parameters ? Slice(key, 0, parameters->keyBits / 8) : std::nullopt;
    if (!usedKey || !IsUsableInput(input))
        return std::nullopt;
    const size_t padding = parameters->isBlockCipher ? -input.size() % kBlockSize : 0;
    if (padding != 0 && direction == Direction::Decrypt)
        return std::nullopt;

    SecretBytes output(input.size() + padding);
    CopyBytes(output, input);
    if (!parameters->isBlockCipher) {
        RunRc4(*usedKey, output);
        return output;
    }
    const EVP_CIPHER* aes = cipher == CipherId::Aes128 ? libcrypto::Aes128Cbc() : libcrypto::Aes192Cbc();
    if (!RunAes(aes, *usedKey, iv, direction, output))
        return std::nullopt;
    return output;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

size_t RunHmac(HashType type, ByteSpan key, ByteSpan data, MutableByteSpan mac)
{
    if (!IsUsableInput(key) || data.empty() || mac.empty()) {
        TRACE_FAILURE("Invalid Parameter CSSLEncrypter::ComputeHmac");
        return 0;
    }
    const EVP_MD* algorithm = nullptr;
    if (type == HashType::eHashSha1) {
        TRACE_INFO("CSSLEncrypter::ComputeHmac - eHashSha1");
        algorithm = libcrypto::Sha1();
    } else if (type == HashType::eHashSha256) {
        TRACE_INFO("CSSLEncrypter::ComputeHmac - eHashSha256");
        algorithm = libcrypto::Sha256();
    }
    if (!algorithm)
        return 0;

    Wiped<FullDigest> full;
    unsigned length = 0;
    const bool computed =
        HMAC(algorithm, key.data(), static_cast<int>(key.size()), data.data(), data.size(), full->data(), &length);
    TRACE_INFO("CSSLEncrypter::ComputeHmac - After HMAC");
    if (!computed || length == 0) {
        TRACE_SEVERE("throw inside if ( !pRet || !uHashLen ) CSSLEncrypter::ComputeHmac");
        return 0;
    }
    const size_t copied = CopyBytes(mac, Clip(*full, 0, length));
    TRACE_INFO("Digest Length in ComputeHMAC : %x", static_cast<unsigned>(copied));
    TRACE_INFO("Hash Length in ComputeHMAC : %x", length);
    TRACE_INFO("CSSLEncrypter::ComputeHmac - After memcpy");
    return copied;
}

// AES-128 under a key that is the digest of the key material.
std::optional<SecretBytes> TransformUnder(ByteSpan material, ByteSpan input, Direction direction)
{
    Wiped<ShortDigest> key;
    if (!CSSLEncrypter::ComputeHash(HashType::eHashSha1, material, *key))
        return std::nullopt;
    const auto run = direction == Direction::Encrypt ? CSSLEncrypter::EncryptMem2Mem : CSSLEncrypter::DecryptMem2Mem;
    return run(CipherId::Aes128, *key, input, {});
}

ByteSpan WithoutPadding(ByteSpan bytes)
{
    while (!bytes.empty() && bytes.back() == 0)
        bytes = bytes.first(bytes.size() - 1);
    return bytes;
}

std::optional<SecretBytes> RunPadded(ByteSpan key, ByteSpan iv, ByteSpan input, Direction direction)
{
    if (key.size() < kAes128KeySize || !IsUsableInput(input))
        return std::nullopt;
    const bool decrypting = direction == Direction::Decrypt;
    const CipherContext context = StartCipher(libcrypto::Aes128Cbc(), key, iv, direction);
    if (!context) {
        TRACE_SEVERE(decrypting ? "EVP_DecryptInit failed" : "EVP_EncryptInit failed");
        return std::nullopt;
    }
    SecretBytes output(input.size() + kBlockSize);
    int body = 0;
    int tail = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &body, input.data(), static_cast<int>(input.size())) != 1) {
        if (decrypting)
            TRACE_SEVERE("EVP_DecryptUpdate failed");
        return std::nullopt;
    }
    if (EVP_CipherFinal_ex(context.get(), output.data() + body, &tail) != 1) {
        if (decrypting)
            TRACE_SEVERE("EVP_DecryptFinal failed");
        return std::nullopt;
    }
    output.resize(body + tail);
    return output;
}

} // namespace

std::optional<CipherParameters> CSSLEncrypter::GetAlgorithmParameters(CipherId cipher)
{
    return Lookup(kCiphers, cipher);
}

std::optional<SecretBytes> CSSLEncrypter::EncryptMem2Mem(CipherId cipher, ByteSpan key, ByteSpan input,
                                                         MutableByteSpan iv)
{
    auto output = Transform(cipher, key, input, iv, Direction::Encrypt);
    if (!output)
        TRACE_SEVERE("EncryptMem2Mem  -Caught excpetion");
    return output;
}

std::optional<SecretBytes> CSSLEncrypter::DecryptMem2Mem(CipherId cipher, ByteSpan key, ByteSpan input,
                                                         MutableByteSpan iv)
{
    auto output = Transform(cipher, key, input, iv, Direction::Decrypt);
    if (!output)
        TRACE_SEVERE("DecryptMem2Mem  -Caught excpetion");
    return output;
}

size_t CSSLEncrypter::ComputeHash(HashType type, ByteSpan data, MutableByteSpan digest)
{
    if (type != HashType::eHashSha1 || data.empty())
        return 0;
    const EVP_MD* sha1 = libcrypto::Sha1();
    Wiped<FullDigest> full;
    unsigned length = 0;
    if (!sha1 || EVP_Digest(data.data(), data.size(), full->data(), &length, sha1, nullptr) != 1)
        return 0;
    return CopyBytes(digest, Clip(*full, 0, length));
}

size_t CSSLEncrypter::ComputeHmac(HashType type, ByteSpan key, ByteSpan data, MutableByteSpan mac)
{
    const size_t length = RunHmac(type, key, data, mac);
    if (length == 0)
        TRACE_SEVERE("Caught an exception:");
    TRACE_INFO("Returning from CSSLEncrypter::ComputeHmac WSC");
    return length;
}

bool CSSLEncrypter::GenerateRandom(MutableByteSpan buffer)
{
    Wipe(buffer);
    if (!IsUsableInput(buffer))
        return false;
    if (!m_Seeded) {
        Wiped<std::array<uint8_t, kSeedSize>> seed;
        if (RAND_bytes(seed->data(), kSeedSize) != 1)
            return false;
        RAND_seed(seed->data(), kSeedSize);
        m_Seeded = true;
    }
    return RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) == 1;
}

std::optional<SecretBytes> CSSLEncrypter::EncryptAes128(ByteSpan key, ByteSpan data, ShortDigest* digest)
{
    if (data.empty() || (digest && !ComputeHash(HashType::eHashSha1, data, *digest)))
        return std::nullopt;
    if (!m_RandomIv)
        return EncryptMem2Mem(CipherId::Aes128, key, data);

    Block iv;
    if (!GenerateRandom(iv))
        return std::nullopt;
    Block advancedIv = iv;
    auto output = EncryptMem2Mem(CipherId::Aes128, key, data, advancedIv);
    if (output)
        std::ranges::copy(iv, std::back_inserter(*output));
    return output;
}

bool CSSLEncrypter::DecryptAes128(ByteSpan key, ByteSpan data, MutableByteSpan plain, ByteSpan expectedDigest) const
{
    const size_t ivSize = m_RandomIv ? kBlockSize : 0;
    if (data.empty() || data.size() < plain.size() + ivSize)
        return false;
    Block iv{};
    CopyBytes(iv, data.last(ivSize));
    const auto output =
        DecryptMem2Mem(CipherId::Aes128, key, data.first(data.size() - ivSize), MutableByteSpan(iv).first(ivSize));
    if (!output)
        return false;

    if (!expectedDigest.empty()) {
        ShortDigest digest;
        if (!ComputeHash(HashType::eHashSha1, Clip(*output, 0, plain.size()), digest) ||
            CRYPTO_memcmp(digest.data(), expectedDigest.data(), std::min(digest.size(), expectedDigest.size())) != 0)
            return false;
    }
    CopyBytes(plain, *output);
    return true;
}

std::optional<EncryptedPair> CSSLEncrypter::EncryptPairToHex(ByteSpan data, ByteSpan secret)
{
    // Decryption could not tell such a byte from the padding, and would derive another key.
    if (WithoutPadding(secret).size() != secret.size())
        return std::nullopt;
    const auto hiddenData = TransformUnder(secret, data, Direction::Encrypt);
    const auto hiddenSecret = hiddenData ? TransformUnder(*hiddenData, secret, Direction::Encrypt) : std::nullopt;
    if (!hiddenSecret)
        return std::nullopt;
    return EncryptedPair{BytesToHex(*hiddenData), BytesToHex(*hiddenSecret)};
}

std::optional<DecryptedPair> CSSLEncrypter::DecryptPairFromHex(std::string_view data, std::string_view secret)
{
    const auto hiddenData = HexToBytes(data);
    const auto hiddenSecret = HexToBytes(secret);
    if (!hiddenData || !hiddenSecret)
        return std::nullopt;
    auto plainSecret = TransformUnder(*hiddenData, *hiddenSecret, Direction::Decrypt);
    if (!plainSecret)
        return std::nullopt;
    auto plainData = TransformUnder(WithoutPadding(*plainSecret), *hiddenData, Direction::Decrypt);
    if (!plainData)
        return std::nullopt;
    return DecryptedPair{std::move(*plainData), std::move(*plainSecret)};
}

SecretText CSSLEncrypter::BytesToHex(ByteSpan bytes)
{
    return ToSecretHex(bytes);
}

std::optional<SecretBytes> CSSLEncrypter::HexToBytes(std::string_view digits)
{
    return FromHex(digits);
}

std::optional<SecretBytes> CSSLEncrypter::EvpEncrypt(ByteSpan key, ByteSpan iv, ByteSpan input)
{
    return RunPadded(key, iv, input, Direction::Encrypt);
}

std::optional<SecretBytes> CSSLEncrypter::EvpDecrypt(ByteSpan key, ByteSpan iv, ByteSpan input)
{
    return RunPadded(key, iv, input, Direction::Decrypt);
}

} // namespace tavrix
