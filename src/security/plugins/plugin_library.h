#pragma once

#include "base/win32.h"

#include <map>
#include <string>

#include "base/handles.h"
#include "base/library.h"
#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

// A loaded plug-in library and its exports.
class ZDll {
public:
    explicit ZDll(const std::string& path);

    bool IsComplete() const;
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

// The product's binary folder, or the module's own when that setting is unfit. Without a closing backslash; empty when
// neither will do.
std::string GetPluginBaseDir();

} // namespace tavrix
