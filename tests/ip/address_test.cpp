#include "ip/address.h"

#include "base/win32.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

TEST(Address, OnlyFourPlainDecimalNumbersParse)
{
    for (const char* text : {"192.168.16.2", "0.0.0.0", "255.255.255.255"}) {
        EXPECT_EQ(ParseIpv4(text), inet_addr(text));
        EXPECT_EQ(FormatIpv4(inet_addr(text)), text);
    }
    for (const char* text : {"", "1.2.3", "1.2.3.", "1..3.4", "1.2.3.4.5", "1.2.3.256", "010.2.3.4", "0x1.2.3.4",
                             "-1.2.3.4", " 1.2.3.4", "1.2.3.4 gateway=5.6.7.8"})
        EXPECT_EQ(ParseIpv4(text), std::nullopt) << text;
}

TEST(Address, LinkLocalCountsOnlyAtTheStart)
{
    for (const char* text : {"", "0.0.0.0", "169.254.3.4"})
        EXPECT_FALSE(IsUsableAddress(text)) << text;
    EXPECT_TRUE(IsUsableAddress("10.169.254.1"));

    for (const char* text : {"", "0:0:0:0:0:0:0:0", "0::0", "fe80::1%4"})
        EXPECT_FALSE(IsUsableIPv6Address(text)) << text;
    EXPECT_TRUE(IsUsableIPv6Address("2001:db8::fe80:1"));
}

} // namespace
} // namespace tavrix
