// Linked into every stand-in. The runtime's thread layer would register a vectored exception handler, only to name
// threads, and a debug string on one thread would then run it while another thread unloads the library.
namespace {

void* Ignore()
{
    return nullptr;
}

} // namespace

// These take the place of the two imports.
extern "C" {
void* (*__imp_AddVectoredExceptionHandler)() = Ignore;
void* (*__imp_RemoveVectoredExceptionHandler)() = Ignore;
}
