/*
 * Sends setting requests to a simulated adapter and checks the places where a setting ends up: the
 * driver, the registry and the reply. One table pairs a client's value with the number the driver
 * gets and the value stored, and it serves the tests for success, for a refusing driver and for a
 * read-only registry. Later tests read settings back, also after Arrive has brought the adapter in
 * anew. The last ones follow the radio, which 750 turns off and 751 turns on, and the power index
 * chosen with 817, which must survive both.
 */
#include "tests/support/request_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using Setters = RequestTest<Generation::Harvo>;

constexpr uint32_t kOidPowerIndex = 0xFF10000F;

// One choice as the client sends it, as the driver receives it and as the registry holds it. In
// stored, a leading # marks a number and its absence a text; an empty string means that nothing is
// stored.
struct Choice {
    Bytes request;
    Bytes sent;
    std::string stored = "";
};

Choice Number(uint32_t request, uint32_t sent, const std::string& stored = "")
{
    return {Word(request), Word(sent), stored};
}

struct Setter {
    uint32_t code;
    uint32_t oid;
    std::vector<Choice> choices;
    const char* valueName = nullptr;
    // The default suits setters without a valueName, which have no registry write that could fail.
    std::string whenNotStored = Served();
};

// Flag 1 beside a nonzero status is how some setters answer when the storing fails; others answer
// the same failure with Refused.
std::string Flagged(uint32_t status)
{
    return Outcome(1, status);
}

