#pragma once

#include "base/win32.h"

#include <map>
#include <string>

#include "base/handles.h"
#include "base/library.h"
#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

struct ZDllException {
    enum class Code { NotLoaded = -1, ExportMissing = -2 } code;
};

// A loaded plug-in library and its exports, all five of them: without one, the constructor throws a ZDllException.
class ZDll {
public:
    explicit ZDll(const std::string& path);

    // Keeps the library in the process for good.
    void Pin() const;

    decltype(KmmdlGetPluginInfo)* getPluginInfo = nullptr;
    decltype(KmmdlInitialize)* initialize = nullptr;
    decltype(KmmdlInitializeContext)* initializeContext = nullptr;
    decltype(KmmdlReleaseContext)* releaseContext = nullptr;
    decltype(KmmdlRelease)* release = nullptr;

private:
    Library m_Library;
};

// In the order in which every round of the plug-ins goes.
using PluginLibraries = std::map<KmmdlPluginId, ZDll>;

namespace KmmdlLoader {

bool VerifySignature(HANDLE file, bool checkRevocation);
// The file, open against writing and deletion so that it stays what was verified; empty when it is not trusted.
UniqueHandle VerifyPlugin(const std::string& path, bool checkRevocation);
// Loads and initialises every trusted, complete plug-in under the base folder.
PluginLibraries LoadPlugins(const std::string& baseFolder, CKmmdlIf& host);

} // namespace KmmdlLoader

} // namespace tavrix
