/*
 * Checks CCapiEncrypter's output against fixed RC4 answers, its round trips through memory and
 * files, and the numeric code that it throws when a step fails. CodeThrownBy turns an exception
 * into a number that can be compared. The failure test replaces one system function at a time in
 * the running module, so that each code can be traced to a single step.
 */
#include "security/ciphers/capi_encrypter.h"

#include "base/text.h"
#include "security/ciphers/whole_file.h"
#include "sim/import_hook.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

// Zero means that nothing was thrown. An exception of another type is not caught here and fails
// the test.
uint32_t CodeThrownBy(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const CCapiEncrypterException& failure) {
        return failure.code;
    }
    return 0;
}

// The answers are those of the openssl command's RC4 under five bytes of the phrase's SHA-1 and eleven zeros.
TEST(CapiEncrypter, KeyStreamRunsAcrossBlocksAndRestartsWithEachMessage)
{
    CCapiEncrypter encrypter("phrase");
    // The empty message in the middle shows that a message without bytes also leaves the encrypter
    // ready for the next one.
    for (const size_t size : {2500, 0, 2000}) {
        const SecretBytes plain(size);
        const SecretBytes hidden = encrypter.EncryptPlaintext(plain);
        if (size == 2500) {
            // Zeros encrypt to the bare key stream, so the last eight of the 2500 bytes show the
            // stream at positions 2492 to 2499.
            EXPECT_EQ(ToHex(Clip(hidden, 2492)), "705A1E77DFF5CC0F");
        }
        EXPECT_EQ(encrypter.DecryptCiphertext(hidden), plain);
        EXPECT_EQ(ToHex(encrypter.EncryptPlaintext(TextBytes("attack at dawn"))), "976647BAD70CB23F23D4DB376EF9");
    }
}

TEST(CapiEncrypter, WholeBlocksIntoTheCallersBufferLeaveTheStreamOpen)
{
    CCapiEncrypter encrypter("phrase");
    Bytes head(2000), tail(500);
    EXPECT_EQ(encrypter.EncryptPlaintext(head, head), 2000u);
    EXPECT_EQ(encrypter.EncryptPlaintext(tail, tail), 500u);
    // The 500 bytes carry on after the first 2000, so offset 492 here is position 2000 + 492 =
    // 2492 of the stream, the same eight bytes as in the test above.
    EXPECT_EQ(ToHex(Clip(tail, 492)), "705A1E77DFF5CC0F");
    EXPECT_EQ(encrypter.DecryptCiphertext(head, head), 2000u);
    EXPECT_TRUE(IsAllZero(head));
    // 2000 bytes do not fit into a buffer of 500.
    EXPECT_EQ(CodeThrownBy([&] { encrypter.EncryptPlaintext(head, tail); }), 1006u);
}

TEST(CapiEncrypter, WorksOnFilesAndNamesTheOneThatFailed)
{
    sim::Machine machine;
    CCapiEncrypter encrypter("phrase");
    ASSERT_TRUE(WriteWholeFile(CreateNewFile("C:\\plain"), TextBytes("attack at dawn")));
    encrypter.EncryptFileToFile("C:\\hidden", "C:\\plain");
    EXPECT_EQ(TextOf(encrypter.DecryptFileToBuffer("C:\\hidden")), "attack at dawn");
    encrypter.DecryptFileToFile("C:\\again", "C:\\hidden");
    EXPECT_EQ(ToHex(encrypter.EncryptFileToBuffer("C:\\again")), "976647BAD70CB23F23D4DB376EF9");

    // The code tells which side failed, not which direction was asked for: 1010 for the plain file
    // and 1005 for the encrypted one, whether it is read or written. The target path comes first
    // in the calls with two paths.
    EXPECT_EQ(CodeThrownBy([&] { encrypter.EncryptFileToBuffer("C:\\missing"); }), 1010u);
    EXPECT_EQ(CodeThrownBy([&] { encrypter.DecryptFileToBuffer("C:\\missing"); }), 1005u);
    EXPECT_EQ(CodeThrownBy([&] { encrypter.EncryptFileToFile("C:\\missing\\file", "C:\\plain"); }), 1005u);
    EXPECT_EQ(CodeThrownBy([&] { encrypter.DecryptFileToFile("C:\\missing\\file", "C:\\hidden"); }), 1010u);
    EXPECT_EQ(machine.traces.Find("Exception caught").size(), 4u);
    EXPECT_TRUE(machine.traces.Has("CCapiEncrypter::DecryptFileToFile: Exception caught in catch all block."));
}

TEST(CapiEncrypter, EachFailingStepThrowsItsCode)
{
    const std::pair<const char*, uint32_t> steps[] = {
        {"CryptAcquireContextA", 1001}, {"CryptCreateHash", 1002}, {"CryptHashData", 1003},  {"CryptDeriveKey", 1004},
        {"CryptDecrypt", 1008},         {"CryptEncrypt", 1012},    {"CryptGenRandom", 1015},
    };
    for (const auto& [function, code] : steps) {
        // The hook lasts for one round, so exactly one function fails while the others work. It is
        // in place before the encrypter is constructed, as construction can be the step that
        // fails.
        const sim::ImportHook failing(GetModuleHandleA(nullptr), function, sim::AsFunction([] { return FALSE; }));
        const auto everything = [] {
            Bytes data(8);
            CCapiEncrypter encrypter("phrase");
            CCapiEncrypter::GenRandomData(data);
            encrypter.DecryptCiphertext(encrypter.EncryptPlaintext(data));
        };
        EXPECT_EQ(CodeThrownBy(everything), code) << function;
    }
}

} // namespace
} // namespace tavrix
