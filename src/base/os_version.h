#pragma once

#include "base/win32.h"

#include <cstdint>

namespace tavrix {

enum class OsClass : uint32_t {
    Windows95 = 0x1,
    Windows98 = 0x2,
    WindowsMe = 0x4,
    Windows98SecondEdition = 0x8,
    XpOrServer2003 = 0x20,
    Nt50 = 0x40,
    Nt4OrEarlier = 0x80,
    Windows2000 = 0x100,
    AnyNt = 0x200,
    Any9x = 0x400,
    Server2003 = 0x800,
    Nt6 = 0x1000,
    Vista64Bit = 0x2000,
    VistaOrLater = 0x4000,
    VistaOrLater64Bit = 0x8000,
    Windows7 = 0x10000,
    Windows7OrLater = 0x40000,
};

OSVERSIONINFOA GetOsVersion();
bool IsNative64Bit();
bool IsOsVersion(const OSVERSIONINFOA& version, OsClass osClass);

inline bool IsOsVersion(OsClass osClass)
{
    return IsOsVersion(GetOsVersion(), osClass);
}

inline bool IsWindows7OrLater()
{
    return IsOsVersion(OsClass::Windows7OrLater);
}

} // namespace tavrix
