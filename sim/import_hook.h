#pragma once

#include "base/win32.h"

#include <functional>
#include <string_view>

namespace sim {

// Redirects one entry of a loaded module's import table for as long as it lives. Other modules are untouched, so the
// replacement can call the real function by its name. Does nothing if the module does not import the function.
class ImportHook {
public:
    ImportHook(HMODULE module, std::string_view function, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

private:
    void** m_Entry;
    void* m_Replacement;
    void* m_Original = nullptr;
};

template <class Lambda, class Function>
struct Thunk;

template <class Lambda, class Result, class... Arguments>
struct Thunk<Lambda, std::function<Result(Arguments...)>> {
    static Result WINAPI Call(Arguments... arguments) { return target(arguments...); }
    static inline std::function<Result(Arguments...)> target;
};

// A plain function that runs the lambda. Each lambda expression has one, which runs the copy it was given last.
template <class Lambda>
void* AsFunction(Lambda lambda)
{
    using Entry = Thunk<Lambda, decltype(std::function(lambda))>;
    Entry::target = std::move(lambda);
    return reinterpret_cast<void*>(&Entry::Call);
}

} // namespace sim
