#include "security/ciphers/capi_encrypter.h"

#include "base/text.h"
#include "base/trace.h"
#include "security/ciphers/whole_file.h"

namespace tavrix {
namespace {

constexpr size_t kBlockSize = 1000;
constexpr DWORD kKeyOf40Bits = 40 << 16;

struct Encrypting {
    using CipherFailure = CNotEncryptException;
    using SourceNotOpened = CNotOpenPlaintextFileException;
    using ReadFailure = CReadPlaintextFileException;
    using DestinationNotOpened = CNotOpenCiphertextFileException;
    using WriteFailure = CWriteCiphertextFileException;

    static bool Run(HCRYPTKEY key, bool final, BYTE* block, DWORD size)
    {
        return CryptEncrypt(key, 0, final, 0, block, &size, size);
    }
};

struct Decrypting {
    using CipherFailure = CNotDecryptException;
    using SourceNotOpened = CNotOpenCiphertextFileException;
    using ReadFailure = CReadCiphertextFileException;
    using DestinationNotOpened = CNotOpenPlaintextFileException;
    using WriteFailure = CWritePlaintextFileException;

    // CryptDecrypt may refuse an empty block, whose only task is to restart the key stream.
    static bool Run(HCRYPTKEY key, bool final, BYTE* block, DWORD size)
    {
        return size == 0 ? Encrypting::Run(key, final, block, 0) : CryptDecrypt(key, 0, final, 0, block, &size);
    }
};

// The edge of every operation: a failure is traced once and thrown on.
auto Traced(const char* operation, auto body)
{
    try {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            throw CNoMoreMemoryException();
        }
    } catch (...) {
        TRACE_SEVERE("CCapiEncrypter::%s: Exception caught in catch all block.", operation);
        throw;
    }
}

template <typename Direction>
size_t RunBlocks(HCRYPTKEY key, ByteSpan input, MutableByteSpan output, bool alwaysFinal)
{
    if (input.size() > kMaxEncrypterInput)
        throw CNoMem4PlaintextException();
    if (output.size() < input.size())
        throw CNoMoreMemoryException();

    Wiped<std::array<BYTE, kBlockSize>> block;
    size_t done = 0;
    for (bool final = false; !final && (alwaysFinal || done < input.size());) {
        const size_t size = CopyBytes(*block, input.subspan(done));
        final = size < kBlockSize;
        if (!Direction::Run(key, final, block->data(), static_cast<DWORD>(size)))
            throw typename Direction::CipherFailure();
        done += CopyBytes(output.subspan(done, size), *block);
    }
    return done;
}

template <typename Direction>
SecretBytes ToNewBuffer(HCRYPTKEY key, ByteSpan input)
{
    SecretBytes output(input.size());
    RunBlocks<Direction>(key, input, output, true);
    return output;
}

template <typename Direction>
SecretBytes FileToBuffer(HCRYPTKEY key, const std::string& source)
{
    const UniqueHandle file = OpenExistingFile(source);
    if (!file)
        throw typename Direction::SourceNotOpened();
    const auto size = WholeFileSize(file);
    if (!size)
        throw CNotOpenCiphertextFileException();
    const auto input = ReadWholeFile(file, *size);
    if (!input)
        throw typename Direction::ReadFailure();
    return ToNewBuffer<Direction>(key, *input);
}

template <typename Direction>
void FileToFile(HCRYPTKEY key, const std::string& destination, const std::string& source)
{
    const SecretBytes output = FileToBuffer<Direction>(key, source);
    const UniqueHandle file = CreateNewFile(destination);
    if (!file)
        throw typename Direction::DestinationNotOpened();
    if (!WriteWholeFile(file, output))
        throw typename Direction::WriteFailure();
}

} // namespace

CCapiEncrypter::CCapiEncrypter(std::string_view passPhrase)
{
    Traced("CCapiEncrypter", [&] {
        m_Provider = AcquireProvider();
        Owner<HCRYPTHASH, &CryptDestroyHash> hash;
        if (!CryptCreateHash(m_Provider.Get(), CALG_SHA1, 0, 0, hash.Put()))
            throw CNotCreateHashObjectException();
        if (!CryptHashData(hash.Get(), TextBytes(passPhrase).data(), static_cast<DWORD>(passPhrase.size()), 0))
            throw CNotHashRandomKeyException();
        if (!CryptDeriveKey(m_Provider.Get(), CALG_RC4, hash.Get(), kKeyOf40Bits, m_Key.Put()))
            throw CNotDeriveKeyException();
    });
}

size_t CCapiEncrypter::EncryptPlaintext(ByteSpan input, MutableByteSpan output)
{
    return Traced(__func__, [&] { return RunBlocks<Encrypting>(m_Key.Get(), input, output, false); });
}

size_t CCapiEncrypter::DecryptCiphertext(ByteSpan input, MutableByteSpan output)
{
    return Traced(__func__, [&] { return RunBlocks<Decrypting>(m_Key.Get(), input, output, false); });
}

SecretBytes CCapiEncrypter::EncryptPlaintext(ByteSpan input)
{
    return Traced(__func__, [&] { return ToNewBuffer<Encrypting>(m_Key.Get(), input); });
}

SecretBytes CCapiEncrypter::DecryptCiphertext(ByteSpan input)
{
    return Traced(__func__, [&] { return ToNewBuffer<Decrypting>(m_Key.Get(), input); });
}

SecretBytes CCapiEncrypter::EncryptFileToBuffer(const std::string& source)
{
    return Traced(__func__, [&] { return FileToBuffer<Encrypting>(m_Key.Get(), source); });
}

SecretBytes CCapiEncrypter::DecryptFileToBuffer(const std::string& source)
{
    return Traced(__func__, [&] { return FileToBuffer<Decrypting>(m_Key.Get(), source); });
}

void CCapiEncrypter::EncryptFileToFile(const std::string& destination, const std::string& source)
{
    Traced(__func__, [&] { FileToFile<Encrypting>(m_Key.Get(), destination, source); });
}

void CCapiEncrypter::DecryptFileToFile(const std::string& destination, const std::string& source)
{
    Traced(__func__, [&] { FileToFile<Decrypting>(m_Key.Get(), destination, source); });
}

void CCapiEncrypter::GenRandomData(MutableByteSpan buffer)
{
    const Provider provider = AcquireProvider();
    Wipe(buffer);
    if (!CryptGenRandom(provider.Get(), static_cast<DWORD>(buffer.size()), buffer.data()))
        throw CNotGenRandomDataException();
}

CCapiEncrypter::Provider CCapiEncrypter::AcquireProvider()
{
    Provider provider;
    if (!CryptAcquireContextA(provider.Put(), nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        throw CNotAcquireCryptoProviderException();
    return provider;
}

} // namespace tavrix