// The three numbers of a choice often differ. 703 is stored as the low byte times 16 plus the high
// byte, so 0x0201 becomes 18. 860 sends 1 for the client's 1 but stores 0. 551 raises 100 to 144
// and lowers 5000 to 2304, yet lets 0 through. 872 turns 7 into 3 and 874 turns 5 into 2 rather
// than refuse them. 809 sends just the low byte of its second word, 0x24 of 0x124. 976 picks the
// OID and the value name by its first word and sends the inverse of the second.
const Setter kSetters[] = {
    {10, 0xFF100012, {Number(9, 0)}},
    {11, 0xFF100003, {{Counting(8), Counting(8)}, {Counting(16), Counting(8)}}},
    {552, 0xFF10000C, {Number(77, 77)}},
    {605, 0xFF100011, {{Counting(12), Counting(12)}}},
    {974, 0xFF100135, {Number(500, 500)}},
    {551, 0xFF10000B, {Number(0, 0), Number(100, 144), Number(700, 700), Number(5000, 2304)}},
    {555, 0xFF10001E, {Number(143, 144), Number(2305, 2304)}},
    {700, 0xFF100018, {Number(5, 1), Number(0x10000, 0)}},
    {867, 0xFF100117, {{Word(2), Bytes(64).PutU32(0, 10)}, {Word(0x100), Bytes(64).PutU32(0, 9)}}},
    {762,
     0xFF100F02,
     {Number(0, ~0u), Number(1, 1), Number(2, 2), Number(3, 4), Number(4, 3), Number(5, 5), Number(6, 6)}},
    {27,
     0xFF100007,
     {Number(8, 23, "#23"), Number(16, 55, "#55"), Number(4096, 4095, "#4095"), Number(256, 0, "#0")},
     "FixedSupportedRates",
     Refused(0x800403CE)},
    {37, 0xFF100F04, {Number(3, 1, "#1"), Number(0, 0, "#0"), Number(1, 1, "#1")}, "WevEnabled", Flagged(0x800403EB)},
    {703,
     0xFF10001A,
     {Number(1, 0x0101, "17"), Number(2, 0, "0"), Number(3, 0x0001, "16"), Number(4, 0x0201, "18"),
      Number(5, 0x0002, "32"), Number(8, 0x0202, "34")},
     "WirelessMode",
     Refused(kGeneralFailure)},
    {704,
     0xFF100020,
     {Number(1, 2, "2"), Number(2, 3, "3"), Number(3, 1, "1"), Number(4, 0, "0")},
     "ConnectionPriority",
     Refused(kGeneralFailure)},
    {809,
     0xFF100016,
     {{Bytes::Words({1, 0x124, 0, 0, 6, 0, 0, 0, 0}), {6, 0x24, 1, 0}, "1"},
      {Bytes::Words({256, 40, 0, 0, 11, 0, 0, 0, 0}), {11, 40, 2, 0}, "256"}},
     "RecommendedBand",
     Refused(293779)},
    {23,
     0xFF100000,
     {{Bytes::Words({1, 9, 3, 9, 2, 9, 2}), Bytes::Words({1, 3, 2, 1}), "3"},
      {Bytes::Words({2, 1, 4, 1, 0, 1, 1}), Bytes::Words({2, 0, 0, 0}), "0"}},
     "Diversity11b",
     Refused(0x800473D8)},
    {817, kOidPowerIndex, {Number(1, 0, "0"), Number(7, 6, "6")}, "PowerIndex", Flagged(293783)},
    {819,
     0xFF100010,
     {Number(1, 1 << 16, "1"), Number(3, 50 << 16, "50"), Number(5, 100 << 16, "100")},
     "IBSSTxPower",
     Refused(kGeneralFailure)},
    {841, 0xFF100115, {Number(1, 1, "#1"), Number(0x100, 0, "#0")}, "ExcludeEnable", Refused(kGeneralFailure)},
    {860,
     0xFF10001B,
     {Number(1, 1, "#0"), Number(2, 0, "#1"), Number(9, 2, "#2")},
     "PrefBand",
     Refused(kGeneralFailure)},
    {861, 0xFF100030, {Number(1, 1, "1"), Number(2, 0, "0")}, "PropPacketBurstEnabled", Refused(kGeneralFailure)},
    {862, 0xFF100028, {Number(1, 1, "1"), Number(2, 0, "0")}, "CtsToItself", Refused(kGeneralFailure)},
    {864,
     0xFF100118,
     {Number(1, 0, "#0"), Number(2, 1, "#1"), Number(3, 2, "#2")},
     "DisableAdHoc",
     Refused(kGeneralFailure)},
    {866, 0xFF100116, {Number(0x70001, 1, "#1"), Number(2, 0, "#0")}, "11kEnable", Flagged(293782)},
    {870, 0xFF100029, {Number(5, 1, "#1"), Number(0, 0, "#0")}, "FixedLongPreamble", Flagged(0x800403CF)},
    {872,
     0xFF100031,
     {Number(0, 0, "0"), Number(2, 10, "10"), Number(7, 3, "3")},
     "RecommendedATIMWindow",
     Flagged(0x800403D7)},
    {874,
     0xFF100049,
     {Number(0, 0, "0"), Number(4, 4, "4"), Number(5, 2, "2")},
     "RoamAggressiveness",
     Flagged(0x800403D0)},
    {877, 0xFF100120, {Number(5, 1, "5"), Number(0, 0, "0")}, "IbssQosEnabled", Flagged(0x800403D1)},
    {879, 0xFF100119, {Number(5, 1, "#5"), Number(0, 0, "#0")}, "AckMode", Flagged(0x800403D2)},
    {975, 0xFF10013A, {Number(1, 1, "1"), Number(0, 0, "0")}, "IEEE11nMode", Flagged(0x800403DD)},
    {982, 0xFF10013C, {Number(1, 1, "1"), Number(0, 0, "0")}, "FatChannelIntolerant", Flagged(0x800403E2)},
    {976,
     0xFF10013B,
     {{Bytes::Words({2, 0}), Word(1), "1"}, {Bytes::Words({2, 1}), Word(0), "0"}},
     "ChannelWidth52",
     Flagged(0x800403DE)},
    {976,
     0xFF100153,
     {{Bytes::Words({1, 0}), Word(1), "1"}, {Bytes::Words({1, 1}), Word(0), "0"}},
     "ChannelWidth24",
     Flagged(0x800403DE)},
};

