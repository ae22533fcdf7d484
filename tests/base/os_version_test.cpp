#include "base/os_version.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

TEST(OsVersion, EachSystemBelongsToExactlyItsClasses)
{
    const struct {
        DWORD platform, major, minor, build;
        uint32_t classes;
    } systems[] = {
        {1, 4, 0, 950, 0x401},      {1, 4, 10, 0x40A07CE, 0x402}, {1, 4, 10, 2222, 0x408},  {1, 4, 90, 3000, 0x404},
        {2, 4, 0, 1381, 0x280},     {2, 5, 0, 2195, 0x340},       {2, 5, 1, 2600, 0x220},   {2, 5, 2, 3790, 0xA20},
        {2, 6, 0, 7600, 0xF200},    {2, 6, 1, 6999, 0xD200},      {2, 6, 1, 7000, 0x5D200}, {2, 6, 2, 9200, 0x4D200},
        {2, 10, 0, 19045, 0x4C200},
    };
    for (const auto& [platform, major, minor, build, classes] : systems) {
        const OSVERSIONINFOA version = {sizeof version, major, minor, build, platform, {}};
        uint32_t found = 0;
        for (uint32_t flag = 1; flag != 0; flag <<= 1)
            found |= IsOsVersion(version, OsClass{flag}) ? flag : 0;
        EXPECT_EQ(found, classes) << major << '.' << minor << '.' << build;
    }
}

} // namespace
} // namespace tavrix
