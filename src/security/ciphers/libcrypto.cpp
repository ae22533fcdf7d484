#include "security/ciphers/libcrypto.h"

#include <atomic>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace tavrix::libcrypto {
namespace {

// Looked up on first use, so that nothing of the library runs under the loader's lock while the module loads.
template <typename T, auto Fetch, auto Free>
class Algorithm {
public:
    explicit Algorithm(const char* name) : m_Name(name) {}
    ~Algorithm() { Free(m_Fetched); }

    const T* Get()
    {
        if (!m_Fetched) {
            T* none = nullptr;
            if (T* fetched = Fetch(nullptr, m_Name, nullptr); !m_Fetched.compare_exchange_strong(none, fetched))
                Free(fetched);
            // The look-up leaves state on this thread, which is the service's and outlives the module.
            OPENSSL_thread_stop();
        }
        return m_Fetched;
    }

private:
    const char* m_Name;
    std::atomic<T*> m_Fetched = nullptr;
};

using Digest = Algorithm<EVP_MD, EVP_MD_fetch, EVP_MD_free>;
using Cipher = Algorithm<EVP_CIPHER, EVP_CIPHER_fetch, EVP_CIPHER_free>;

struct Library {
    // The library is built without an exit handler, which would outlive the module. First, so that it runs last.
    struct Cleanup {
        ~Cleanup() { OPENSSL_cleanup(); }
    } cleanup;
    Digest sha1{"SHA1"};
    Digest sha256{"SHA256"};
    Cipher aes128{"AES-128-CBC"};
    Cipher aes192{"AES-192-CBC"};
};

// Outlives the other load-time objects, whose destructors may still open a profile.
[[gnu::init_priority(102)]] Library g_Library;

} // namespace

const EVP_MD* Sha1()
{
    return g_Library.sha1.Get();
}

const EVP_MD* Sha256()
{
    return g_Library.sha256.Get();
}

const EVP_CIPHER* Aes128Cbc()
{
    return g_Library.aes128.Get();
}

const EVP_CIPHER* Aes192Cbc()
{
    return g_Library.aes192.Get();
}

} // namespace tavrix::libcrypto