TEST_F(Setters, EachChoiceReachesTheDriverAndTheRegistryInTheirOwnNumbers)
{
    for (const Setter& setter : kSetters) {
        for (const Choice& choice : setter.choices) {
            SCOPED_TRACE(Format("request %u with %s", setter.code, choice.request.Hex().c_str()));
            EXPECT_EQ(Ask(setter.code, choice.request), Served());
            EXPECT_THAT(driver.Sets(setter.oid), ElementsAre(choice.sent));
            EXPECT_EQ(setter.valueName ? Stored(setter.valueName) : "", choice.stored);
        }
    }
}

TEST_F(Setters, WhatTheDriverRefusesIsReportedAndNotStored)
{
    Arrive();
    for (const Setter& setter : kSetters) {
        SCOPED_TRACE(setter.code);
        // 37 has its value in the registry even though the driver refuses it. 23 translates driver
        // errors in its own way, which gives kGeneralFailure where the other setters report
        // kDriverRejected.
        const bool isEventLogging = setter.code == 37;
        const bool isDiversity = setter.code == 23;
        // The arriving adapter has stored the power index that its radio came on with.
        const std::string before = setter.valueName ? Stored(setter.valueName) : "";
        driver.FailWithStatus(setter.oid, 1);
        EXPECT_EQ(Ask(setter.code, setter.choices[0].request),
                  Refused(isDiversity ? kGeneralFailure : kDriverRejected));
        EXPECT_EQ(setter.valueName ? Stored(setter.valueName) : "", isEventLogging ? "#1" : before);
    }
}

TEST_F(Setters, WhatTheRegistryRefusesHasAStatusOfItsOwn)
{
    // The driver still accepts everything here, so an outcome other than Served tells of the
    // registry alone.
    registryIsReadOnly = true;
    for (const Setter& setter : kSetters)
        EXPECT_EQ(Ask(setter.code, setter.choices[0].request), setter.whenNotStored) << setter.code;
    EXPECT_EQ(Ask(34, Word(1)), Flagged(0x800403E0));
    EXPECT_EQ(Ask(1176, Bytes::Words({1, 0})), Flagged(293782));
}

TEST_F(Setters, BadValuesAndShortRequestsNeverReachTheDriver)
{
    // Bad values lie just outside the range, such as 0 and 8 for 817, which takes 1 to 7. Many
    // sizes miss the limit by one byte: 27 where 28 is needed, or 2007 for code 4, which still
    // accepts 2006. 703 tells two cases apart: 6 and 7 are not supported, 0 and 9 are invalid.
    const struct {
        uint32_t code;
        Bytes request;
        uint32_t status = kInvalidRequest;
    } kCases[] = {
        {817, Word(0)},
        {817, Word(8)},
        {819, Word(0)},
        {819, Word(6)},
        {704, Word(5)},
        {864, Word(0)},
        {864, Word(4)},
        {703, Word(9)},
        {703, Word(0)},
        {815, Word(0)},
        {815, Word(4)},
        {4, Bytes(2007)},
        {703, Word(6), kNotSupported},
        {703, Word(7), kNotSupported},
        {37, Word(4), kInvalidParameter},
        {762, Word(7), kInvalidParameter},
        {975, Word(2), kInvalidParameter},
        {982, Word(2), kInvalidParameter},
        {976, Bytes::Words({3, 0}), kInvalidParameter},
        {976, Bytes::Words({1, 2}), kInvalidParameter},
        {11, Bytes(7)},
        {20, Bytes(27)},
        {23, Bytes(27)},
        {605, Bytes(11)},
        {809, Bytes(35)},
        {838, Bytes(51)},
        {860, Bytes(3)},
        {866, Bytes(1)},
        {880, Bytes(3659)},
        {976, Word(2)},
        {1176, Word(1)},
        {843, Word(1)},
    };
    for (const auto& [code, request, status] : kCases) {
        EXPECT_EQ(Ask(code, request), Refused(status)) << code;
        // The status alone would not show that the check came before the driver was asked.
        EXPECT_TRUE(DriverWasSpared()) << code;
    }
}

