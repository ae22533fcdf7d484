#include "sim/import_hook.h"

namespace sim {
namespace {

template <class T>
T* At(HMODULE module, ULONGLONG offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

void** FindImport(HMODULE module, std::string_view function)
{
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); imports && library->Name; ++library) {
        void** entry = At<void*>(module, library->FirstThunk);
        for (auto* name = At<ULONGLONG>(module, library->OriginalFirstThunk); *name; ++name, ++entry) {
            if (!IMAGE_SNAP_BY_ORDINAL(*name) && function == At<char>(module, *name + sizeof(WORD)))
                return entry;
        }
    }
    return nullptr;
}

void* Exchange(void** entry, void* value)
{
    DWORD protection = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    void* const previous = InterlockedExchangePointer(entry, value);
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    return previous;
}

bool IsInLoadedModule(const void* address)
{
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<const char*>(address), &module);
}

} // namespace

ImportHook::ImportHook(HMODULE module, std::string_view function, void* replacement)
    : m_Entry(FindImport(module, function)), m_Replacement(replacement)
{
    if (m_Entry)
        m_Original = Exchange(m_Entry, replacement);
}

ImportHook::~ImportHook()
{
    if (m_Entry && IsInLoadedModule(m_Entry) && *m_Entry == m_Replacement)
        Exchange(m_Entry, m_Original);
}

} // namespace sim
