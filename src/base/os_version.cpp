#include "base/os_version.h"

#include "base/library.h"

namespace tavrix {
namespace {

constexpr DWORD kWindows98Build = 1998;
constexpr DWORD kWindows98SecondEditionBuild = 2222;
constexpr DWORD kFirstWindows7Build = 7000;

} // namespace

OSVERSIONINFOA GetOsVersion()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    return version;
}

bool IsNative64Bit()
{
    const auto native =
        FindExport<decltype(GetNativeSystemInfo)>(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo");
    SYSTEM_INFO system{};
    (native ? native : GetSystemInfo)(&system);
    return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool IsOsVersion(const OSVERSIONINFOA& version, OsClass osClass)
{
    const bool is9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    const bool isNt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const DWORD major = version.dwMajorVersion;
    const DWORD minor = version.dwMinorVersion;
    const DWORD build = version.dwBuildNumber;

    switch (osClass) {
    case OsClass::Windows95:
        return is9x && (major < 4 || (major == 4 && minor == 0));
    case OsClass::Windows98:
        return is9x && major >= 4 && minor == 10 && LOWORD(build) == kWindows98Build;
    case OsClass::WindowsMe:
        return is9x && (major >= 5 || (major == 4 && minor >= 90));
    case OsClass::Windows98SecondEdition:
        return is9x && major >= 4 && minor == 10 && LOWORD(build) == kWindows98SecondEditionBuild;
    case OsClass::XpOrServer2003:
        return isNt && major == 5 && (minor == 1 || minor == 2);
    case OsClass::Nt50:
    case OsClass::Windows2000:
        return isNt && major == 5 && minor == 0;
    case OsClass::Nt4OrEarlier:
        return isNt && major <= 4;
    case OsClass::AnyNt:
        return isNt;
    case OsClass::Any9x:
        return is9x;
    case OsClass::Server2003:
        return isNt && major == 5 && minor == 2;
    case OsClass::Nt6:
        return isNt && major == 6;
    case OsClass::Vista64Bit:
        return isNt && major == 6 && minor == 0 && IsNative64Bit();
    case OsClass::VistaOrLater:
        return isNt && major >= 6;
    case OsClass::VistaOrLater64Bit:
        return isNt && major >= 6 && IsNative64Bit();
    case OsClass::Windows7:
        return major == 6 && minor == 1 && build >= kFirstWindows7Build;
    case OsClass::Windows7OrLater:
        return major > 6 || (major == 6 && minor != 0 && build >= kFirstWindows7Build);
    }
    return false;
}

} // namespace tavrix
