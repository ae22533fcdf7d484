/*
 * Checks how a client's queries become OID requests to a simulated driver, and how the driver's
 * answers are reshaped into the client's reply. A test puts an answer or a failure into the
 * driver, sends a request code through Ask and compares the outcome; the driver's log then shows
 * what it was asked. Simple queries run from one table, while queries for counters meet a handler
 * that answers ordinals with their own ids, so that a misplaced counter shows up. Whatever arrival
 * reads must be stored before Arrive is called.
 */
#include "tests/support/request_fixture.h"

namespace sim {
namespace {

using Queries = RequestTest<Generation::Cyrrel>;

constexpr uint32_t kOidOrdinals = 0xFF100012;
constexpr uint32_t kOidStatusWord = 0xFF100009;

struct Query {
    uint32_t code;
    uint32_t oid;
    uint32_t blockLength; // 0 for a standard OID.
    Bytes answer;
    Bytes reply;
    Bytes request = {};
};

// The driver gives four bytes more than the reply holds, so copying its whole answer would fail
// the test. A block length is 12 bytes plus the data, 18 for 6 and 28 for 16, but not below 16 in
// these rows.
Query Copied(uint32_t code, uint32_t oid, uint32_t blockLength, size_t size)
{
    return {code, oid, blockLength, Counting(size + 4), Counting(size)};
}

Query Mapped(uint32_t code, uint32_t oid, uint32_t answer, uint32_t reply)
{
    return {code, oid, 16, Word(answer), Word(reply)};
}

// What a reply does not write goes back as the client sent it.
Bytes Kept(size_t size)
{
    return Bytes(size, 0xEE);
}

// Halves and lengths are where these rows are strict. 818 reads the upper half as signed: -1 and 1
// give 1, 25 gives 2, 26 gives 3. 875 widens the upper half 0xFFFE to -2. 869 takes 0x100 as on,
// whereas 876 takes 0x10000 as off. 973 counts whole 6-byte entries: 13 bytes make 2, and a length
// of ~0u is held to 40, which fills the 248-byte reply after its first 8 bytes.
const Query kQueries[] = {
    Copied(2, 0x01010101, 0, 6),
    Copied(556, 0x01010102, 0, 6),
    Copied(18, 0x00010107, 0, 4),
    Copied(855, 0x0D020212, 0, 200),
    Copied(5, 0xFF100002, 18, 6),
    Copied(21, 0xFF100002, 18, 6),
    Copied(7, 0xFF100003, 20, 8),
    Copied(14, 0xFF100004, 16, 2),
    Copied(29, 0xFF100005, 28, 16),
    Copied(550, 0xFF10000B, 16, 4),
    Copied(554, 0xFF10001E, 16, 4),
    Copied(604, 0xFF100011, 24, 12),
    Copied(753, 0xFF100021, 16, 4),
    Copied(834, 0xFF100051, 16, 4),
    Copied(835, 0xFF100052, 36, 24),
    Copied(836, 0xFF100053, 16, 3),
    Copied(952, 0xFF100300, 16, 4),
    Mapped(24, 0xFF100006, 0, 1),
    Mapped(811, 0xFF100006, 2, 3),
    Mapped(818, 0xFF100010, 0xFFFF0000, 1),
    Mapped(818, 0xFF100010, 1 << 16, 1),
    Mapped(818, 0xFF100010, 25 << 16, 2),
    Mapped(818, 0xFF100010, 26 << 16, 3),
    Mapped(818, 0xFF100010, 75 << 16, 4),
    Mapped(818, 0xFF100010, 101 << 16, 5),
    Mapped(875, 0xFF100010, 0xFFFE0007, 0xFFFFFFFE),
    Mapped(869, 0xFF100029, 0x100, 1),
    Mapped(876, 0xFF100120, 0x10000, 0),
    Mapped(878, 0xFF100119, 2, 1),
    {816, 0xFF10000F, 16, Word(0x106), Bytes::Words({7, 7})},
    {653, 0xFF100017, 16, {1}, {1}},
    {653, 0xFF100017, 16, {2}, {0}},
    {918, 0xFF100137, 16, Word(0), {1}},
    {918, 0xFF100137, 16, Word(0x100), {0}},
    {810, 0xFF100007, 46, Bytes(34, 0xFF), Word(0x1EFF)},
    {810, 0xFF100007, 46, Bytes(34).PutU16(0, 2).PutU16(14, 1).PutU16(16, 1), Word(0x280)},
    {823, 0xFF100014, 52, Counting(32).AddU16(1).AddU16(64).AddU16(0x1234),
     Counting(32).AddU32(2).AddU32(64).AddU16(0x1234).Add(Kept(2)), Kept(44)},
    {823, 0xFF100014, 52, Bytes(32).AddU16(2).AddU16(128), Bytes(42).Add(Kept(2)), Kept(44)},
    {822, 0xFF100015, 30, Counting(12).AddU16(8), Kept(24).Put(6, Counting(9)).PutU16(16, 0x0C0B).PutU32(20, 8),
     Kept(24)},
    {822, 0xFF100015, 30, Bytes(12).AddU16(3), Bytes(24)},
    {905, 0xFF100055, 62, Counting(50), Kept(56).Put(4, Counting(42)), Kept(56)},
    {973, 0xFF100134, 1512, Bytes::Words({240, 13}).Add(Counting(18)), Bytes(248).PutU32(4, 2).Put(8, Counting(12))},
    {973, 0xFF100134, 1512, Bytes::Words({240, ~0u}).Add(Counting(600)), Bytes::Words({0, 40}).Add(Counting(240))},
    {760, kOidOrdinals, 1512, Bytes(6).AddU32(0x12345678), Word(0x12345678)},
    {761, kOidOrdinals, 1512, Bytes(6).AddU32(1), {1}},
    {761, kOidOrdinals, 1512, Bytes(6).AddU32(2), {0}},
};

TEST_F(Queries, DriversAnswerComesBackInTheClientsForm)
{
    Arrive();
    for (const Query& query : kQueries) {
        SCOPED_TRACE(Format("request %u answered with %s", query.code, query.answer.Hex().c_str()));
        driver.Store(query.oid, query.answer);
        EXPECT_EQ(Ask(query.code, query.request), Served(query.reply));
        // Rows that share an OID still expect one request each, so the log has to cover the latest
        // Ask alone.
        const auto sent = driver.Requests(query.oid);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, OidType::Query);
        EXPECT_EQ(sent[0].blockLength, query.blockLength);
    }
}

TEST_F(Queries, DriversFailureComesBackWithoutData)
{
    Arrive();
    for (const Query& query : kQueries) {
        driver.FailTransport(query.oid, 1);
        EXPECT_EQ(Ask(query.code, query.request), Refused(kDriverRejected)) << query.code;
    }
    // The ordinals' OID still fails from the loop above, which is what stops 4, 32, 813, 815 and
    // 981. The word 1 is there for 815, which turns down 0 and 4 before asking the driver.
    driver.FailWithStatus(0xFF100110, 1);
    driver.FailWithStatus(0xFF100111, 1);
    driver.FailWithStatus(kOidCapabilities, 1);
    for (const uint32_t code : {4, 32, 813, 815, 820, 821, 845, 981})
        EXPECT_EQ(Ask(code, Word(1)), Refused(kDriverRejected)) << code;
}

TEST_F(Queries, ValueThatHasNoMeaningIsNotPassedOn)
{
    Arrive(); // which sends a power index of its own
    // Stored after Arrive, whose own power index would replace the 7. Indexes are passed on plus
    // one, as 0x106 in the table gives 7, so this 7 would become 8, more than a client may set.
    driver.Store(0xFF100006, Word(3));
    driver.Store(0xFF10000F, Word(7));
    EXPECT_EQ(Ask(24), Refused(285536));
    EXPECT_EQ(Ask(816), Refused(285536));
}

TEST_F(Queries, SelectorChoosesTheColumnOfTheAntennaDiversity)
{
    // The selector is the request's seventh word. With 1, the driver's three values go into the
    // second word of each pair, and the driver is sent a last word of 1; with 2, they go into the
    // first words, and it is sent zeros.
    driver.Store(0xFF100000, Bytes::Words({1, 2, 3}));
    EXPECT_EQ(Ask(20, Kept(24).AddU32(1)), Served(Bytes::Words({0, 1, 0, 2, 0, 3, 1})));
    EXPECT_EQ(driver.Requests(0xFF100000).at(0).data, Bytes::Words({0, 0, 0, 1}));
    EXPECT_EQ(Ask(20, Kept(24).AddU32(2)), Served(Bytes::Words({1, 0, 2, 0, 3, 0, 2})));
    EXPECT_EQ(driver.Requests(0xFF100000).at(0).data, Bytes(16));
}

TEST_F(Queries, VersionTextsAreCutToTheirFields)
{
    adapter.classKey.SetText("DriverVersion", "13.4.0.9");
    // The first text fills its 32 bytes without a terminator and is cut to 31 letters. The gaps in
    // the reply are zero although the request came filled with 0xEE, so this reply is cleared
    // before it is written.
    driver.Store(0xFF100013, Bytes(96).PutText(0, std::string(32, 'a')).PutText(32, "second").PutText(64, "third"));
    driver.Store(0xFF100110, Bytes().AddU16(3).AddU16(4));
    EXPECT_EQ(Ask(820, Kept(260)), Served(Bytes(260)
                                              .PutU32(0, 0x30004)
                                              .PutText(4, "13.4.0.9")
                                              .PutText(100, std::string(31, 'a'))
                                              .PutText(196, "second")
                                              .PutText(228, "third")));
}

// The driver gives each ordinal its own id as its value.
class Ordinals : public Queries {
protected:
    Ordinals()
    {
        // A request is a 16-bit count and then 4-byte entries, each an id and the size 4. The
        // answer repeats them with 0xFFFF in place of the count and appends a 32-bit value per
        // entry, so a single value stands at byte 6. 0xF702 gets the signal instead of its id.
        driver.On(kOidOrdinals, [this](const OidRequest& request) {
            const size_t count = request.data.U16(0);
            Bytes answer = request.data.Slice(0, 2 + 4 * count).PutU16(0, 0xFFFF);
            for (size_t entry = 0; entry < count; ++entry) {
                const uint16_t id = request.data.U16(2 + 4 * entry);
                answer.AddU32(id == 0xF702 ? signal.load() : id);
                EXPECT_EQ(request.data.U16(4 + 4 * entry), 4);
            }
            EXPECT_EQ(request.marker, 1);
            return OidReply{answer};
        });
    }

