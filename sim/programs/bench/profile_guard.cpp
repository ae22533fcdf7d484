/*
 * Times a write through ProtectedProfile against the bare SHA-1 and AES calls on a record of the
 * same padded size. One lambda opens the profile, changes a counter and closes it; the other has
 * BareCipher decrypt and encrypt its own buffer. MeanOfBatch turns either into a time per round,
 * and the interleaved medians of both give the printed ratio.
 */
#include "adapters/current_profile.h"
#include "sim/programs/bench/bench.h"

#include <openssl/evp.h>

namespace sim {
namespace {

constexpr std::string_view kPassPhrase = "{5B1C0A77-3E52-4D19-9A60-7C04E1F2B833}";
constexpr int kBlockSize = 16;
// Rounds the record up to whole cipher blocks: 100 bytes would give (100 + 15) / 16 * 16 = 112,
// and 96 would stay 96.
constexpr int kPaddedSize = (sizeof(tavrix::ProfileRecord) + kBlockSize - 1) / kBlockSize * kBlockSize;

// Only the library calls: the key from the pass phrase, then the cipher in place. The algorithms are fetched and the
// context is allocated once.
class BareCipher {
public:
    void Run(bool encrypt)
    {
        // SHA-1 writes 20 bytes here, and AES-128 reads the first 16 of them as its key.
        uint8_t key[EVP_MAX_MD_SIZE];
        const uint8_t iv[kBlockSize] = {};
        int written = 0;
        // Padding is off and the size is a multiple of the block, so one update yields the whole
        // record and no final call is needed. With padding on, a decrypting update would hold the
        // last block back and the count would fall short.
        Require(EVP_Digest(kPassPhrase.data(), kPassPhrase.size(), key, nullptr, m_Sha1.get(), nullptr) &&
                    EVP_CipherInit_ex2(m_Context.get(), m_Aes.get(), key, iv, encrypt, nullptr) &&
                    EVP_CIPHER_CTX_set_padding(m_Context.get(), 0) &&
                    EVP_CipherUpdate(m_Context.get(), m_Record, &written, m_Record, kPaddedSize) &&
                    written == kPaddedSize,
                "libcrypto failed");
    }

private:
    template <class T>
    using Owned = std::unique_ptr<T, void (*)(T*)>;

    const Owned<EVP_MD> m_Sha1{EVP_MD_fetch(nullptr, "SHA1", nullptr), EVP_MD_free};
    const Owned<EVP_CIPHER> m_Aes{EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), EVP_CIPHER_free};
    const Owned<EVP_CIPHER_CTX> m_Context{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
    uint8_t m_Record[kPaddedSize] = {};
};

// One round is too short for the clock.
template <class Work>
double MeanOfBatch(Work work)
{
    // A batch that takes 60 us counts as 3 us a round.
    constexpr int kBatch = 20;
    const double time = MicrosecondsOf([&] {
        for (int round = 0; round < kBatch; ++round)
            work();
    });
    return time / kBatch;
}

} // namespace

void MeasureProfileGuard()
{
    constexpr int kSamples = 2000;

    tavrix::ProtectedProfile profile{std::string(kPassPhrase)};
    uint32_t writes = 0;
    const auto guarded = [&] {
        profile.Open(tavrix::ProfileAccess::Write);
        // The field must still hold the count of earlier rounds: 0 in the first, 1 in the second.
        // So a change that did not outlive Close and the next Open ends the run.
        Require(profile.GetCurrentIHVProfile().ConnParam0++ == writes++, "the profile lost a change");
        profile.Close();
    };
    BareCipher cipher;
    const auto bare = [&] {
        // Decrypting and then encrypting under the same key and IV brings the buffer back to its
        // former bytes, so the rounds do equal work.
        cipher.Run(false);
        cipher.Run(true);
    };

    const auto [time, floor] = InterleavedMedians(
        kSamples, [&] { return MeanOfBatch(guarded); }, [&] { return MeanOfBatch(bare); });
    PrintRatio("writing profile guard", time, floor, 1.5);
    PrintNote("Not through the DLL: its release libraries, linked in here. The floor is the bare SHA-1 and AES calls.");
}

} // namespace sim