TEST_F(Setters, DriverErrorsBecomeTheClientsStatusWords)
{
    // 552 and the diversity codes 20 and 23 translate the same error separately: 5 is 285585 for
    // the first and kInvalidRequest for the other two. In these rows only error 2 tells a
    // diversity get from a set.
    const struct {
        uint32_t error, status, diversityGet, diversitySet;
    } kCases[] = {
        {2, kGeneralFailure, 0x800453D9, 0x800453DA},
        {5, 285585, kInvalidRequest, kInvalidRequest},
        {6, kInvalidParameter, kInvalidRequest, kInvalidRequest},
        {7, kNotSupported, kGeneralFailure, kGeneralFailure},
        {18, 285585, kGeneralFailure, kGeneralFailure},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.error);
        driver.FailTransport(0xFF10000C, row.error);
        driver.FailWithStatus(0xFF100000, row.error);
        EXPECT_EQ(Ask(552), Refused(row.status));
        EXPECT_EQ(Ask(20, Bytes(28)), Refused(row.diversityGet));
        EXPECT_EQ(Ask(23, Bytes(28)), Refused(row.diversitySet));
    }
}

TEST_F(Setters, WhatWasSetCanBeReadBackAlsoByALaterAdapter)
{
    const struct {
        uint32_t set, get;
        Bytes value;
    } kCases[] = {
        {703, 829, Word(4)},
        {704, 830, Word(3)},
        {864, 863, Word(2)},
        {866, 865, Word(1)},
        {872, 871, Word(2)},
        {874, 873, Word(3)},
        {34, 35, Word(1)},
        {841, 842, Word(1)},
        {1176, 1175, Bytes::Words({0, 1})},
        {809, 808, Bytes::Words({1, 44, 0, 0, 6, 0, 0, 0, 0})},
    };
    for (const auto& [set, get, value] : kCases) {
        // Compares the status alone, because 34 succeeds without setting the flag and would not
        // match Served().
        EXPECT_EQ(Send(set, value).status, 0u) << set;
        EXPECT_EQ(Ask(get), Served(value)) << get;
        // The second read has to find the value that outlived the arrival. DriverWasSpared then
        // speaks for that read, not for the requests that Arrive itself sends.
        Arrive();
        EXPECT_EQ(Ask(get), Served(value)) << get;
        EXPECT_TRUE(DriverWasSpared()) << get;
    }
}

TEST_F(Setters, SettingsThatWereNeverStoredAnswerEachInItsOwnWay)
{
    EXPECT_EQ(Ask(829), Refused(kGeneralFailure));
    EXPECT_EQ(Ask(830), Served(Word(1)));
    EXPECT_EQ(Ask(863), Served(Word(1)));
    // Here flag 1 with a status comes with a default, 0 for 871 and 2 for 873. 873 writes just its
    // first word, so the client's 8 comes back untouched.
    EXPECT_EQ(Ask(871, Word(9)), Outcome(1, 0x800403D6, Word(0)));
    EXPECT_EQ(Ask(873, Bytes::Words({9, 8})), Outcome(1, 0x800403D5, Bytes::Words({2, 8})));

    // From here on the whole key is gone and not just single values, so these checks must come
    // last. 1175 still succeeds and answers with zeros.
    adapter.classKey.Delete();
    EXPECT_EQ(Ask(808), Refused(293778));
    EXPECT_EQ(Ask(35), Refused(kGeneralFailure));
    EXPECT_EQ(Ask(1175), Served(Bytes(8)));
}

TEST_F(Setters, ScanWhenAssociatedLeavesTheFlagAsItCame)
{
    // The driver gets the client's 5 as it is, while the registry gets 1.
    EXPECT_EQ(Ask(34, Word(5)), Outcome(0, 0));
    EXPECT_THAT(driver.Sets(0xFF10001D), ElementsAre(Word(5)));
    EXPECT_EQ(Stored("ScanWhenAssociated"), "#1");
}

TEST_F(Setters, ActionGoesOutWithItsOwnType)
{
    EXPECT_EQ(Ask(25), Served());
    EXPECT_EQ(driver.Requests(0xFF10001C).at(0).type, OidType::Action);
}

