#include "ip/language_resources.h"

#include "base/lookup.h"
#include "base/registry.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kCommonKey[] = "SOFTWARE\\Tavrix\\WirelessCommon";
constexpr size_t kMaxFolderSize = 1024;
constexpr size_t kMaxTextSize = 256;

using Language = Mapping<LANGID, const char*>;

// Variants that have a library apart from that of their primary language.
constexpr Language kVariants[] = {
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), "CHT"},
    {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), "CHT"},
    {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), "PTB"},
};

constexpr Language kPrimaryLanguages[] = {
    {LANG_ARABIC, "ARA"},   {LANG_CHINESE, "CHS"},    {LANG_CZECH, "CSY"},     {LANG_DANISH, "DAN"},
    {LANG_GERMAN, "DEU"},   {LANG_GREEK, "ELL"},      {LANG_SPANISH, "ESN"},   {LANG_FINNISH, "FIN"},
    {LANG_FRENCH, "FRA"},   {LANG_HEBREW, "HEB"},     {LANG_HUNGARIAN, "HUN"}, {LANG_ITALIAN, "ITA"},
    {LANG_JAPANESE, "JPN"}, {LANG_KOREAN, "KOR"},     {LANG_DUTCH, "NLD"},     {LANG_NORWEGIAN, "NOR"},
    {LANG_POLISH, "PLK"},   {LANG_PORTUGUESE, "PTG"}, {LANG_RUSSIAN, "RUS"},   {LANG_SWEDISH, "SVE"},
    {LANG_THAI, "THA"},     {LANG_TURKISH, "TRK"},
};

struct LabelId {
    UINT id;
    std::string IpconfigLabels::*label;
};

constexpr LabelId kLabelIds[] = {
    {321, &IpconfigLabels::physicalAddress},
    {322, &IpconfigLabels::dhcpEnabled},
    {323, &IpconfigLabels::autoconfigEnabled},
    {324, &IpconfigLabels::ipAddress},
    {325, &IpconfigLabels::subnetMask},
    {326, &IpconfigLabels::defaultGateway},
    {327, &IpconfigLabels::dhcpServer},
    {328, &IpconfigLabels::dnsServer},
    {329, &IpconfigLabels::primaryWins},
    {330, &IpconfigLabels::secondaryWins},
    {331, &IpconfigLabels::yes},
};

} // namespace

std::string CLoadResourceDLL::GetLanguageAbbreviation(LANGID user, LANGID system)
{
    const bool english = LOBYTE(user) == LANG_ENGLISH;
    RegistryKey::Open(kProductKey, KEY_WRITE)
        .WriteNumber("OSAppLangDiffer", !english && LOBYTE(user) != LOBYTE(system));

    const LANGID language = english ? user : system;
    if (const auto code = Lookup(kVariants, language))
        return *code;
    return Lookup(kPrimaryLanguages, LOBYTE(language)).value_or("ENU");
}

bool CLoadResourceDLL::LoadResourceDll(std::string_view baseName, ResourceFolder folder)
{
    FreeResourceDll();
    const std::string code = GetLanguageAbbreviation();
    const auto directory = CommonDir(folder);
    if (!directory)
        return false;
    const std::string path = *directory + code + '\\' + std::string(baseName) + code + ".dll";
    m_Module.Reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (m_Module && IsRightToLeftLanguage(code))
        SetProcessDefaultLayout(LAYOUT_RTL);
    return static_cast<bool>(m_Module);
}

std::string CLoadResourceDLL::Text(UINT id) const
{
    char text[kMaxTextSize] = {};
    const int length = m_Module ? LoadStringA(m_Module.Get(), id, text, sizeof(text)) : 0;
    return std::string(text, length);
}

std::optional<std::string> CommonDir(ResourceFolder folder)
{
    const auto base = folder == ResourceFolder::Common
                          ? RegistryKey::Open(kCommonKey).ReadText("CommonDir", kMaxFolderSize)
                          : RegistryKey::Open(kProductKey).ReadText(kBinDirValue, kMaxFolderSize);
    // An empty folder would make the path a relative one.
    if (!base || base->empty())
        return std::nullopt;
    return *base + "LangResources\\";
}

std::optional<std::string> InstallDir()
{
    return RegistryKey::Open(kProductKey).ReadText("InstallDir", kMaxFolderSize);
}

std::optional<std::string> InstalledLangShortString()
{
    return RegistryKey::Open(kCommonKey).ReadText("InstalledLangShortString");
}

bool IsRightToLeftLanguage(std::string_view code)
{
    return code == "ARA" || code == "HEB";
}

bool IsUserLanguageRightToLeft(LANGID user)
{
    return PRIMARYLANGID(user) == LANG_HEBREW || PRIMARYLANGID(user) == LANG_ARABIC;
}

bool RepaintIfRightToLeft(HWND window)
{
    if (!IsRightToLeftLanguage(InstalledLangShortString().value_or("")))
        return false;
    InvalidateRect(window, nullptr, TRUE);
    return UpdateWindow(window) != FALSE;
}

IpconfigLabels LoadIpconfigLabels()
{
    IpconfigLabels labels;
    CLoadResourceDLL resources;
    if (resources.LoadResourceDll("Dorvex", ResourceFolder::Product)) {
        for (const LabelId& entry : kLabelIds)
            labels.*entry.label = resources.Text(entry.id);
    }
    return labels;
}

} // namespace tavrix
