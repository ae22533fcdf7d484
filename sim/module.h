#pragma once

#include "sim/import_hook.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The folder of the running program, with its final backslash.
std::string ProgramFolder();

// The DLL under test, and the pieces of Windows that are replaced for it alone. Replacements are in place before the
// DLL's first instruction and hold for every later load.
class Module {
public:
    explicit Module(std::string path);
    ~Module();

    bool Load();
    // False when the DLL stays in memory all the same.
    bool Unload();
    HMODULE Get() const { return m_Module; }

    template <class Function>
    Function* Export(const char* name) const
    {
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(m_Module, name)));
    }

    // Replaces a function that the DLL imports, or looks up by name from now on. The lambda has its signature.
    template <class Lambda>
    void Hook(const std::string& function, Lambda lambda)
    {
        Replace(function, AsFunction(std::move(lambda)));
    }

    void Replace(const std::string& function, void* replacement);

    // From now on the DLL's look-up of this function, or its load of this library, fails.
    void HideFunction(const std::string& function) { Replace(function, nullptr); }
    void HideLibrary(const std::string& fileName);

private:
    void Attach(HMODULE module);
    FARPROC LookUp(HMODULE library, const char* function);
    HMODULE LoadUnlessHidden(const char* path);

    const std::string m_Path;
    HMODULE m_Module = nullptr;
    std::mutex m_Lock;
    std::map<std::string, void*> m_Replacements;
    std::map<std::string, ImportHook> m_Hooks;
    std::vector<std::string> m_HiddenLibraries;
};

} // namespace sim
