/*
 * Calls the host's function table from a loaded plugin, as a real library would, and checks what
 * reaches the adapter and what comes back. The first argument of CallHost is the slot, and the
 * slots that concern an adapter take the context that the host gave the plugin for it. Bad
 * contexts and missing arguments have to stop before an adapter is reached. The last test goes the
 * other way, from the host's interface into the plugin's slots.
 */
#include "tests/security/plugin_host_fixture.h"

// The stand-ins call and are called by slot number, so these tests also pin both tables of the authors' header.

namespace tavrix {
namespace {

using sim::Plugin;
using testing::ElementsAre;
using testing::IsEmpty;

// The plugin is installed by a member initialiser, which runs before SetUp, so the library is in
// place when SetUp starts the host.
class PluginInterface : public PluginHostTest {
protected:
    void SetUp() override { StartWithAdapter(); }

    long Store(uint32_t id, const char* key1, const char* key2, const char* data, uint32_t length)
    {
        return plugin.CallHost(7, id, key1, key2, data, length);
    }

    Plugin& plugin = Install(sim::kSimpleConfigPlugin);
    char buffer[8] = {};
    uint32_t count = 0;
    uint64_t length = sizeof(buffer);
};

TEST_F(PluginInterface, CallsReachTheContextsAdapterAndBringBackItsAnswer)
{
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    EXPECT_EQ(plugin.CallHost<uint32_t>(0), 1u);
    EXPECT_EQ(plugin.CallHost<void*>(1), host.GetWtsApi());
    EXPECT_EQ(plugin.CallHost(11, plugin.Context(otherMac), this), S_OK);
    EXPECT_EQ(plugin.Send(otherMac, {1, 2, 3}), ERROR_INVALID_STATE);

    // One byte in and room for three out: the adapter sees 07 padded with two zero bytes, an input
    // length of 1 and a capacity of 3. The next call has two bytes in and no room, so it sees
    // 0708, 2 and 0.
    const auto oid = plugin.Oid(otherMac, 2, 0xFF100012, {7}, 3);
    EXPECT_EQ(oid.result, ERROR_MORE_DATA);
    EXPECT_EQ(oid.data.Text(0), "ok");
    plugin.Oid(otherMac, 1, 0x0E01018A, {7, 8}, 0);

    const auto request = plugin.Request(otherMac, 5, {9}, 8);
    EXPECT_EQ(request.result, kKmmdlRequestNotServed);
    EXPECT_EQ(request.data, sim::Bytes::FromText("yes"));
    // Null input counts as empty whatever its length says, and a null count as no room for an
    // answer, so the adapter gets no data and a capacity of 0, and the buffer stays as it was.
    plugin.CallHost(6, plugin.Context(otherMac), 3, nullptr, 99, buffer, nullptr);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(plugin.IndicateResult(otherMac, 2), S_FALSE);

    EXPECT_THAT(other->requests.All(), ElementsAre("send 010203", "oid 2 FF100012 070000 1 3", "oid 1 E01018A 0708 2 0",
                                                   "request 5 09 8", "request 3  0", "result 2"));
    EXPECT_THAT(adapter->requests.All(), IsEmpty());
}

TEST_F(PluginInterface, ContextIsRefusedUnreadUnlessItIsARegisteredOne)
{
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    // An exact copy differs from the real context only by its address, so only a comparison of
    // pointers can refuse it.
    sim::Bytes copy = plugin.ReadContext(mac);
    ASSERT_EQ(host.KMMDL_RemoveAdapter(*other), S_OK);
    // Reading from this address would crash the test, so surviving the loop proves that a pointer
    // is judged before it is followed.
    void* const unreadable = reinterpret_cast<void*>(0x10);

    for (void* context : {plugin.Context(otherMac), static_cast<void*>(copy.data()), unreadable}) {
        EXPECT_EQ(plugin.CallHost(2, context, buffer, 1), E_FAIL);
        EXPECT_EQ(plugin.CallHost(3, context, buffer, &length), E_FAIL);
        EXPECT_EQ(plugin.CallHost(4, context, 0, 1, buffer, 0, 1, &count), E_INVALIDARG);
        EXPECT_EQ(plugin.CallHost(5, context, 32, 1), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(plugin.CallHost(6, context, 3, buffer, 0, buffer, &count), E_INVALIDARG);
        EXPECT_EQ(plugin.CallHost(10, context, 0), E_INVALIDARG);
        EXPECT_EQ(plugin.CallHost(11, context, this), E_INVALIDARG);
    }
    EXPECT_EQ(plugin.ReadContext(mac), copy);
    EXPECT_THAT(adapter->requests.All(), IsEmpty());
    EXPECT_THAT(other->requests.All(), IsEmpty());
}

TEST_F(PluginInterface, MissingArgumentsAreRefused)
{
    void* const context = plugin.Context(mac);
    // Each pair holds the host's answer and the expected one; the calls run while the array is
    // built. A null context and an unknown one are told apart: slots 2 and 3 give E_INVALIDARG
    // here but E_FAIL for an unknown one, slots 10 and 11 give E_POINTER here but E_INVALIDARG
    // there.
    const std::pair<long, long> cases[] = {
        {plugin.CallHost(2, nullptr, buffer, 1), E_INVALIDARG},
        {plugin.CallHost(2, context, nullptr, 1), E_INVALIDARG},
        {plugin.CallHost(3, nullptr, buffer, &length), E_INVALIDARG},
        {plugin.CallHost(3, context, nullptr, &length), E_INVALIDARG},
        {plugin.CallHost(3, context, buffer, nullptr), E_INVALIDARG},
        {plugin.CallHost(4, nullptr, 0, 1, buffer, 0, 1, &count), E_INVALIDARG},
        {plugin.CallHost(4, context, 0, 1, nullptr, 0, 1, &count), E_INVALIDARG},
        {plugin.CallHost(4, context, 0, 1, buffer, 0, 1, nullptr), E_INVALIDARG},
        {plugin.CallHost(5, nullptr, 32, 1), ERROR_INVALID_PARAMETER},
        {plugin.CallHost(6, nullptr, 3, buffer, 0, buffer, &count), E_INVALIDARG},
        {Store(1, nullptr, "b", "x", 1), E_INVALIDARG},
        {Store(1, "a", nullptr, "x", 1), E_INVALIDARG},
        {Store(1, "a", "b", nullptr, 1), E_INVALIDARG},
        {plugin.CallHost(8, 1, "a", nullptr), E_INVALIDARG},
        {plugin.CallHost(9, 1, nullptr, "b", buffer, &count), E_INVALIDARG},
        {plugin.CallHost(9, 1, "a", "b", buffer, nullptr), E_INVALIDARG},
        {plugin.CallHost(10, nullptr, 0), E_POINTER},
        {plugin.CallHost(11, nullptr, this), E_POINTER},
        {plugin.CallHost(11, context, nullptr), E_POINTER},
    };
    // The printed index starts at 0: case 8 is slot 5 without a context, and case 10 is the first
    // of the Store calls.
    for (const auto& entry : cases)
        EXPECT_EQ(entry.first, entry.second) << "case " << &entry - cases;
    EXPECT_THAT(adapter->requests.All(), IsEmpty());
}

// The caller is a separate library behind a table of functions, so no exception may unwind into
// it; the host turns std::bad_alloc into E_OUTOFMEMORY.
TEST_F(PluginInterface, AdaptersExceptionBecomesAResult)
{
    adapter->duringSend = [] { throw std::bad_alloc(); };
    EXPECT_EQ(plugin.Send(mac, {1}), E_OUTOFMEMORY);
}

TEST_F(PluginInterface, PluginGivesUpOnlyItsOwnActiveRole)
{
    // Each step sets or clears the role for an id and names the id that is active afterwards.
    // Clearing 4 while 32 is active changes nothing but still gives S_OK, and a value other than 1
    // sets the role too, as 7 does.
    const struct {
        uint32_t id, on, active;
    } steps[] = {{32, 1, 32}, {32, 1, 32}, {4, 0, 32}, {4, 7, 4}, {4, 0, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(plugin.CallHost(5, plugin.Context(mac), step.id, step.on), S_OK);
        EXPECT_EQ(plugin.ActivePlugin(mac), step.active);
    }
    // Slot 5 only records who is active; unlike ActivatePlugin it starts and stops nothing.
    EXPECT_THAT(plugin.Slots(), IsEmpty());
}

TEST_F(PluginInterface, DataStoreKeepsAnEntryUntilItIsRemoved)
{
    // count goes in as the capacity and comes back as the size of the entry.
    const auto retrieve = [&](uint32_t id, char* into, uint32_t capacity) {
        count = capacity;
        return plugin.CallHost(9, id, "ab", "c", into, &count);
    };
    EXPECT_EQ(Store(1, "ab", "c", "first", 5), S_OK);
    // Within one id the two keys act as a joined text: a with bc makes the same abc as ab with c,
    // so the place is taken and the first data stays.
    EXPECT_EQ(Store(1, "a", "bc", "other", 5), E_FAIL);
    // Another id has entries of its own, and null data is accepted as long as the length is 0.
    EXPECT_EQ(Store(2, "ab", "c", nullptr, 0), S_OK);
    // Entries are not tied to an adapter, so they have to outlive its removal.
    ASSERT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);

    EXPECT_EQ(retrieve(1, nullptr, 8), E_FAIL);
    EXPECT_EQ(count, 5u);
    // Room for 4 is too little for 5 bytes: nothing is copied, and count, now 5, is just the
    // capacity that the next call needs.
    EXPECT_EQ(retrieve(1, buffer, 4), E_FAIL);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(retrieve(1, buffer, count), S_OK);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(retrieve(2, buffer, 8), S_OK);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(plugin.CallHost(8, 1, "ab", "c"), S_OK);
    EXPECT_EQ(plugin.CallHost(8, 1, "ab", "c"), E_FAIL);
    EXPECT_EQ(retrieve(1, buffer, 8), E_FAIL);
}

TEST_F(PluginInterface, SimpleConfigOperationsLandOnTheirSlots)
{
    const auto wsc = host.KMMDL_GetPlugin<CKmmdlWscPluginIf>(*adapter, KmmdlPluginId::eKmmdlWsc).Lock();
    ASSERT_TRUE(wsc);
    Bytes bytes(CKmmdlWscPluginIf::kConfigDataSize);
    void* const record = bytes.data();

    wsc->StartRegistration(record);
    wsc->StartRegistrar(1);
    wsc->StopRegistration();
    wsc->EnableModule(0, 1);
    wsc->SetFlag(1);
    wsc->GetNetworkList(record);
    wsc->GetRegistrars(record);
    wsc->GetEnrollees(record);
    wsc->GetConfigData(record);
    wsc->StartRegistrarDiscovery(record);
    wsc->SetRegistrarConfigData(record);
    wsc->GetStatusRecord(record, 8);
    wsc->GetProbeResponseElements(record, &count);
    wsc->GetBeaconElements(record, &count);
    wsc->GetCurrentEnrollee(record);
    wsc->CancelRegistration();
    wsc->UpdateProbeResponseElements(record, &count, record, 1);
    wsc->UpdateBeaconElements(record, &count, record, 1);
    wsc->SetRequestFlag(record, 1);
    wsc->GetProbeRequestElements(record, &count);
    wsc->SetWpsMethod(4, 1);
    wsc->UpdateProbeRequestElements(record, &count, record, 1);
    wsc->SetSecondaryDeviceType(record, 1);

    // The slots follow the order of the calls above: the first twelve take 8 to 19 and the other
    // eleven 24 to 34, so GetStatusRecord is 19 and GetProbeResponseElements is 24. None of these
    // calls uses 20 to 23.
    EXPECT_THAT(plugin.Slots(),
                ElementsAre(8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34));
}

} // namespace
} // namespace tavrix
