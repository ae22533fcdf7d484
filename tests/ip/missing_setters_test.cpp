// A program of its own, because IP Helper's functions are bound once for each process.

#include "ip/interface_manager.h"

#include "base/library.h"
#include "base/text.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using IpHelperWithoutSetters = sim::NetworkTest;

TEST_F(IpHelperWithoutSetters, IsStillReadAndOnlyTheChangesFail)
{
    const auto real = FindExport<decltype(GetProcAddress)>(GetModuleHandleA("kernel32.dll"), "GetProcAddress");
    const sim::ImportHook hook(GetModuleHandleA(nullptr), "GetProcAddress",
                               sim::AsFunction([&](HMODULE library, const char* name) {
                                   return Contains(name, "Entry") ? nullptr : real(library, name);
                               }));

    const CInterfaceManager manager;
    EXPECT_TRUE(manager.GetUnicastAddressByGuid(wired, 0));
    EXPECT_EQ(manager.SetTempStaticIp(wired, "10.0.0.9", "255.0.0.0"), DWORD{ERROR_PROC_NOT_FOUND});
    EXPECT_EQ(manager.SetGateway(wired, "10.0.0.1"), DWORD{ERROR_PROC_NOT_FOUND});
    EXPECT_EQ(manager.DeleteRoutes(network.Get(wired).index), DWORD{ERROR_PROC_NOT_FOUND});
}

} // namespace
} // namespace tavrix
