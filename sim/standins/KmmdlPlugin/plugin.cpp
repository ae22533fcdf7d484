// Every scriptable plug-in is a copy of this library, which learns its role from its file name. It knows nothing of the
// authors' header: its table is a plain array of functions.

#include "sim/plugin_link.h"
#include "sim/standin.h"

#include <array>
#include <utility>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

sim::PluginLink* g_Link = nullptr;

template <unsigned Slot>
long CallSlot(void* object, uintptr_t first, uintptr_t second, uintptr_t third, uintptr_t fourth)
{
    const uintptr_t arguments[] = {first, second, third, fourth};
    return g_Link->CallSlot(object, Slot, arguments);
}

template <unsigned... Slots>
constexpr auto MakeTable(std::integer_sequence<unsigned, Slots...>)
{
    return std::array{&CallSlot<Slots>...};
}

constexpr auto kTable = MakeTable(std::make_integer_sequence<unsigned, sim::PluginLink::kSlotCount>());

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char path[MAX_PATH];
    GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
    auto* const directory = sim::Reach<sim::PluginDirectory>();
    g_Link = directory ? directory->Attach(path) : nullptr;
    return g_Link != nullptr;
}

long KmmdlGetPluginInfo(uint32_t* version, uint32_t* id, char* name, uint32_t nameSize)
{
    return g_Link->GetInfo(version, id, name, nameSize);
}

long KmmdlInitialize(void* host)
{
    return g_Link->Initialize(host);
}

long KmmdlInitializeContext(void* context, void** object)
{
    return g_Link->InitializeContext(context, kTable.data(), object);
}

long KmmdlReleaseContext(void* context, void* object)
{
    return g_Link->ReleaseContext(context, object);
}

long KmmdlRelease()
{
    return g_Link->Release();
}

} // extern "C"
