// The maker's registry helper library, on the real registry.

#include "sim/standin.h"

SIM_EXPORT LONG WINAPI RegApiOpenKey(HKEY root, const char* path, REGSAM access, HKEY* key)
{
    return RegOpenKeyExA(root, path, 0, access, key);
}

// Like the registry itself, it adds no terminator to a text that fills the buffer.
SIM_EXPORT LONG WINAPI RegApiQueryText(HKEY key, const char* name, char* buffer, DWORD* size)
{
    return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), size);
}

SIM_EXPORT LONG WINAPI RegApiQueryNumber(HKEY key, const char* name, DWORD* number)
{
    DWORD size = sizeof *number;
    return RegGetValueA(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, number, &size);
}

SIM_EXPORT LONG WINAPI RegApiSetNumber(HKEY key, const char* name, DWORD number)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

SIM_EXPORT LONG WINAPI RegApiCloseKey(HKEY key)
{
    return RegCloseKey(key);
}
