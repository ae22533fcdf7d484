#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the product keeps its settings and its libraries.

namespace tavrix {

// Keys under HKEY_LOCAL_MACHINE.
inline constexpr char kProductKey[] = "SOFTWARE\\Tavrix\\Wireless";
inline constexpr char kPanKey[] = "SOFTWARE\\Tavrix\\Wireless\\PAN";
inline constexpr char kNetworkClassKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr char kNetworkConnectionsKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr char kTcpipInterfacesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
inline constexpr char kBinDirValue[] = "QuarvoBinDir";

inline std::string TcpipInterfaceKeyPath(std::string_view guidText)
{
    return std::string(kTcpipInterfacesKey) + '\\' + std::string(guidText);
}

// The product's binary folder as the installer wrote it; file names are appended to it directly.
std::optional<std::string> ProductBinDir();
// The folder of the libraries that the product family shares.
std::optional<std::string> CommonLibraryDir();

enum DependentDlls : uint32_t {
    kCryptoDll = 1,
    kRegistryDll = 2,
    kTraceDll = 4, // Brings the registry helper with it.
    kResourceDll = 8,
};

// Loads libraries from the common folder, so that binding them by file name later finds these copies.
void PreloadDependentDlls(uint32_t flags);
void UnloadDependentDlls(uint32_t flags);

// Without a binary folder this only takes the current folder out of the library search path.
void SetDllDirectoryToBinDir();
void SetDllDirectoryToCommon();

} // namespace tavrix
