#pragma once

#include "base/win32.h"

#include <string>
#include <string_view>

#include <wincrypt.h>

#include "base/handles.h"
#include "base/wipe.h"

namespace tavrix {

struct CCapiEncrypterException {
    uint32_t code;
};

template <uint32_t Code>
struct CapiException : CCapiEncrypterException {
    CapiException() : CCapiEncrypterException{Code} {}
};

using CNotAcquireCryptoProviderException = CapiException<1001>;
using CNotCreateHashObjectException = CapiException<1002>;
using CNotHashRandomKeyException = CapiException<1003>;
using CNotDeriveKeyException = CapiException<1004>;
using CNotOpenCiphertextFileException = CapiException<1005>;
using CNoMoreMemoryException = CapiException<1006>;
using CNoMem4PlaintextException = CapiException<1007>;
using CNotDecryptException = CapiException<1008>;
using CReadCiphertextFileException = CapiException<1009>;
using CNotOpenPlaintextFileException = CapiException<1010>;
using CWritePlaintextFileException = CapiException<1011>;
using CNotEncryptException = CapiException<1012>;
using CReadPlaintextFileException = CapiException<1013>;
using CWriteCiphertextFileException = CapiException<1014>;
using CNotGenRandomDataException = CapiException<1015>;

// RC4 from Windows' CryptoAPI under a 40-bit key made from a pass phrase. Every failure is thrown as one of the
// exceptions above.
class CCapiEncrypter {
public:
    explicit CCapiEncrypter(std::string_view passPhrase);

    // Into the caller's buffer, which may be the input itself; returns the length. After an input of whole 1000-byte
    // blocks the key stream runs on into the next call. After any other, and after every form below, it starts anew.
    size_t EncryptPlaintext(ByteSpan input, MutableByteSpan output);
    size_t DecryptCiphertext(ByteSpan input, MutableByteSpan output);

    SecretBytes EncryptPlaintext(ByteSpan input);
    SecretBytes DecryptCiphertext(ByteSpan input);
    SecretBytes EncryptFileToBuffer(const std::string& source);
    SecretBytes DecryptFileToBuffer(const std::string& source);
    void EncryptFileToFile(const std::string& destination, const std::string& source);
    void DecryptFileToFile(const std::string& destination, const std::string& source);

    static void GenRandomData(MutableByteSpan buffer);

private:
    static void ReleaseProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
    using Provider = Owner<HCRYPTPROV, &ReleaseProvider>;
    static Provider AcquireProvider();

    Provider m_Provider;
    Owner<HCRYPTKEY, &CryptDestroyKey> m_Key;
};

} // namespace tavrix
