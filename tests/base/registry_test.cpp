#include "base/registry.h"

#include <gmock/gmock.h>

#include "sim/registry.h"

namespace tavrix {
namespace {

using testing::Optional;

class Registry : public testing::Test {
protected:
    ~Registry() override { stored.Delete(); }

    const sim::Key stored{"SOFTWARE\\RegistryTest"};
    const RegistryKey key = RegistryKey::Create(stored.Path(), KEY_ALL_ACCESS);
};

TEST_F(Registry, TextsNeedNoTerminatorButMustFit)
{
    stored.Set("Bare", REG_SZ, sim::Bytes::FromText("abc"));
    stored.Set("List", REG_MULTI_SZ, sim::Bytes::FromText("one").AddU8(0).AddText("two"));
    stored.Set("Empty", REG_SZ, {});

    EXPECT_EQ(key.ReadText("Bare", 4).value(), "abc");
    EXPECT_EQ(key.ReadText("Bare", 2).Error(), ERROR_MORE_DATA);
    EXPECT_EQ(key.ReadText("List").value(), "one");
    EXPECT_EQ(key.ReadText("Empty").value(), "");
}

TEST_F(Registry, AbsentIsToldFromUnreadable)
{
    stored.SetText("Text", "1").SetNumber("Number", 1).Set("Wide", REG_QWORD, sim::Bytes(8));

    EXPECT_TRUE(key.ReadNumber("Missing").IsAbsent());
    EXPECT_TRUE(key.OpenSubkey("Missing").ReadText("Text").IsAbsent());
    for (const LSTATUS error :
         {key.ReadNumber("Text").Error(), key.ReadNumber("Wide").Error(), key.ReadText("Number").Error()})
        EXPECT_THAT(error, testing::Not(testing::AnyOf(ERROR_SUCCESS, ERROR_FILE_NOT_FOUND)));
}

TEST_F(Registry, WritesHaveTheirTypesAndTerminators)
{
    EXPECT_TRUE(key.WriteNumber("Number", 7) && key.WriteText("Text", "ab") &&
                key.WriteTextList("List", {"a", "", "b"}));
    EXPECT_THAT(stored.Number("Number"), Optional(7u));
    EXPECT_EQ(stored.Get("Text")->data, sim::Bytes({'a', 'b', 0}));
    EXPECT_EQ(stored.Get("List")->data, sim::Bytes({'a', 0, 'b', 0, 0}));
    EXPECT_TRUE(key.DeleteValue("Text"));
    EXPECT_FALSE(stored.Get("Text"));
    EXPECT_FALSE(RegistryKey::Open(stored.Path()).WriteNumber("Number", 8));
}

TEST_F(Registry, PathOfAKeyThatWasNeverFoundOpensNothing)
{
    EXPECT_FALSE(RegistryKey::Open(""));
    EXPECT_FALSE(RegistryKey::Create(""));
    EXPECT_FALSE(RegistryKey::Create("\\Application"));
    EXPECT_THAT(RegistryKey::Open("").SubkeyNames(), testing::IsEmpty());
}

} // namespace
} // namespace tavrix
