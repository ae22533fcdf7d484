/*
 * Loads the DLL and redirects its imports before its initialisers run. m_Replacements is the
 * lasting record by function name, while m_Hooks belongs to the module loaded now and is rebuilt
 * by Attach on each load. GetProcAddress and LoadLibraryA are themselves replaced, so look-ups by
 * name go through the same record.
 */
#include "sim/module.h"

#include "sim/wait.h"

#include <algorithm>

namespace sim {
namespace {

constexpr ULONG kReasonLoaded = 1;
constexpr DWORD kUnloadGraceMs = 2000;

// The layout the loader passes to the callback. The names are not read here, but they keep Base at
// its offset.
struct LoadNotification {
    ULONG Flags;
    const void* FullName;
    const void* BaseName;
    HMODULE Base;
};

template <class Function>
Function* LoaderFunction(const char* name)
{
    return reinterpret_cast<Function*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

std::string FileName(const std::string& path)
{
    // Without a separator, npos + 1 is 0 and the whole path is returned.
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, std::string_view(path).rfind('\\') + 1);
}

Module::Module(std::string path) : m_Path(std::move(path))
{
    Hook("GetProcAddress", [this](HMODULE library, const char* function) { return LookUp(library, function); });
    Hook("LoadLibraryA", [this](const char* library) { return LoadUnlessHidden(library); });
}

Module::~Module()
{
    Unload();
}

bool Module::Load()
{
    if (m_Module)
        return true;

    // Wine's loader announces a module after it has bound its imports and before it runs its initialisers.
    void* const onLoad = AsFunction([this](ULONG reason, const LoadNotification* loaded, void*) {
        // The callback also runs for other libraries loaded meanwhile, such as the DLL's own
        // dependencies, so the base address is compared.
        if (reason == kReasonLoaded && loaded->Base == GetModuleHandleA(FileName(m_Path).c_str()))
            Attach(loaded->Base);
    });
    void* cookie = nullptr;
    LoaderFunction<LONG(ULONG, void*, void*, void**)>("LdrRegisterDllNotification")(0, onLoad, nullptr, &cookie);
    const HMODULE module = LoadLibraryA(m_Path.c_str());
    LoaderFunction<LONG(void*)>("LdrUnregisterDllNotification")(cookie);

    // Changes nothing when the callback has already attached this module. If the load failed after
    // the announcement, module is null and this drops the hooks again.
    Attach(module);
    return module != nullptr;
}

bool Module::Unload()
{
    if (!m_Module)
        return true;
    FreeLibrary(m_Module);
    // FreeLibrary only gives up one reference, and another may keep the DLL in memory for a while.
    // Module forgets it either way, so the next Load starts afresh.
    const bool gone = WaitUntil([this] { return !GetModuleHandleA(FileName(m_Path).c_str()); }, kUnloadGraceMs);
    Attach(nullptr);
    return gone;
}

void Module::Attach(HMODULE module)
{
    // The loader's callback gets here on the thread that is inside LoadLibraryA, so Load must not
    // hold this non-recursive lock around that call.
    const std::lock_guard lock(m_Lock);
    if (module == m_Module)
        return;
    m_Module = module;
    m_Hooks.clear();
    for (const auto& [function, replacement] : m_Replacements) {
        if (module && replacement)
            m_Hooks.try_emplace(function, module, function, replacement);
    }
}

void Module::Replace(const std::string& function, void* replacement)
{
    const std::lock_guard lock(m_Lock);
    m_Replacements[function] = replacement;
    // try_emplace leaves an existing entry alone, so the old hook has to go first.
    m_Hooks.erase(function);
    if (m_Module && replacement)
        m_Hooks.try_emplace(function, m_Module, function, replacement);
}

void Module::HideLibrary(const std::string& fileName)
{
    const std::lock_guard lock(m_Lock);
    m_HiddenLibraries.push_back(fileName);
}

FARPROC Module::LookUp(HMODULE library, const char* function)
{
    // A function can also be asked for by ordinal; the pointer is then a small number and must not
    // be read as a name.
    if (!IS_INTRESOURCE(function)) {
        const std::lock_guard lock(m_Lock);
        if (const auto found = m_Replacements.find(function); found != m_Replacements.end()) {
            // A null replacement marks a hidden function, which fails here as a missing export
            // would. The library plays no part in the match.
            SetLastError(found->second ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
            return reinterpret_cast<FARPROC>(found->second);
        }
    }
    return GetProcAddress(library, function);
}

HMODULE Module::LoadUnlessHidden(const char* path)
{
    {
        // The lock ends with this block, because the real load below can run code that comes back
        // to these functions.
        const std::lock_guard lock(m_Lock);
        const auto isAskedFor = [&](const std::string& name) {
            // Folder and case are ignored: "Quillog.dll" also hides "C:\x\QUILLOG.DLL".
            return !_stricmp(name.c_str(), FileName(path).c_str());
        };
        if (std::ranges::any_of(m_HiddenLibraries, isAskedFor)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    return LoadLibraryA(path);
}

} // namespace sim
