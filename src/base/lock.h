#pragma once

#include "base/win32.h"

#include <utility>

namespace tavrix {

// A lock that the thread holding it may take again.
class CQ17CriticalSection {
public:
    CQ17CriticalSection() { InitializeCriticalSection(&m_Section); }
    CQ17CriticalSection(const CQ17CriticalSection&) = delete;
    CQ17CriticalSection& operator=(const CQ17CriticalSection&) = delete;
    ~CQ17CriticalSection() { DeleteCriticalSection(&m_Section); }

    void Enter() { EnterCriticalSection(&m_Section); }
    bool TryEnter() { return TryEnterCriticalSection(&m_Section) != FALSE; }
    void Leave() { LeaveCriticalSection(&m_Section); }

private:
    CRITICAL_SECTION m_Section;
};

// Holds a critical section for a scope.
class [[nodiscard]] CAutoLock {
public:
    explicit CAutoLock(CQ17CriticalSection& section) : m_Section(section) { m_Section.Enter(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
    ~CAutoLock() { m_Section.Leave(); }

private:
    CQ17CriticalSection& m_Section;
};

// A value that any thread may read or replace as a whole.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_Value(std::move(value)) {}

    T Get() const
    {
        CAutoLock lock(m_Lock);
        return m_Value;
    }

    void operator=(T value)
    {
        CAutoLock lock(m_Lock);
        m_Value = std::move(value);
    }

private:
    mutable CQ17CriticalSection m_Lock;
    T m_Value{};
};

} // namespace tavrix
