#include "platform/console_user.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "sim/registry.h"
#include "tests/support/own_import.h"

namespace tavrix {
namespace {

using testing::ElementsAre;

const sim::Key kWinlogon("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");

// Terminal services with a console session, some users and some processes of the test's choosing.
class ConsoleUser : public testing::Test {
protected:
    ConsoleUser() { kWinlogon.DeleteValue("Shell"); }

    static bool ThreadHasToken()
    {
        UniqueHandle token;
        return OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Put());
    }

    void* LookUp(HMODULE module, const char* name)
    {
        const std::map<std::string_view, void*> replaced = {
            {"WTSGetActiveConsoleSessionId", sim::AsFunction([this] { return console; })},
            {"WTSQueryUserToken", sim::AsFunction([this](ULONG session, HANDLE* token) -> BOOL {
                 asked.push_back(session);
                 return users.contains(session) &&
                        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token);
             })},
            {"WTSEnumerateProcessesA",
             sim::AsFunction([this](HANDLE, DWORD, DWORD, WTS_PROCESS_INFOA** list, DWORD* count) -> BOOL {
                 *list = processes;
                 *count = std::size(processes);
                 return ++openLists;
             })},
            {"WTSFreeMemory", sim::AsFunction([this](void*) { --openLists; })},
        };
        return replaced.contains(name) ? replaced.at(name) : reinterpret_cast<void*>(realLookUp(module, name));
    }

    DWORD console = 1;
    std::set<DWORD> users = {1, 2};
    std::vector<DWORD> asked;
    char explorer[13] = "EXPLORER.exe";
    char otherShell[9] = "Desk.exe";
    WTS_PROCESS_INFOA processes[3] = {{5, 0, nullptr, nullptr}, {2, 0, explorer, nullptr}, {3, 0, otherShell, nullptr}};
    int openLists = 0;

    decltype(GetProcAddress)* const realLookUp =
        FindExport<decltype(GetProcAddress)>(GetModuleHandleA("kernel32.dll"), "GetProcAddress");
    const sim::ImportHook hook =
        sim::HookOwnImport("GetProcAddress", [this](HMODULE module, const char* name) { return LookUp(module, name); });
    CWtsApi api;
};

TEST_F(ConsoleUser, ImpersonationFollowsTheConsoleAndBelongsToItsThread)
{
    EXPECT_FALSE(api.ImpersonateConsoleUser()) << "without a slot";
    ASSERT_TRUE(api.AllocSlot());
    EXPECT_FALSE(api.Revert());

    EXPECT_TRUE(api.ImpersonateConsoleUser() && api.ImpersonateConsoleUser() && ThreadHasToken());
    std::thread([&] { EXPECT_FALSE(api.IsImpersonatingConsoleUser()); }).join();
    console = 2;
    EXPECT_TRUE(api.ImpersonateConsoleUser());
    EXPECT_THAT(asked, ElementsAre(1, 2));
    EXPECT_TRUE(api.Revert());
    EXPECT_FALSE(ThreadHasToken());

    EXPECT_TRUE(api.ImpersonateConsoleUser());
    console = kNoConsoleSession;
    EXPECT_FALSE(api.IsImpersonatingConsoleUser());
    EXPECT_FALSE(ThreadHasToken());
    EXPECT_FALSE(api.ImpersonateConsoleUser());
}

TEST_F(ConsoleUser, WithNobodyAtTheConsoleTheShellsSessionIsTaken)
{
    console = 7;
    EXPECT_NE(api.GetConsoleUserToken(), nullptr);
    EXPECT_THAT(asked, ElementsAre(7, 2));

    for (const auto& [shell, session] : {std::pair{"desk.EXE", 3u}, {"C:\\Desk.exe", 0}, {"", 0}}) {
        kWinlogon.SetText("Shell", shell);
        EXPECT_EQ(api.GetShellSessionId(), session) << shell;
    }
    EXPECT_EQ(api.GetConsoleUserToken(), nullptr);
    EXPECT_EQ(openLists, 0);
}

} // namespace
} // namespace tavrix