    std::atomic<int32_t> signal = 0;
};

// A table of 88 words, filled in runs.
struct RateTable {
    RateTable& At(size_t word, std::initializer_list<uint32_t> values)
    {
        bytes.Put(4 * word, Bytes::Words(values));
        return *this;
    }

    RateTable& Run(size_t word, uint32_t first, uint32_t last)
    {
        for (uint32_t id = first; id <= last; ++id)
            At(word++, {id});
        return *this;
    }

    RateTable& WithScalars()
    {
        return At(16, {0xF302, 0xF040, 0xF006}).At(35, {0xF01F}).At(52, {0xF433, 0xF435, 0xF400}).At(71, {0xF419});
    }

    Bytes bytes = Bytes(352);
};

TEST_F(Ordinals, EachRateCounterLandsInItsColumn)
{
    RateTable a, b, g, n;
    a.WithScalars().At(0, {0x8, 0x10, 0x40, 0x80, 0x200, 0x400, 0x800, 0x1000});
    a.Run(19, 0xF00B, 0xF012).Run(36, 0xF024, 0xF02B).Run(55, 0xF405, 0xF40C).Run(72, 0xF41E, 0xF425);
    b.WithScalars().At(0, {0x1, 0x2, 0x4, 0x20});
    b.Run(19, 0xF007, 0xF00A).Run(36, 0xF020, 0xF023).Run(55, 0xF401, 0xF404).Run(72, 0xF41A, 0xF41D);
    g.WithScalars().At(0, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x200, 0x400, 0x800, 0x1000});
    g.Run(19, 0xF013, 0xF01E).Run(36, 0xF02C, 0xF037).Run(55, 0xF40D, 0xF418).Run(72, 0xF426, 0xF431);
    // These must follow the runs, which they overwrite. The ids 0xF410 and 0xF429 belong to rate
    // 0x20 in the sixth column, so the two ids after each of them move up to the fourth and fifth.
    g.At(58, {0xF411, 0xF412, 0xF410}).At(75, {0xF42A, 0xF42B, 0xF429});
    for (uint32_t column = 0; column < 16; ++column)
        n.At(column, {0x2000u << column});
    n.Run(19, 0xFC01, 0xFC10).Run(36, 0xFC12, 0xFC21).Run(55, 0xFD01, 0xFD10).Run(72, 0xFD12, 0xFD21);
    n.At(17, {0xFC34, 0xFC00}).At(35, {0xFC11}).At(53, {0xFD22, 0xFD00}).At(71, {0xFD11});

