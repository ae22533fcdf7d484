#pragma once

#include "sim/import_hook.h"

namespace sim {

// Replaces a function for the code that is linked into the test program, for as long as the result lives.
template <class Lambda>
[[nodiscard]] ImportHook HookOwnImport(std::string_view function, Lambda lambda)
{
    return ImportHook(GetModuleHandleA(nullptr), function, AsFunction(std::move(lambda)));
}

} // namespace sim
