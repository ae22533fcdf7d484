#include "platform/product.h"

#include "base/win32.h"

#include <shlobj.h>

#include "base/registry.h"
#include "base/text.h"

namespace tavrix {
namespace {

struct DependentDll {
    const char* fileName;
    uint32_t flags;
};

constexpr DependentDll kDependentDlls[] = {
    {"Libeay32.dll", kCryptoDll},
    {"QvRegApi.dll", kRegistryDll | kTraceDll},
    {"Quillog.dll", kTraceDll},
    {"CustomUIResource.dll", kResourceDll},
};

} // namespace

std::optional<std::string> ProductBinDir()
{
    return RegistryKey::Open(kProductKey).ReadText(kBinDirValue, MAX_PATH - 1);
}

std::optional<std::string> CommonLibraryDir()
{
    char folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return std::nullopt;
    return std::string(TextOf(folder)) + "\\Tavrix\\WirelessCommon\\";
}

void PreloadDependentDlls(uint32_t flags)
{
    const auto folder = CommonLibraryDir();
    if (!folder)
        return;
    for (const DependentDll& dll : kDependentDlls) {
        if (flags & dll.flags)
            LoadLibraryA((*folder + dll.fileName).c_str());
    }
}

void UnloadDependentDlls(uint32_t flags)
{
    for (const DependentDll& dll : kDependentDlls) {
        if (const HMODULE module = flags & dll.flags ? GetModuleHandleA(dll.fileName) : nullptr)
            FreeLibrary(module);
    }
}

void SetDllDirectoryToBinDir()
{
    SetDllDirectoryA(ProductBinDir().value_or("").c_str());
}

void SetDllDirectoryToCommon()
{
    if (const auto folder = CommonLibraryDir())
        SetDllDirectoryA(folder->c_str());
}

} // namespace tavrix
