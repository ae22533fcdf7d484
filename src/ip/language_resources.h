#pragma once

#include "base/win32.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/handles.h"
#include "ip/output_consumer.h"

namespace tavrix {

enum class ResourceFolder { Product, Common };

// The string table of one of the product's language libraries.
class CLoadResourceDLL {
public:
    // The three-letter code of the language in use. Also records in the registry whether the user's language differs
    // from the system's.
    static std::string GetLanguageAbbreviation(LANGID user = GetUserDefaultUILanguage(),
                                               LANGID system = GetSystemDefaultLangID());

    // Loads <folder>\<code>\<base name><code>.dll as data: none of its code runs.
    bool LoadResourceDll(std::string_view baseName, ResourceFolder folder);
    void FreeResourceDll() { m_Module.Reset(); }
    // Empty when there is no such text.
    std::string Text(UINT id) const;

private:
    UniqueModule m_Module;
};

// The folder that holds one subfolder for each language, with its closing backslash.
std::optional<std::string> CommonDir(ResourceFolder folder);
std::optional<std::string> InstallDir();
std::optional<std::string> InstalledLangShortString();

// Arabic and Hebrew are written from right to left.
bool IsRightToLeftLanguage(std::string_view code);
bool IsUserLanguageRightToLeft(LANGID user = GetUserDefaultUILanguage());
// Has the window drawn anew when the language installed with the product is written from right to left. True when so.
bool RepaintIfRightToLeft(HWND window);

// In the language in use; in English when its library does not load.
IpconfigLabels LoadIpconfigLabels();

} // namespace tavrix
