#pragma once

// How a stand-in library reaches the machine of the program that loaded it. The state and the behaviour live in a
// class of the simulated machine, built with Machine::Part<T>(); the library calls that class's virtual functions,
// which takes no linking and runs them on the program's own runtime.

#include "base/win32.h"
#include "sim/parts.h"

#define SIM_EXPORT extern "C" __declspec(dllexport)

namespace sim {

// Null when the program has no machine, or the machine no such part.
template <class T>
T* Reach()
{
    const auto find = reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(nullptr), "SimFindPart"));
    return find ? static_cast<T*>(reinterpret_cast<void* (*)(const char*)>(find)(PartName<T>())) : nullptr;
}

} // namespace sim