    EXPECT_EQ(Ask(815, Word(1)), Served(a.bytes));
    EXPECT_EQ(Ask(815, Kept(352).PutU32(0, 2)), Served(b.bytes));
    EXPECT_EQ(Ask(815, Word(3)), Served(g.bytes));
    EXPECT_EQ(Ask(981), Served(n.bytes));
}

TEST_F(Ordinals, LinkCountersFollowTheClientsTwoWords)
{
    EXPECT_EQ(Ask(32, Bytes::Words({5, 6, 7})),
              Served(Bytes::Words({5, 6, 0xF703, 0xF500, 0xF501, 0xF03D, 0xF03E, 0xF502, 0xF508, 0xF503, 0xF507, 0xF505,
                                   0xF506, 0xF504, 0xF042, 0xF038, 0xF701, 0xF03A, 0xF700})));
    EXPECT_EQ(Ask(760), Served(Word(0xF60D)));
    Send(761);
    EXPECT_EQ(driver.Requests(kOidOrdinals).at(0).data.U16(2), 0xF606);
}

TEST_F(Ordinals, OnlyTheValueOneReadsAsOn)
{
    for (const auto& [value, on] : {std::pair{1u, uint8_t{1}}, {2u, uint8_t{0}}, {0u, uint8_t{0}}}) {
        const uint32_t answer = value;
        driver.On(kOidOrdinals,
                  [answer](const OidRequest& request) { return OidReply{request.data.Slice(0, 6).AddU32(answer)}; });
        EXPECT_EQ(Ask(761), Served(Bytes{on})) << value;
    }
}

