/*
 * Checks how a profile record of 3660 bytes is mapped to a 412-byte connection blob and a
 * 1564-byte security blob and back, and which sections a profile needs. Expected results come from
 * tables that pair offsets in a blob with offsets in the record; BlobFrom applies such a table one
 * way and RecordFrom the other. Records and blobs are often filled with telling bytes beforehand,
 * so that a field missed, cut short or misplaced shows when the whole is compared. The last test
 * reads blobs whose texts have no end.
 */
#include "security/profile/profile_util.h"

#include "base/text.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using Util = CProfileMgrUtil;

// Offsets in the record.
enum : size_t {
    kOpMode = 144,
    kAuth = 152,
    kCisco = 156,
    kCipher = 160,
    kType = 200,
    kCertSource = 212,
    kDot1x = 216,
    kEap = 220,
    kInner = 584,
    kOptions = 2640,
    kBand = 3648
};

using Words = std::vector<std::pair<size_t, uint32_t>>;

// A run of bytes that stands at one offset in the blob and at another in the record. It is copied
// unchanged, so one width serves both sides.
struct Place {
    size_t blob;
    size_t record;
    size_t width;
};
using Places = std::vector<Place>;

// Order counts where runs overlap: tables are applied from left to right, so the run written last
// wins.
Places operator+(Places left, const Places& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Carried by the security blob with or without credentials; the tables below are added as a case
// needs them.
const Places kFixed = {{0, 4, 64},      {64, 200, 4},  {68, 2640, 4}, {72, 204, 20}, {252, 516, 68},
                       {320, 3278, 20}, {340, 156, 4}, {344, 152, 4}, {348, 160, 4}};
const Places kLogin = {{92, 224, 160}};
// This table and several below begin at blob offset 352. These forms share the same bytes, so what
// stands there depends on the authentication, the cipher and the EAP kind.
const Places kPsk = {{352, 652, 604}};
const Places kWep = {{352, 164, 29}, {384, 2852, 112}};
// The first four bytes of kTunnel: without credentials the inner method still travels, but the
// text after it does not.
const Places kInnerMethod = {{352, 584, 4}};
const Places kTunnel = {{352, 584, 68}};
// The form for EAP kind 7 mixes settings with credentials, so it is split in two: this part is
// carried in both cases, kKind7Login only with credentials.
const Places kKind7Settings = {{568, 2336, 8}, {576, 584, 4}, {580, 2344, 4}, {648, 2412, 8}};
const Places kKind7Login = {{352, 2120, 210}, {564, 2332, 4}, {584, 2348, 64}, {656, 588, 64}};
const Places kKindText = {{352, 1864, 256}, {608, 588, 64}};
// This run and kCertificate both begin at 956, and the 132 bytes of the latter cover the front of
// these 608.
const Places kExtended = {{956, 1256, 608}};
const Places kCertificate = {{956, 384, 132}};

sim::Bytes With(sim::Bytes record, const Words& words)
{
    // A later pair overwrites an earlier one at the same offset.
    for (const auto& [offset, value] : words)
        record.PutU32(offset, value);
    return record;
}

// Every field is filled to its end with bytes that tell it from its neighbours.
sim::Bytes FullRecord(const Words& words)
{
    sim::Bytes record(3660);
    // The values run from 1 to 251 and never reach 0, so no text ends early by chance. They repeat
    // every 251 bytes, so offsets 256 apart still differ: offset 0 holds 1 and offset 256 holds 6.
    for (size_t at = 0; at < record.size(); ++at)
        record[at] = static_cast<uint8_t>(at % 251 + 1);
    // Each number is one past the end of a text, whose last byte becomes its terminator: the text
    // at 4 ends at 68 and so has its full 63 characters.
    for (const size_t end : {68,   101,  121,  193,  284,  384,  580,  652,  956,  1256, 1544,
                             1864, 2120, 2185, 2314, 2412, 2883, 2910, 2937, 2964, 3299, 3648})
        record[end - 1] = 0;
    // The pattern would make nonsense of these settings, so they get definite values, which words
    // may replace. 59 and 60 keep two lengths within the limit of 60 that reading enforces.
    return With(With(record, {{kCisco, 0x04}, {kOptions, 0x01}, {kType, 0x02}, {444, 59}, {508, 60}}), words);
}

// Bytes of the blob that no run covers stay zero, so a comparison also demands that the mapping
// clears them.
sim::Bytes BlobFrom(const sim::Bytes& record, size_t size, const Places& places)
{
    sim::Bytes blob(size);
    for (const Place& place : places)
        blob.Put(place.blob, record.Slice(place.record, place.width));
    return blob;
}

sim::Bytes RecordFrom(const sim::Bytes& blob, const Places& places)
{
    sim::Bytes record(3660);
    for (const Place& place : places)
        record.Put(place.record, blob.Slice(place.blob, place.width));
    return record;
}

sim::Bytes SecurityBlobOf(const sim::Bytes& record, bool credentials = true)
{
    auto profile = ReadPadded<ProfileRecord>(record);
    // The blob starts full of 0xEE, so a byte that the mapping neither sets nor clears stands out.
    auto blob = ReadPadded<IHV_SEC_BLOB>(Bytes(1564, 0xEE));
    Util::MapProfile2SecurityBlob(profile, blob, credentials);
    return AsBytes(blob);
}

// The record given is what the profile holds before the blob is read into it; without one the
// profile is all zero.
sim::Bytes ReadSecurityBlob(const sim::Bytes& blob, const sim::Bytes& record = {})
{
    auto profile = ReadPadded<ProfileRecord>(record);
    Util::MapSecurityBlob2Profile(ReadPadded<IHV_SEC_BLOB>(blob), profile);
    return AsBytes(profile);
}

TEST(Profile, StartsWithItsDefaults)
{
    // Starting from a full record, the test passes only if everything but the defaults is cleared
    // to zero.
    auto profile = ReadPadded<ProfileRecord>(FullRecord({}));
    Util::InitIhvProfile(profile);
    EXPECT_EQ(sim::Bytes(AsBytes(profile)), With(sim::Bytes(3660), {{kOpMode, 1},
                                                                    {kAuth, 1},
                                                                    {kCipher, 1},
                                                                    {kType, 1},
                                                                    {2420, 1},
                                                                    {2472, 1},
                                                                    {2844, 1},
                                                                    {3220, 1},
                                                                    {3380, 1},
                                                                    {kBand, 3}}));
}

TEST(Profile, PredicatesTellWhichSectionsItNeeds)
{
    // S: security blob, C: connection blob, N: the system's own node, M: the system alone can express it.
    const std::pair<Words, const char*> cases[] = {
        {{}, "N"},
        {{{kAuth, 1}}, "NM"},
        {{{kAuth, 1}, {kDot1x, 1}}, "N"},
        {{{kAuth, 2}}, "NM"},
        {{{kAuth, 6}}, "NM"},
        {{{kAuth, 5}, {kEap, 4}}, "N"},
        {{{kEap, 3}}, "NM"},
        {{{kEap, 5}}, "NM"},
        {{{kCisco, 0x80}}, "SN"},
        {{{kAuth, 4}, {kType, 0x101}}, "SC"},
        {{{kType, 0x10}}, "CN"},
        {{{kCisco, 0x800}}, "CN"},
        {{{kCisco, 0x200}}, "N"},
        {{{kBand, 1}}, "CN"},
        {{{kBand, 2}}, "CN"},
        {{{101, 'A'}}, "CN"},
        {{{3388, 'A'}}, "CN"},
        {{{kOpMode, 2}, {kBand, 1}}, "NM"},
    };
    // Some cases differ in a single field: kAuth 1 alone gives NM, but kDot1x with it drops the M,
    // and kBand 1 gives CN, but NM once kOpMode is 2.
    for (const auto& [words, expected] : cases) {
        const auto profile = ReadPadded<ProfileRecord>(With({}, words));
        // A predicate's result is used as the length of a string, so true adds its letter and
        // false adds nothing.
        const std::string found = std::string(Util::SecurityBlobRequired(profile), 'S') +
                                  std::string(Util::ConnectionBlobRequired(profile), 'C') +
                                  std::string(Util::MSMNodeRequired(profile), 'N') +
                                  std::string(Util::IsMSProfile(profile), 'M');
        EXPECT_EQ(found, expected) << testing::PrintToString(words);
    }
}

TEST(Profile, SecondFormsTestTheSettingsAlone)
{
    // c: connection blob by its own settings, m: expressible by the settings, K: CCKM, E: an EAP method,
    // X: certificate part, Y: extended certificate part.
    const std::pair<Words, const char*> cases[] = {
        {{}, ""},
        {{{kAuth, 2}, {kType, 0x101}}, "m"},
        {{{kBand, 1}}, ""},
        {{{kType, 0x100}}, ""},
        {{{kType, 0x04}, {kCisco, 0x80}}, "cK"},
        {{{kOpMode, 2}, {kCisco, 0x400}}, "m"},
        {{{kEap, 3}}, "mEX"},
        {{{kEap, 3}, {kCertSource, 3}}, "mEXY"},
        {{{kEap, 5}, {kInner, 7}, {kCertSource, 3}}, "mEXY"},
        {{{kEap, 5}, {kInner, 6}, {kCertSource, 3}}, "mE"},
        {{{kEap, 7}, {kInner, 7}, {kCertSource, 3}}, "E"},
    };
    // The band and the type counted in the test before but not here: kBand 1 gives no c, and kAuth
    // 2 with type 0x101 still gives m. The certificate parts depend on the method: kEap 5 has them
    // with inner method 7 but not with 6, and for kEap 3 the extended part appears once
    // kCertSource is 3.
    for (const auto& [words, expected] : cases) {
        const auto profile = ReadPadded<ProfileRecord>(With({}, words));
        const std::string found =
            std::string(Util::ConnectionBlobRequiredIgnoringBandAndType(profile), 'c') +
            std::string(Util::IsMSProfileIgnoringType(profile), 'm') + std::string(Util::UsesCckm(profile), 'K') +
            std::string(Util::HasEapMethod(profile), 'E') + std::string(Util::UsesCertificate(profile), 'X') +
            std::string(Util::UsesExtendedCertificate(profile), 'Y');
        EXPECT_EQ(found, expected) << testing::PrintToString(words);
    }
}

TEST(ConnectionBlob, CarriesItsFieldsButGivesNoNamesBack)
{
    // These fields go both ways. The 97 bytes at record offset 4 are added below for writing only,
    // since reading leaves the profile's names alone.
    const Places readBack = {{0, 0, 4},        {4, 200, 4},   {105, 101, 20},  {126, 148, 2}, {128, 2640, 4},
                             {132, 3388, 260}, {392, 156, 4}, {396, 3648, 12}, {408, 2420, 4}};
    const sim::Bytes record = FullRecord({});
    auto blob = ReadPadded<IHV_CONN_BLOB>(Bytes(412, 0xEE));
    Util::MapProfile2ConnectionBlob(ReadPadded<ProfileRecord>(record), blob);
    EXPECT_EQ(sim::Bytes(AsBytes(blob)), BlobFrom(record, 412, readBack + Places{{8, 4, 97}}));

    ProfileRecord profile{};
    // This option is set beforehand and has to vanish: the connection blob replaces the options,
    // whereas the security blob adds to them.
    profile.ProfileOptions = 0x20;
    Util::MapConnectionBlob2Profile(blob, profile);
    EXPECT_EQ(sim::Bytes(AsBytes(profile)), RecordFrom(AsBytes(blob), readBack));
}

TEST(ConnectionBlob, NeverCarriesAVendorSecurityType)
{
    ProfileRecord profile{};
    profile.ProfileType = 0x101;
    IHV_CONN_BLOB blob;
    Util::MapProfile2ConnectionBlob(profile, blob);
    // Type 0x101 goes out as 0. On the way back, neither that 0 nor a blob's 0x104 replaces the
    // type that the profile has.
    EXPECT_EQ(blob.ProfileType, 0u);
    Util::MapConnectionBlob2Profile(blob, profile);
    blob.ProfileType = 0x104;
    Util::MapConnectionBlob2Profile(blob, profile);
    EXPECT_EQ(profile.ProfileType, 0x101u);
}

TEST(SecurityBlob, CarriesTheFormsThatApplyAndCredentialsOnlyWhenAsked)
{
    // forms lists the runs expected on top of kFixed and kLogin, withoutCredentials those on top
    // of kFixed alone, none by default. Option 0x20 keeps the certificate form out unless the
    // method itself needs a certificate: kEap 4 has only the tunnel then, while kEap 3 still has
    // the certificate.
    const struct {
        Words words;
        Places forms;
        Places withoutCredentials = {};
    } cases[] = {
        {{{kEap, 1}}, kCertificate},
        {{{kAuth, 4}, {kOptions, 0x20}}, kPsk},
        {{{kAuth, 6}}, kPsk + kCertificate},
        {{{kCipher, 2}}, kWep + kCertificate},
        {{{kCipher, 5}, {kOptions, 0x20}}, kWep},
        {{{kCipher, 6}, {kEap, 3}, {kOptions, 0x20}}, kCertificate},
        {{{kEap, 4}, {kInner, 7}, {kCertSource, 3}, {kOptions, 0x20}}, kTunnel, kInnerMethod},
        {{{kEap, 5}, {kInner, 6}, {kOptions, 0x20}}, kTunnel, kInnerMethod},
        {{{kEap, 5}, {kInner, 7}, {kOptions, 0x20}}, kTunnel + kCertificate, kInnerMethod},
        {{{kEap, 6}}, kKindText + kCertificate},
        {{{kEap, 8}}, kKindText + kCertificate},
        {{{kEap, 7}}, kKind7Settings + kKind7Login + kCertificate, kKind7Settings},
    };
    for (const auto& [words, forms, withoutCredentials] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        const sim::Bytes record = FullRecord(words);
        const Places all = kFixed + kLogin + forms;
        const sim::Bytes blob = BlobFrom(record, 1564, all);
        EXPECT_EQ(SecurityBlobOf(record), blob);
        EXPECT_EQ(SecurityBlobOf(record, false), BlobFrom(record, 1564, kFixed + withoutCredentials));
        // Reading fills only the runs that the blob's own settings select, so the rest of the
        // empty profile has to stay zero.
        EXPECT_EQ(ReadSecurityBlob(blob), RecordFrom(blob, all));
    }
}

TEST(SecurityBlob, CertificateFormLiesOverTheExtendedOne)
{
    const sim::Bytes record = FullRecord({{kEap, 3}, {kCertSource, 3}});
    const sim::Bytes blob = SecurityBlobOf(record);
    EXPECT_EQ(blob, BlobFrom(record, 1564, kFixed + kLogin + kExtended + kCertificate));
    const sim::Bytes read = ReadSecurityBlob(blob);
    // The certificate form is written last, at blob offsets 956 to 1087, where the extended form
    // has its front. So record offset 1256 receives what came from 384. Offset 1544 maps to blob
    // offset 1244, past the overlap, and survives.
    EXPECT_EQ(read.Slice(1256, 32), record.Slice(384, 32));
    EXPECT_EQ(read.Slice(1544, 320), record.Slice(1544, 320));
}

TEST(SecurityBlob, ShortOuterIdentityLeavesTheWepKeysBeneathIt)
{
    // Both forms apply here. The identity begins at blob offset 356 and may fill 64 bytes, while
    // the first key lies at 388, inside that room. Both come through because only the text and its
    // terminator are written, five bytes for anon.
    const sim::Bytes record =
        With(sim::Bytes(3660), {{kCipher, 3}, {kEap, 4}}).PutText(588, "anon").PutText(2856, "0011223344");
    const sim::Bytes read = ReadSecurityBlob(SecurityBlobOf(record));
    EXPECT_EQ(read.Text(588), "anon");
    EXPECT_EQ(read.Text(2856), "0011223344");
}

TEST(SecurityBlob, CckmHidesTheEapKindAndOptionsAddUp)
{
    const sim::Bytes record = FullRecord({{kCisco, 0x80}, {kEap, 5}});
    const sim::Bytes blob = SecurityBlobOf(record);
    // The blob's eight bytes at 84, which hold kDot1x and kEap, are written as zero, yet the forms
    // carried are still those of the record's kind 5.
    EXPECT_EQ(blob, BlobFrom(record, 1564, kFixed + kLogin + kTunnel + kCertificate).PutU64(84, 0));

    // With kind 0 in the blob the tunnel form is not read, so the profile keeps its inner method
    // 2. The options are joined: 0x20 and 0x01 make 0x21.
    const sim::Bytes read = ReadSecurityBlob(blob, With({}, {{kEap, 5}, {kInner, 2}, {kOptions, 0x20}}));
    EXPECT_EQ(read.U32(kEap), 0u);
    EXPECT_EQ(read.U32(kInner), 2u);
    EXPECT_EQ(read.U32(kOptions), 0x21u);
}

TEST(SecurityBlob, WepKeysGivenAsTextTravelAsHex)
{
    // The 1 at 2852 marks the keys as text. Text keys stand 64 bytes apart from 2964 on, so 3156
    // is the fourth. In the blob the hex keys stand 27 apart from 388 on, so the fourth is at 388
    // + 3 * 27 = 469.
    const sim::Bytes record = With(sim::Bytes(3660), {{kCipher, 3}, {2852, 1}})
                                  .PutText(2964, "abcde")
                                  .PutText(3156, "thirteen char, and more");
    const sim::Bytes blob = SecurityBlobOf(record);
    EXPECT_EQ(blob.Text(388), "6162636465");
    // Only 13 characters are taken, since their 26 hex digits and a terminator fill the 27 bytes;
    // the rest of the text is lost.
    EXPECT_EQ(blob.Text(469), "746869727465656E2063686172");
    EXPECT_EQ(ReadSecurityBlob(blob).Text(2964), "abcde");
    EXPECT_EQ(ReadSecurityBlob(blob).Text(3156), "thirteen char");
}

TEST(HostileBlob, LeavesTerminatedTextsAndLengthsThatFit)
{
    // Every byte is the letter A, so no text ends by itself; the words only choose which forms are
    // read.
    const auto read = [](const Words& words) { return ReadSecurityBlob(With(sim::Bytes(1564, 'A'), words)); };
    // Each length is the most that a field of the record holds beside its terminator: the 64 bytes
    // at 4 give 63 characters.
    const std::pair<sim::Bytes, Words> cases[] = {
        {read({{344, 6}}), {{4, 63}, {224, 59}, {284, 99}, {516, 63}, {656, 299}, {956, 299}, {3278, 20}}},
        {read({{348, 3}, {88, 7}}),
         {{166, 26}, {2856, 26}, {2937, 26}, {2120, 64}, {2185, 128}, {2348, 63}, {588, 63}}},
        {read({{88, 3}, {80, 3}}), {{1288, 255}, {1608, 255}}},
        {read({{88, 6}}), {{1864, 255}}},
    };
    for (const auto& [record, texts] : cases) {
        for (const auto& [offset, length] : texts)
            EXPECT_EQ(record.Text(offset).size(), length) << offset;
        // Both lengths arrive as 0x41414141 and have to be cut to 60.
        EXPECT_EQ(record.U32(444), 60u);
        EXPECT_EQ(record.U32(508), 60u);
    }

    ProfileRecord profile{};
    Util::MapConnectionBlob2Profile(ReadPadded<IHV_CONN_BLOB>(Bytes(412, 'A')), profile);
    EXPECT_EQ(TextOf(profile.MandatoryAp).size(), 19u);
    EXPECT_EQ(TextOf(profile.ConnText).size(), 259u);
}

} // namespace
} // namespace tavrix