TEST_F(Setters, ChosenPowerIndexOutlastsABadRequestTheRadioSwitchAndTheAdapter)
{
    EXPECT_EQ(Ask(751), Served());
    EXPECT_THAT(driver.Sets(kOidPowerIndex), ElementsAre(Word(0)));
    EXPECT_EQ(Ask(817, Word(3)), Served());
    // The refused 8 must not disturb the choice before it: 751 below still sends 2, the driver's
    // number for the client's 3.
    EXPECT_EQ(Ask(817, Word(8)), Refused(kInvalidRequest));

    // Turning the radio off sends index 5 but leaves 2 in PowerIndex. If 5 were stored there, the
    // driver would start with its radio off.
    EXPECT_EQ(Ask(750), Served());
    EXPECT_THAT(driver.Sets(kOidPowerIndex), ElementsAre(Word(5)));
    EXPECT_EQ(Stored("PowerIndex"), "2") << "the driver starts with the radio on";
    EXPECT_EQ(Stored(application, "AdapterState"), "#0");
    EXPECT_EQ(Ask(828), Served({0, 0}));

    EXPECT_EQ(Ask(751), Served());
    EXPECT_THAT(driver.Sets(kOidPowerIndex), ElementsAre(Word(2)));
    EXPECT_EQ(Stored(application, "AdapterState"), "#1");
    EXPECT_EQ(Ask(828), Served({1, 0}));

    // The radio is off when the adapter arrives again. Arrival turns it on with the chosen index 2
    // and sets AdapterState back to 1.
    Send(750);
    Arrive();
    EXPECT_EQ(driver.Stored(kOidPowerIndex), Word(2));
    EXPECT_EQ(Stored(application, "AdapterState"), "#1");
}

TEST_F(Setters, RadioThatTheDriverWillNotSwitchStaysAsItWasEverywhere)
{
    // The count runs from the start of the test: a refused switch adds no pulse, and a successful
    // one adds exactly one.
    const auto adapterStatePulses = [this] { return machine.pulses.Count("Global\\OLVAST_ADAPTER_STATE_EVENT"); };
    EXPECT_EQ(Ask(817, Word(3)), Served());
    driver.FailWithStatus(kOidPowerIndex, 1);
    EXPECT_EQ(Ask(750), Refused(kDriverRejected));
    EXPECT_EQ(Stored(application, "AdapterState"), "#1");
    EXPECT_EQ(Stored("PowerIndex"), "2");
    EXPECT_EQ(Ask(828), Served({1, 0}));
    EXPECT_EQ(adapterStatePulses(), 0u);

    driver.Heal(kOidPowerIndex);
    EXPECT_EQ(Ask(750), Served());
    EXPECT_EQ(adapterStatePulses(), 1u);
    driver.FailWithStatus(kOidPowerIndex, 1);
    EXPECT_EQ(Ask(751), Refused(kDriverRejected));
    EXPECT_EQ(Stored(application, "AdapterState"), "#0");
    EXPECT_EQ(Stored("PowerIndex"), "2");
    EXPECT_EQ(Ask(828), Served({0, 0}));
    EXPECT_EQ(adapterStatePulses(), 1u);
}

