#include "base/named_objects.h"

#include <gtest/gtest.h>

#include "sim/events.h"

namespace tavrix {
namespace {

TEST(NamedObjects, PulseWakesAWaiterAndLeavesTheEventUnset)
{
    const std::string name = "Global\\NamedObjectsTestEvent";
    const sim::EventWaiter waiter(name);
    PulseNamedEvent(name);
    EXPECT_TRUE(waiter.Woke());
    EXPECT_FALSE(sim::IsEventSet(name));
}

TEST(NamedObjects, SectionThatAnotherMadeSmallerGivesNoView)
{
    const std::string name = "Global\\NamedObjectsTestSection";
    const SharedSection first(name, 100);
    const SharedSection same(name, 100);
    const SharedSection larger(name, 100000);

    ASSERT_TRUE(first && same);
    first.View()[99] = 7;
    EXPECT_EQ(same.View()[99], 7);
    EXPECT_TRUE(larger.View().empty());
}

TEST(NamedObjects, SharedAttributesAdmitEveryone)
{
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    ACL unset;
    ACL* dacl = &unset;
    ASSERT_TRUE(
        GetSecurityDescriptorDacl(SharedSecurityAttributes()->lpSecurityDescriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present && !dacl && !defaulted);
}

} // namespace
} // namespace tavrix
