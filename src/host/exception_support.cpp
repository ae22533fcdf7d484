// The C++ runtime is linked into the module and expects to live as long as the process. Left alone it loses its reserve
// for exceptions at every unload, and two handles and some memory for each thread that has handled one.

#include "host/exception_support.h"

#include "base/win32.h"

#include <cxxabi.h>

#include <cstdlib>

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace tavrix {
namespace {

// The exceptions that one thread is handling, in the layout that the C++ ABI gives them.
struct ThreadExceptions {
    void* caught;
    unsigned uncaughtCount;
};

// The system frees a thread's record when the thread ends, and those of all other threads when the slot is given back.
class ExceptionSupport {
public:
    ~ExceptionSupport()
    {
        if (HasSlot())
            FlsFree(m_Slot);
        __gnu_cxx::__freeres();
    }

    bool HasSlot() const { return m_Slot != FLS_OUT_OF_INDEXES; }

    void* OfThisThread() const
    {
        const DWORD lastError = GetLastError();
        void* record = FlsGetValue(m_Slot);
        if (!record) {
            record = std::calloc(1, sizeof(ThreadExceptions));
            if (!record || !FlsSetValue(m_Slot, record))
                std::abort();
        }
        SetLastError(lastError);
        return record;
    }

private:
    const DWORD m_Slot = FlsAlloc(std::free);
};

// Built ahead of every load-time object that can throw, and destroyed after them.
[[gnu::init_priority(101)]] ExceptionSupport g_Support;

} // namespace

bool CanThrowExceptions()
{
    return g_Support.HasSlot();
}

} // namespace tavrix

extern "C" __cxxabiv1::__cxa_eh_globals* __cxa_get_globals() noexcept
{
    return static_cast<__cxxabiv1::__cxa_eh_globals*>(tavrix::g_Support.OfThisThread());
}

extern "C" __cxxabiv1::__cxa_eh_globals* __cxa_get_globals_fast() noexcept
{
    return __cxxabiv1::__cxa_get_globals();
}