TEST_F(Ordinals, ClientsOwnListGetsNoMoreThanTheDriverReturned)
{
    const Bytes list = Bytes().AddU16(1).AddU16(0xF123).AddU16(4).AddU32(0);
    const Bytes answer = Bytes(list).PutU16(0, 0xFFFF).PutU32(6, 0xF123);
    EXPECT_EQ(Ask(4, list), Served(answer));
    EXPECT_EQ(Send(4, Bytes(2006)).length, 2006u);

    // Twenty bytes of the size that the driver reports are not data: 26 leaves 6, and 3 leaves
    // nothing instead of wrapping round. 100000 is held to the list's own 10 bytes.
    for (const auto& [returned, size] : {std::pair{100000, 10}, {26, 6}, {3, 0}}) {
        driver.LieAboutSize(kOidOrdinals, returned);
        EXPECT_EQ(Ask(4, list), Served(answer.Slice(0, size))) << returned;
    }
}

TEST_F(Ordinals, LinkQualityFollowsTheSignalOnlyWhileTheLinkIsUp)
{
    const auto quality = [](uint32_t level) {
        return Served(Bytes::Words({level, 0xF703, -100u, -40u, 0xF700, 0xF701, 0xF03A}));
    };
    EXPECT_EQ(Ask(813), quality(2));

    // With 0x80 the level is 1. The signal is 0 here, which on a link that is up would give 3, as
    // -5 and 20 do below, so it has no say.
    driver.Store(kOidStatusWord, Word(0x80));
    Arrive();
    EXPECT_EQ(Ask(813), quality(1));
    EXPECT_EQ(driver.Requests(kOidOrdinals).size(), 1u);

    driver.Store(kOidStatusWord, Word(0xA0));
    Arrive();
    // A bound belongs to the lower level: 20 gives 3 and 21 gives 4. The signal is read as signed;
    // as an unsigned number -5 would land at the top.
    for (const auto& [percent, level] : {std::pair{-5, 3}, {20, 3}, {21, 4}, {41, 5}, {80, 6}, {81, 7}}) {
        signal = percent;
        EXPECT_EQ(Ask(813), quality(level)) << percent;
    }
}

} // namespace
} // namespace sim
