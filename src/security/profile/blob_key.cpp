#include "security/profile/blob_key.h"

#include "base/registry.h"
#include "base/trace.h"
#include "platform/product.h"

namespace tavrix {

Wiped<BlobKey> ReadBlobKey()
{
    Wiped<BlobKey> key(kDefaultBlobKey);
    auto stored = RegistryKey::Open(kProductKey).ReadBytes("ProfileBlobKey");
    if (stored && stored->size() == key->size())
        CopyBytes(*key, *stored);
    else if (!stored.IsAbsent())
        TRACE_FAILURE("ProfileBlobKey is not a readable value of 16 bytes; using the default key");
    if (stored)
        Wipe(*stored);
    return key;
}

} // namespace tavrix
