#include "base/library.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tavrix {

HMODULE ThisModule()
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string ThisModuleFolder()
{
    const std::string path = ModulePath(ThisModule());
    return path.substr(0, path.rfind('\\') + 1);
}

std::string SystemFolder()
{
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return length != 0 && length < MAX_PATH ? std::string(path, length) + '\\' : std::string();
}

std::wstring WideSystemFolder()
{
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return length != 0 && length < MAX_PATH ? std::wstring(path, length) + L'\\' : std::wstring();
}

} // namespace tavrix
