#include "security/plugins/plugin_library.h"

#include <softpub.h>
#include <wintrust.h>

#include "base/text.h"
#include "base/trace.h"
#include "platform/product.h"
#include "platform/registry_library.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr char kPluginFolder[] = "KmmdlPlugins";
constexpr size_t kDriveLength = 2; // "C:"
// The Windows 7 form of the record, without the signature settings that came later.
constexpr DWORD kTrustDataSize = 80;
static_assert(sizeof(WINTRUST_DATA) >= kTrustDataSize);

bool IsAbsolute(std::string_view path)
{
    if (path.starts_with("\\\\"))
        return !path.starts_with("\\\\?") && !path.starts_with("\\\\.");
    return path.size() > kDriveLength && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Empty for a path that depends on the current folder, and for the root of a drive, where any user may create folders.
std::string AsBaseFolder(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = IsAbsolute(path) ? GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr) : 0;
    std::string folder(full, length < MAX_PATH ? length : 0);
    folder.erase(folder.find_last_not_of('\\') + 1);
    return folder.size() > kDriveLength ? folder : std::string();
}

std::string ConfiguredBinDir()
{
    CRegApi key;
    std::string folder;
    if (key.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRIX\\Wireless", KEY_ALL_ACCESS))
        key.QueryValue(kBinDirValue, folder, MAX_PATH + 1);
    return folder;
}

std::optional<ZDll> LoadVerified(const std::string& path, const char* fileName)
{
    TRACE_INFO("Run- attempting to load [%s]", path.c_str());
    const UniqueHandle verified = KmmdlLoader::VerifyPlugin(path, false);
    if (!verified) {
        TRACE_FAILURE("Run- Unable to verify the digital signature of the plug-in\n");
        TRACE_FAILURE("Caught BOOL err: %i", FALSE);
        return std::nullopt;
    }
    try {
        return ZDll(path);
    } catch (const ZDllException&) {
        TRACE_FAILURE("Run- Error loading: [%s]", fileName);
        return std::nullopt;
    }
}

KmmdlPluginId Identify(const ZDll& library, const char* fileName)
{
    uint32_t version = 0;
    KmmdlPluginId id = KmmdlPluginId::None;
    char name[MAX_PATH] = {};
    library.getPluginInfo(&version, &id, name, sizeof(name));
    Terminate(name);
    TRACE_INFO("Run- Loading: %s v%d.%d - %s ( %08x )", fileName, 0, LOBYTE(version), name, ToNumber(id));
    return id;
}

void Admit(ZDll library, const char* fileName, CKmmdlIf& host, PluginLibraries& libraries)
{
    const KmmdlPluginId id = Identify(library, fileName);
    // A second library of an id is never initialised: it would be unloaded under whatever it had started.
    if (libraries.contains(id))
        return;
    if (library.initialize(&host) == S_OK)
        libraries.emplace(id, std::move(library));
    else
        TRACE_FAILURE("Run- Error initializing plugin\n");
}

} // namespace

ZDll::ZDll(const std::string& path) : m_Library(path)
{
    if (!m_Library)
        throw ZDllException{ZDllException::Code::NotLoaded};
    m_Library.Bind(getPluginInfo, "KmmdlGetPluginInfo");
    m_Library.Bind(initialize, "KmmdlInitialize");
    m_Library.Bind(initializeContext, "KmmdlInitializeContext");
    m_Library.Bind(releaseContext, "KmmdlReleaseContext");
    m_Library.Bind(release, "KmmdlRelease");
    if (!getPluginInfo || !initialize || !initializeContext || !releaseContext || !release)
        throw ZDllException{ZDllException::Code::ExportMissing};
}

void ZDll::Pin() const
{
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(m_Library.Get()), &pinned);
}

bool KmmdlLoader::VerifySignature(HANDLE file, bool checkRevocation)
{
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.hFile = file;

    WINTRUST_DATA data = {};
    data.cbStruct = kTrustDataSize;
    data.dwUIChoice = WTD_UI_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.fdwRevocationChecks = checkRevocation ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
    data.dwProvFlags = checkRevocation ? WTD_REVOCATION_CHECK_CHAIN : WTD_REVOCATION_CHECK_NONE;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    try {
        return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data) == ERROR_SUCCESS;
    } catch (...) {
        TRACE_FAILURE("KmmdlLoader::VerifySignature - Exception");
        return false;
    }
}

UniqueHandle KmmdlLoader::VerifyPlugin(const std::string& path, bool checkRevocation)
{
    try {
        UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file && VerifySignature(file.Get(), checkRevocation))
            return file;
    } catch (...) {
        TRACE_FAILURE("KmmdlLoader::VerifyPlugin - Exception");
    }
    return {};
}

PluginLibraries KmmdlLoader::LoadPlugins(const std::string& baseFolder, CKmmdlIf& host)
{
    PluginLibraries libraries;
    if (baseFolder.empty())
        return libraries;
    const std::string folder = baseFolder + '\\' + kPluginFolder + '\\';
    const std::string pattern = folder + "*.dll";
    TRACE_INFO("KMMDL::Run- looking for plugins in [%s]", pattern.c_str());

    WIN32_FIND_DATAA found;
    const Owner<HANDLE, &FindClose> search(FindFirstFileA(pattern.c_str(), &found));
    for (bool more = static_cast<bool>(search); more; more = FindNextFileA(search.Get(), &found)) {
        if (auto library = LoadVerified(folder + found.cFileName, found.cFileName))
            Admit(std::move(*library), found.cFileName, host, libraries);
    }
    return libraries;
}

std::string Kmmdl::GetPluginBaseDir()
{
    const std::string configured = AsBaseFolder(ConfiguredBinDir());
    return configured.empty() ? AsBaseFolder(ThisModuleFolder()) : configured;
}

} // namespace tavrix
