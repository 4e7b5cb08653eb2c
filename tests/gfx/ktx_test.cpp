// The KTX reader: the program's key/value flags and the container checks.
#include "gfx/ktx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gfx/ktx_builder.hpp"

namespace qar::gfx::test {
namespace {

// A KTX key/value entry is the key, a NUL and the value; make_ktx adds the length word and the
// padding.
std::string pair(std::string_view key, std::string_view value) {
    std::string p(key);
    p += '\0';
    p += value;
    return p;
}

// With no pairs the flags are TEXTURE_SRGB alone. DQColorSpace Linear clears it, a later pair
// overrides an earlier one, and keys without the DQ prefix change nothing.
TEST(KtxFlags, KeyValuePairsSetTheFlags) {
    struct Case {
        const char* name;
        std::vector<std::string> pairs;
        std::uint64_t flags;
    } cases[] = {
        {"no key/value data: sRGB, repeat", {}, TEXTURE_SRGB},
        {"clamp v", {pair("DQClamp", "V")}, TEXTURE_SRGB | SAMPLER_V_CLAMP},
        {"clamp u and v", {pair("DQClamp", "UV")}, TEXTURE_SRGB | SAMPLER_U_CLAMP | SAMPLER_V_CLAMP},
        {"linear", {pair("DQColorSpace", "Linear")}, 0},
        {"linear then sRGB", {pair("DQColorSpace", "Linear"), pair("DQColorSpace", "SRGB")}, TEXTURE_SRGB},
        {"linear and clamp", {pair("DQColorSpace", "Linear"), pair("DQClamp", "UV")}, SAMPLER_U_CLAMP | SAMPLER_V_CLAMP},
        {"other keys are ignored", {pair("KTXorientation", "S=r,T=d"), pair("DQClamp", "V")},
         TEXTURE_SRGB | SAMPLER_V_CLAMP},
        {"pairs under 2 bytes are ignored", {"D", ""}, TEXTURE_SRGB},
    };
    for (const Case& c : cases) {
        const std::string ktx = make_ktx(2, 2, c.pairs);
        EXPECT_EQ(read_ktx_flags(ktx.data(), ktx.size()), c.flags) << c.name;
    }
}

TEST(KtxFlags, ClampUvPairIsOnePairWithPadding) {
    // Offset 60 is the header word that holds the key/value block's byte length.
    const std::string ktx = make_ktx(2, 2, {pair("DQClamp", "UV")});
    // Block length 16: the length word, 10 bytes and 2 bytes of padding.
    EXPECT_EQ(std::uint8_t(ktx[60]), 16);
    EXPECT_EQ(read_ktx_flags(ktx.data(), ktx.size()), TEXTURE_SRGB | SAMPLER_U_CLAMP | SAMPLER_V_CLAMP);
}

// The refusal prints a line naming the source, then the pair's raw bytes, on standard error.
TEST(KtxFlags, UnknownDqPairIsRefusedWithItsBytesOnStandardError) {
    const std::string ktx = make_ktx(2, 2, {pair("DQFoo", "Bar")});
    testing::internal::CaptureStderr();
    EXPECT_THROW(read_ktx_flags(ktx.data(), ktx.size()), KtxError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("Unknown flags in (Unknown)\n") + pair("DQFoo", "Bar") + "\n");

    // "DQ" alone (2 bytes) is already a flag pair, and an unknown one.
    const std::string dq = make_ktx(2, 2, {"DQ"});
    testing::internal::CaptureStderr();
    EXPECT_THROW(read_ktx_flags(dq.data(), dq.size()), KtxError);
    // Only the throw matters here; the captured output is discarded so it does not leak into the
    // test log.
    testing::internal::GetCapturedStderr();
}

TEST(KtxFlags, BigEndianFileIsRefusedOnStandardOutput) {
    std::string ktx = make_ktx(2, 2, {});
    // make_ktx writes the endianness word 0x04030201 little-endian, as 01 02 03 04 at byte 12;
    // reversing those bytes marks the file as big-endian.
    ktx[12] = 0x04;  // 04 03 02 01: written big-endian
    ktx[13] = 0x03;
    ktx[14] = 0x02;
    ktx[15] = 0x01;
    testing::internal::CaptureStdout();
    try {
        read_ktx_flags(ktx.data(), ktx.size());
        ADD_FAILURE() << "no error";
    } catch (const KtxError& e) {
        EXPECT_STREQ(e.what(), "Corrupt file");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Big-endian KTX files not supported\n");
    EXPECT_THROW(parse_ktx(ktx.data(), ktx.size()), KtxError);
}

TEST(KtxFlags, BlockRunningPastTheDataIsRefused) {
    std::string ktx = make_ktx(2, 2, {pair("DQClamp", "UV")});
    // Byte 64, right after the 64-byte header, is the low byte of the pair's length word, so it
    // now claims 255 bytes.
    ktx[64] = char(0xff);  // the pair claims more bytes than the file has
    testing::internal::CaptureStderr();
    EXPECT_THROW(read_ktx_flags(ktx.data(), ktx.size()), KtxError);
    testing::internal::GetCapturedStderr();
    // 40 bytes end partway through the 64-byte header.
    const std::string header = make_ktx(2, 2, {}).substr(0, 40);
    testing::internal::CaptureStderr();
    EXPECT_THROW(read_ktx_flags(header.data(), header.size()), KtxError);
    testing::internal::GetCapturedStderr();
}

TEST(KtxParse, ReadsTheMipChain) {
    // A 4 by 2 image with three levels halves to 2 by 1, then 1 by 1.
    const std::string ktx = make_ktx(4, 2, {pair("DQClamp", "V")}, 3);
    const KtxImage img = parse_ktx(ktx.data(), ktx.size());
    EXPECT_EQ(img.format, TextureFormat::RGBA8);
    ASSERT_EQ(img.levels.size(), 3u);
    EXPECT_EQ(img.levels[0].width, 4u);
    EXPECT_EQ(img.levels[0].height, 2u);
    // 4 * 2 texels of 4 bytes each.
    EXPECT_EQ(img.levels[0].size, 32u);
    EXPECT_EQ(img.levels[2].width, 1u);
    EXPECT_EQ(img.levels[2].height, 1u);
    EXPECT_EQ(img.levels[0].data[0], texel(0, 0, 0)[0]);
    // Red is 10 + 40x whatever the row and level, so this reads 50 from the second texel of the 2
    // by 1 level.
    EXPECT_EQ(img.levels[1].data[4], texel(1, 1, 0)[0]);
}

// Each case overwrites one header field of a valid 2 by 2 file: offset 16 is glType, 24 glFormat,
// 48 the array element count, 52 the face count and 64 the first level's size, whose expected 16
// is 2 * 2 * 4.
TEST(KtxParse, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        const char* message;
    } cases[] = {
        {"bad identifier", 1, 'X', "not a KTX 1.1 file"},
        {"compressed", 16, 0, "compressed KTX format"},
        {"cube map", 52, 6, "only plain 2D"},
        {"array", 48, 2, "only plain 2D"},
        {"unknown format", 24, 0x1234, "KTX format not supported"},
        {"level size disagrees", 64, 99, "has 99 bytes, expected 16"},
    };
    for (const Case& c : cases) {
        std::string ktx = make_ktx(2, 2, {});
        if (c.offset == 1)
            ktx[1] = char(c.value);
        else
            put_u32(ktx, c.offset, c.value);
        try {
            parse_ktx(ktx.data(), ktx.size());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const KtxError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // 64 header bytes, then 4 + 64 for the first level and 4 + 16 for the second: 152 bytes, so
    // size - 3 cuts into the second level, and 63 is one byte short of the header.
    const std::string whole = make_ktx(4, 4, {}, 2);
    EXPECT_THROW(parse_ktx(whole.data(), whole.size() - 3), KtxError);  // ends inside the last level
    EXPECT_THROW(parse_ktx(whole.data(), 63), KtxError);
}

}  // namespace
}  // namespace qar::gfx::test