// However the radio comes back on, the driver is left with an index that keeps it on: the user's choice, else the one
// in force before the radio went off, else index 1. The class key keeps that index for the driver's next start. A
// driver that does not tell its index may still hold the radio-off one.
TEST_F(Setters, RadioThatComesBackOnNeverKeepsTheRadioOffIndex)
{
    // The two choices are named by the client's values, one above the driver's: Choose4 is index
    // 3, and Choose6 is index 5, the very index that turns the radio off.
    enum class Step { Off, On, Choose4, Choose6, HideIndex, Resume, Restart };
    constexpr uint32_t kRadioOff = 5, kDefault = 0;
    const struct {
        const char* way;
        // The index that the class key and the driver hold before the steps; empty when the class
        // key has none.
        std::optional<uint32_t> inForce;
        std::vector<Step> steps;
        uint32_t sent;
    } kWays[] = {
        {"off and on, with no index known", {}, {Step::Off, Step::On}, kDefault},
        {"off and on", 2, {Step::Off, Step::On}, 2},
        {"off twice, then on", 2, {Step::Off, Step::Off, Step::On}, 2},
        {"a choice before off", 2, {Step::Choose4, Step::Off, Step::On}, 3},
        {"a choice while off", 2, {Step::Off, Step::Choose4, Step::On}, 3},
        {"the radio-off index chosen", 2, {Step::Choose6, Step::Off, Step::On}, kDefault},
        {"a resume while off", 2, {Step::Off, Step::Resume}, 2},
        {"a resume while off, with no index known", {}, {Step::Off, Step::Resume}, kDefault},
        {"a new start while off", 2, {Step::Off, Step::Restart}, 2},
        {"a new start with the radio off from before", kRadioOff, {Step::Restart}, kDefault},
        {"a resume while off, by a driver that hides its index", 2, {Step::Off, Step::HideIndex, Step::Resume}, 2},
        {"a new start with the radio off from before, by a driver that hides its index",
         kRadioOff,
         {Step::HideIndex, Step::Restart},
         kDefault},
    };
    // Refuses queries alone. Sets still reach the driver's state, so the index it ends up with can
    // be checked.
    const auto refuseQueries = [this](const OidRequest& request) {
        return request.type == OidType::Query ? OidReply{.status = 1} : driver.ServeFromState(request);
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.way);
        // Takes away the handler that a row with HideIndex leaves behind, before Arrive talks to
        // the driver. The values are deleted after Arrive, because arrival stores a power index of
        // its own.
        driver.On(kOidPowerIndex, {});
        Arrive();
        application.DeleteValue("PowerIndex");
        // An empty inForce compares unequal to any number, so those rows begin with AdapterState
        // at 1.
        application.SetNumber("AdapterState", way.inForce == kRadioOff ? 0 : 1);
        adapter.classKey.DeleteValue("PowerIndex");
        if (way.inForce) {
            adapter.classKey.SetText("PowerIndex", std::to_string(*way.inForce));
            driver.Store(kOidPowerIndex, Word(*way.inForce));
        }
        for (const Step step : way.steps) {
            switch (step) {
            // When the radio is already off, the index in force is 5, and it must not be taken for
            // the one to return to: off twice and then on still expects 2.
            case Step::Off:
                EXPECT_EQ(Ask(750), Served());
                break;
            case Step::On:
                EXPECT_EQ(Ask(751), Served());
                break;
            case Step::Choose4:
                EXPECT_EQ(Ask(817, Word(4)), Served());
                break;
            case Step::Choose6:
                EXPECT_EQ(Ask(817, Word(6)), Served());
                break;
            case Step::HideIndex:
                driver.On(kOidPowerIndex, refuseQueries);
                break;
            case Step::Resume:
                // SendMessageA returns once the window has handled the message, so the checks
                // below see the finished resume.
                SendMessageA(FindWindowA("NelwaClass", "NelwaWindow"), WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, 0);
                break;
            case Step::Restart:
                Arrive();
                break;
            }
        }
        EXPECT_EQ(driver.Stored(kOidPowerIndex), Word(way.sent));
        EXPECT_EQ(Stored("PowerIndex"), std::to_string(way.sent));
        EXPECT_EQ(Stored(application, "AdapterState"), "#1");
        EXPECT_EQ(Ask(828), Served({1, 0}));
    }

    // Relies on the rows above, each of which ends with AdapterState at 1. Arrival must then leave
    // the driver's 3 alone and not send the default 0, as it does after a start with the radio
    // off.
    SCOPED_TRACE("a new start with the radio on and no index chosen leaves the driver's own index");
    driver.On(kOidPowerIndex, {});
    application.DeleteValue("PowerIndex");
    adapter.classKey.DeleteValue("PowerIndex");
    driver.Store(kOidPowerIndex, Word(3));
    Arrive();
    EXPECT_EQ(driver.Stored(kOidPowerIndex), Word(3));
}

} // namespace
} // namespace sim
