#pragma once

#include "base/win32.h"

#include <atomic>
#include <memory>
#include <string>

#include "base/handles.h"

namespace tavrix {

// The export of that name as a pointer to the function type F; null when the module or the export is missing.
template <typename F>
F* FindExport(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// A library loaded for as long as its owner lives.
class Library {
public:
    Library() = default;
    explicit Library(const std::string& name) : m_Module(LoadLibraryA(name.c_str())) {}

    explicit operator bool() const { return static_cast<bool>(m_Module); }
    HMODULE Get() const { return m_Module.Get(); }

    template <typename F>
    F* Find(const char* name) const
    {
        return FindExport<F>(Get(), name);
    }

    template <typename F>
    void Bind(F*& function, const char* name) const
    {
        function = Find<F>(name);
    }

private:
    UniqueModule m_Module;
};

// A library that is bound on its first use, once. Exports is a table of function pointers with a constructor that takes
// the Library; they are all null when the library is absent. Safe from any thread.
template <typename Exports>
class LateBound {
public:
    explicit constexpr LateBound(const char* name) : m_Name(name) {}
    LateBound(const LateBound&) = delete;
    LateBound& operator=(const LateBound&) = delete;
    ~LateBound() { std::unique_ptr<Binding> released(m_Binding.exchange(nullptr)); }

    const Exports* operator->()
    {
        Binding* binding = m_Binding.load();
        if (!binding) {
            // No lock is held while loading: a caller may itself be under the loader lock.
            auto fresh = std::make_unique<Binding>(m_Name);
            if (m_Binding.compare_exchange_strong(binding, fresh.get()))
                binding = fresh.release();
        }
        return &binding->exports;
    }

private:
    struct Binding {
        explicit Binding(const char* name) : library(name), exports(library) {}
        Library library;
        Exports exports;
    };

    const char* m_Name;
    std::atomic<Binding*> m_Binding = nullptr;
};

// The module that this code is linked into.
HMODULE ThisModule();
std::string ModulePath(HMODULE module);
// Folders end in a backslash, and are empty when they cannot be found.
std::string ThisModuleFolder();
std::string SystemFolder();
std::wstring WideSystemFolder();

} // namespace tavrix
