#pragma once

#include "sim/log.h"
#include "sim/module.h"

#include <atomic>
#include <climits>

namespace sim {

// Knows the threads that the DLL started, and holds no handle to them.
class ThreadWatch {
public:
    explicit ThreadWatch(Module& module);

    size_t Running() const;
    // The DLL can start so many more threads; further attempts fail.
    void AllowOnly(int count) { m_Allowance = count; }
    void AllowAll() { AllowOnly(INT_MAX); }

private:
    // An id alone may be given to another thread later.
    struct Identity {
        DWORD id;
        uint64_t createdAt;
    };

    bool MayStart();
    HANDLE Note(HANDLE thread);

    Log<Identity> m_Started;
    std::atomic<int> m_Allowance = INT_MAX;
};

} // namespace sim
