#pragma once

#include <openssl/types.h>

// The algorithms that this module takes from libcrypto. Each is looked up once and kept until the module is unloaded,
// when the library is shut down too. Null when the library cannot supply it.

namespace tavrix::libcrypto {

const EVP_MD* Sha1();
const EVP_MD* Sha256();
const EVP_CIPHER* Aes128Cbc();
const EVP_CIPHER* Aes192Cbc();

} // namespace tavrix::libcrypto
