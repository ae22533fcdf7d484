// A program of its own, because an algorithm that the library has once supplied is kept.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "security/ciphers/ssl_encrypter.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

// Takes the library's algorithms away, then its random numbers, and expects a plain failure each
// time instead of an exception.
TEST(LibcryptoFailure, FailsTheOperationUntilTheLibraryRecovers)
{
    const Bytes data(16, 1);
    Bytes out(16);
    CSSLEncrypter encrypter;

    // No provider matches this query, so fetching an algorithm fails. The setting holds for the
    // whole process and must be replaced before the second half.
    ASSERT_EQ(EVP_set_default_properties(nullptr, "provider=none"), 1);
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId::Aes128, data, data));
    EXPECT_FALSE(CSSLEncrypter::DecryptMem2Mem(CipherId::Aes128, data, data));
    EXPECT_FALSE(CSSLEncrypter::EvpEncrypt(data, data, data));
    EXPECT_EQ(CSSLEncrypter::ComputeHash(HashType::eHashSha1, data, out), 0u);
    EXPECT_EQ(CSSLEncrypter::ComputeHmac(HashType::eHashSha256, data, data, out), 0u);
    EXPECT_FALSE(encrypter.EncryptWithMachineKey(data, {"phrase"}));
    EXPECT_FALSE(CProfileMgrUtil::CreateIhvBlob(data));

    ASSERT_EQ(EVP_set_default_properties(nullptr, ""), 1);
    // With a random IV the encryption needs random bytes, which is what makes the second failure
    // below reach it.
    encrypter.SetRandomIv(true);
    EXPECT_TRUE(encrypter.EncryptWithMachineKey(data, {"phrase"}));

    RAND_METHOD exhausted{};
    // RAND_bytes reports success as 1, so 0 is a failure.
    exhausted.bytes = [](unsigned char*, int) { return 0; };
    RAND_set_rand_method(&exhausted);
    EXPECT_FALSE(encrypter.GenerateRandom(out));
    EXPECT_FALSE(encrypter.EncryptWithMachineKey(data, {"phrase"}));
    // The library keeps the pointer to the local method table, so it must be taken back before the
    // function returns.
    RAND_set_rand_method(nullptr);
}

} // namespace
} // namespace tavrix
