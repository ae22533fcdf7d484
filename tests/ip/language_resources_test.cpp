#include "ip/language_resources.h"

#include "sim/machine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrix {
namespace {

constexpr LANGID kEnglish = 1033;
constexpr LANGID kGerman = 1031;
constexpr LANGID kFrench = 1036;

class LanguageResources : public testing::Test {
protected:
    // The one library there is serves for any language.
    static void Install(const std::string& folder, const std::string& code)
    {
        std::filesystem::create_directories(folder + code);
        ASSERT_TRUE(CopyFileA((sim::ProgramFolder() + "DorvexDEU.dll").c_str(),
                              (folder + code + "\\Dorvex" + code + ".dll").c_str(), FALSE));
    }

    sim::Machine machine;
    LANGID language = kGerman;
    sim::ImportHook user{GetModuleHandleA(nullptr), "GetUserDefaultUILanguage",
                         sim::AsFunction([this] { return language; })};
    sim::ImportHook system{GetModuleHandleA(nullptr), "GetSystemDefaultLangID",
                           sim::AsFunction([this] { return language; })};
};

TEST_F(LanguageResources, TheSystemsLanguageHoldsUnlessTheUsersIsEnglish)
{
    const struct {
        LANGID user;
        LANGID system;
        const char* code;
        uint32_t differ;
    } cases[] = {
        {kEnglish, kGerman, "ENU", 0}, {kFrench, kGerman, "DEU", 1}, {2055, kGerman, "DEU", 0},
        {kFrench, kEnglish, "ENU", 1}, {1046, 1046, "PTB", 0},       {3094, 3094, "PTG", 0},
        {4100, 4100, "CHS", 0},        {3076, 3076, "CHT", 0},       {1028, 1028, "CHT", 0},
        {5124, 5124, "CHS", 0},        {1058, 1058, "ENU", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLoadResourceDLL::GetLanguageAbbreviation(c.user, c.system), c.code) << c.system;
        EXPECT_EQ(sim::kProductKey.Number("OSAppLangDiffer"), c.differ) << c.system;
    }
}

TEST_F(LanguageResources, LabelsAreEnglishUntilTheLanguagesLibraryIsInstalled)
{
    EXPECT_EQ(LoadIpconfigLabels().yes, "Yes");

    Install(sim::kProductFolder + "LangResources\\", "DEU");
    const IpconfigLabels labels = LoadIpconfigLabels();
    EXPECT_EQ(labels.physicalAddress, "Physikalische Adresse");
    EXPECT_EQ(labels.dnsServer, "DNS-Server");
    EXPECT_EQ(labels.yes, "Ja");
}

TEST_F(LanguageResources, WithoutAProductFolderNothingIsLoadedFromTheCurrentOne)
{
    SetCurrentDirectoryA("C:\\");
    Install("C:\\", "DEU");
    Install("C:\\LangResources\\", "DEU");

    sim::kProductKey.SetText("QuarvoBinDir", "");
    EXPECT_FALSE(CLoadResourceDLL().LoadResourceDll("Dorvex", ResourceFolder::Product));
    sim::kProductKey.DeleteValue("QuarvoBinDir");
    EXPECT_FALSE(CLoadResourceDLL().LoadResourceDll("Dorvex", ResourceFolder::Product));
}

TEST_F(LanguageResources, AHebrewLibraryOfTheCommonFolderTurnsTheLayout)
{
    language = 1037;
    sim::Key("SOFTWARE\\Tavrix\\WirelessCommon").SetText("CommonDir", "C:\\Common\\");
    Install("C:\\Common\\LangResources\\", "HEB");

    EXPECT_TRUE(CLoadResourceDLL().LoadResourceDll("Dorvex", ResourceFolder::Common));
    DWORD layout = 0;
    GetProcessDefaultLayout(&layout);
    EXPECT_EQ(layout, DWORD{LAYOUT_RTL});
}

TEST_F(LanguageResources, ArabicAndHebrewAreWrittenFromRightToLeft)
{
    for (const auto& [code, rightToLeft] : {std::pair{"ARA", true}, {"HEB", true}, {"heb", false}, {"ENU", false}})
        EXPECT_EQ(IsRightToLeftLanguage(code), rightToLeft) << code;

    for (const auto& [user, rightToLeft] :
         {std::pair<LANGID, bool>{1037, true}, {1025, true}, {0x3801, true}, {kEnglish, false}, {kGerman, false}}) {
        language = user;
        EXPECT_EQ(IsUserLanguageRightToLeft(), rightToLeft) << user;
    }
}

TEST_F(LanguageResources, AWindowIsDrawnAnewWhenTheInstalledLanguageIsWrittenFromRightToLeft)
{
    static int paints = 0;
    WNDCLASSA windowClass{};
    windowClass.lpszClassName = "LanguageResourcesTest";
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT)
            return DefWindowProcA(window, message, wParam, lParam);
        ++paints;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    };
    ASSERT_TRUE(RegisterClassA(&windowClass));
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    UpdateWindow(window);

    const sim::Key common("SOFTWARE\\Tavrix\\WirelessCommon");
    for (const auto& [installed, repainted] : {std::pair{"HEB", true}, {"ARA", true}, {"DEU", false}, {"", false}}) {
        common.SetText("InstalledLangShortString", installed);
        paints = 0;
        EXPECT_EQ(RepaintIfRightToLeft(window), repainted) << installed;
        EXPECT_EQ(paints, repainted ? 1 : 0) << installed;
    }
    common.DeleteValue("InstalledLangShortString");
    EXPECT_FALSE(RepaintIfRightToLeft(window));

    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, nullptr);
}

} // namespace
} // namespace tavrix
