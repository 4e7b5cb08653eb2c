// Textures from the pack: the cache by entry, the trivial-texture switch,
// refused containers and indices, and the whole-file reader.
#include "render/Texture.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/MapFile.hpp"
#include "gfx/ktx.hpp"
#include "render/read_file.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"
#include "tests/gfx/ktx_builder.hpp"

namespace qar {
namespace {

// Builds one KTX key/value entry for make_ktx: the key, a NUL terminator, then the value.
std::string pair(std::string_view key, std::string_view value) {
    std::string p(key);
    p += '\0';
    p += value;
    return p;
}

// Reads a pack entry's raw bytes and parses them as KTX; read fills size with the entry's byte
// count through the reference.
gfx::KtxImage pack_image(int index) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(index, size);
    return gfx::parse_ktx(data, size);
}

// Level 0 of a pack texture as the renderer reads textures back: top row first.
std::vector<std::uint8_t> top_row_first(const gfx::KtxImage& img) {
    const auto& l = img.levels[0];
    std::vector<std::uint8_t> out;
    // The y-- > 0 test runs the body for height-1 down to 0, and not at all for a zero height, so
    // rows come out last first, each width*4 bytes of RGBA.
    for (std::uint32_t y = l.height; y-- > 0;)
        out.insert(out.end(), l.data + std::size_t(y) * l.width * 4, l.data + std::size_t(y + 1) * l.width * 4);
    return out;
}

class TextureTest : public ::testing::Test {
protected:
    // Software GL is forced before a 16×16 renderer starts, so every test can create and read back
    // real textures without a display.
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        gfx::Init in;
        in.resolution.width = 16;
        in.resolution.height = 16;
        ASSERT_TRUE(gfx::init(in));
    }
    // The cache is emptied while the renderer is still up, and the trivial switch is cleared so it
    // does not carry into the next test.
    void TearDown() override {
        cleanup_textures();
        g_trivial_textures = false;
        gfx::shutdown();
    }
};

TEST_F(TextureTest, EachEntryIsCreatedOnceFromItsOwnPixels) {
    const gfx::TextureHandle first = get_texture(508);
    ASSERT_TRUE(gfx::is_valid(first));
    EXPECT_EQ(get_texture(508), first);
    // The cache table is indexed from first_texture_entry, so entry 508 sits at slot 508 minus
    // that base.
    EXPECT_EQ(textures[508 - first_texture_entry], first);
    const gfx::TextureHandle other = get_texture(386);
    EXPECT_FALSE(other == first);

    const gfx::KtxImage img = pack_image(508);
    std::vector<std::uint8_t> pixels(std::size_t(img.width) * img.height * 4);
    // A zero return means nothing was read back; otherwise the bytes must equal the pack image
    // flipped to top row first.
    ASSERT_NE(gfx::read_texture(first, pixels.data()), 0u);
    EXPECT_EQ(pixels, top_row_first(img));
}

TEST_F(TextureTest, TrivialTexturesGiveOneCopyOfTheSmallTexturePerRequestedEntry) {
    g_trivial_textures = true;
    const gfx::TextureHandle a = get_texture(508), b = get_texture(431);
    ASSERT_TRUE(gfx::is_valid(a));
    ASSERT_TRUE(gfx::is_valid(b));
    EXPECT_FALSE(a == b);
    // Even in trivial mode, a second request for the same entry returns the cached handle rather
    // than a new copy.
    EXPECT_EQ(get_texture(508), a);

    const gfx::KtxImage small = pack_image(trivial_texture_entry);
    const gfx::KtxImage large = pack_image(508);
    ASSERT_GT(large.width * large.height, small.width * small.height);
    for (gfx::TextureHandle t : {a, b}) {
        // Read into room for the requested entry: only the small texture's bytes are written.
        std::vector<std::uint8_t> pixels(std::size_t(large.width) * large.height * 4, 0x5a);
        ASSERT_NE(gfx::read_texture(t, pixels.data()), 0u);
        const std::vector<std::uint8_t> expected = top_row_first(small);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pixels.begin()));
        // The 0x5a sentinel just past the small image's bytes shows the read stopped at the small
        // size.
        EXPECT_EQ(pixels[expected.size()], 0x5a);
    }
}

TEST_F(TextureTest, EntriesOutsideTheTextureRangeAreRefused) {
    // Each bad index throws, and afterwards no slot of the table holds a valid handle, so a
    // refusal caches nothing.
    for (int index : {239, 542, 600, -1}) EXPECT_THROW(get_texture(index), std::out_of_range) << index;
    for (gfx::TextureHandle t : textures) EXPECT_FALSE(gfx::is_valid(t));
}

TEST_F(TextureTest, ContainersWithBadFlagsAreCorruptAndMakeNoTexture) {
    std::string big_endian = gfx::test::make_ktx(2, 2, {});
    // The altered header byte makes the loader take the file as big-endian; that refusal is
    // reported on stdout, while the unknown-flag refusal below goes to stderr.
    big_endian[12] = 4;
    testing::internal::CaptureStdout();
    EXPECT_THROW(load_texture(big_endian.data(), big_endian.size()), CorruptFile);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Big-endian KTX files not supported\n");

    const std::string unknown = gfx::test::make_ktx(2, 2, {pair("DQMipmaps", "None")});
    testing::internal::CaptureStderr();
    EXPECT_THROW(load_texture(unknown.data(), unknown.size()), CorruptFile);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown flags in (Unknown)\n"), std::string::npos);

    // The refusals made nothing: the next texture takes the first handle.
    const std::string good = gfx::test::make_ktx(2, 2, {pair("DQClamp", "UV"), pair("KTXorientation", "S=r,T=u")});
    const gfx::TextureHandle t = load_texture(good.data(), good.size());
    EXPECT_EQ(t.idx, 0);
    gfx::destroy(t);
}

TEST_F(TextureTest, CleanupReleasesEveryCachedTexture) {
    const gfx::TextureHandle t = get_texture(508);
    std::vector<std::uint8_t> pixels(std::size_t(pack_image(508).width) * pack_image(508).height * 4);
    cleanup_textures();
    // A frame is submitted so the release is processed before the read-back, which must then
    // return zero.
    gfx::frame();
    EXPECT_EQ(gfx::read_texture(t, pixels.data()), 0u);
    for (gfx::TextureHandle slot : textures) EXPECT_FALSE(gfx::is_valid(slot));
}

TEST(ReadFile, ReturnsEveryByteOrThrowsFileNotFound) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qar_read_file_test";
    std::filesystem::create_directories(dir);
    // The explicit length keeps the embedded NUL; together with the CR LF and the 0xff byte it
    // shows the file is returned byte for byte, not as text.
    const std::string bytes("one\0two\r\nthree\xff", 15);
    std::ofstream(dir / "f.bin", std::ios::binary) << bytes;

    testing::internal::CaptureStdout();
    EXPECT_EQ(read_file((dir / "f.bin").string()), bytes);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Read " + (dir / "f.bin").string()), std::string::npos);

    // A missing path and a directory both end in FileNotFound, and the Read line is printed even
    // when the read fails.
    for (const std::filesystem::path& p : {dir / "missing", dir}) {
        testing::internal::CaptureStdout();
        try {
            read_file(p.string());
            ADD_FAILURE() << p << " was read";
        } catch (const FileNotFound& e) {
            EXPECT_STREQ(e.what(), "File not found");
        }
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Read " + p.string()), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qar
