#pragma once

#include "base/win32.h"

#include <type_traits>
#include <utility>

namespace tavrix {

// The move-only owner of a handle or pointer that Close gives back. Null and INVALID_HANDLE_VALUE both mean empty.
template <typename T, auto Close>
class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : m_Value(value) {}
    Owner(Owner&& other) noexcept : m_Value(other.Release()) {}
    ~Owner() { Reset(); }

    Owner& operator=(Owner&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }

    explicit operator bool() const { return IsValid(m_Value); }
    T Get() const { return IsValid(m_Value) ? m_Value : T(); }
    T operator->() const { return m_Value; }
    T Release() { return std::exchange(m_Value, T()); }

    void Reset(T value = T())
    {
        if (const T old = std::exchange(m_Value, value); IsValid(old))
            Close(old);
    }

    // Empties the owner and lends its place to a function that returns a handle through a pointer.
    T* Put()
    {
        Reset();
        return &m_Value;
    }

private:
    static bool IsValid(T value)
    {
        if constexpr (std::is_same_v<T, HANDLE>)
            return value != nullptr && value != INVALID_HANDLE_VALUE;
        else
            return value != T();
    }

    T m_Value{};
};

using UniqueHandle = Owner<HANDLE, &CloseHandle>;
using UniqueKey = Owner<HKEY, &RegCloseKey>;
using UniqueView = Owner<void*, &UnmapViewOfFile>;
using UniqueModule = Owner<HMODULE, &FreeLibrary>;
template <typename T>
using LocalMemory = Owner<T*, &LocalFree>;

} // namespace tavrix
