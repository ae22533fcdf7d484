#include "base/win32.h"

extern "C" {

DWORD WINAPI Dot11ExtIhvGetVersionInfo(void*)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD WINAPI Dot11ExtIhvInitService(DWORD, void*, void*, void*)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD WINAPI Dot11ExtIhvInitVirtualStation(void*, void*)
{
    return ERROR_NOT_SUPPORTED;
}

} // extern "C"
