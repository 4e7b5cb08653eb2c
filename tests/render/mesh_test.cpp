// Meshes: the part records, the material a part's names choose, refused
// records, and the pack's mesh entries.
#include "render/Mesh.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "render/Material.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

// Mesh record bytes, written field by field.
struct Bytes {
    std::string s;
    Bytes& u8(unsigned v) {
        s += char(v);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xff).u8(v >> 8); }
    Bytes& str(const std::string& t) {
        if (t.size() < 255)
            u8(unsigned(t.size()));
        else
            u8(255).u16(unsigned(t.size()));
        s += t;
        return *this;
    }
    // A part whose vertex floats are all 0.25.
    Bytes& part(const std::string& name, const std::string& alt, unsigned layout, unsigned vertices) {
        str(name).str(alt).u8(layout).u16(vertices);
        const unsigned floats = vertices * (layout == 1 ? 9 : 8);
        for (unsigned i = 0; i < floats; ++i) s += std::string("\x00\x00\x80\x3e", 4);
        return *this;
    }
};

class MeshTest : public ::testing::Test {
protected:
    Material* floor = nullptr;
    Material* white = nullptr;
    Material* dir_block = nullptr;

    void SetUp() override {
        // Forces software OpenGL before gfx::init reads the environment, so the vertex buffers can
        // be created without graphics hardware.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        gfx::Init in;
        in.resolution.width = 16;
        in.resolution.height = 16;
        ASSERT_TRUE(gfx::init(in));
        init_mesh_loader();
        // Three materials are registered under fixed names, each pointing into its own mat_mem
        // slot, so a part's material can be checked by pointer: unknown names fall back to
        // "white", and an alternative name reaches "!dir-block" with a '!' in front.
        white = materials["white"] = &mat_mem[0];
        floor = materials["Floor"] = &mat_mem[1];
        dir_block = materials["!dir-block"] = &mat_mem[2];
    }
    void TearDown() override {
        // Releases the meshes' vertex buffers while the graphics layer is still up; gfx::shutdown
        // comes after.
        cleanup_meshes();
        gfx::shutdown();
    }

    // Loads one record followed by a marker byte and checks that the reader
    // stopped exactly before the marker.
    Mesh* load(const std::string& record) {
        // The 0x7f marker after the record shows whether load_mesh reads too little or too much.
        std::istringstream is(record + "\x7f");
        Mesh* m = load_mesh(is);
        EXPECT_EQ(is.get(), 0x7f) << "the reader did not stop at the record's end";
        return m;
    }
};

TEST_F(MeshTest, PartNamesChooseTheMaterial) {
    // 300 characters is over 254, so Bytes::str writes the long form: 255, then 300 as two bytes,
    // 0x2c and 0x01.
    const std::string long_name(300, 'm');
    materials[long_name] = &mat_mem[3];
    const struct Case {
        const char* what;
        std::string name, alt;
        Material* material;
        bool logs_no_material;
    } cases[] = {
        {"the name wins", "Floor", "damage4", floor, false},
        {"the alternative name with '!'", "", "dir-block", dir_block, false},
        {"no names: no material", "", "", nullptr, true},
        {"an unknown name: white", "NoSuchMaterial", "", white, false},
        {"a long name in the long form", long_name, "", &mat_mem[3], false},
    };
    for (const Case& c : cases) {
        // Standard output is captured so that the "no material" line can be checked for each case.
        testing::internal::CaptureStdout();
        // One part, layout 0, three vertices: 24 floats of data.
        Mesh* m = load(Bytes().u16(1).part(c.name, c.alt, 0, 3).s);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(m->parts.size(), 1u) << c.what;
        EXPECT_EQ(m->parts[0].material, c.material) << c.what;
        EXPECT_TRUE(gfx::is_valid(m->parts[0].vertex_buffer)) << c.what;
        // Only the case with neither name prints "no material"; an unknown name falls back to
        // white without that line.
        EXPECT_EQ(out.find("no material\n") != std::string::npos, c.logs_no_material) << c.what << ": " << out;
    }
}

TEST_F(MeshTest, RecordsOfEveryShapeAreReadToTheirEnd) {
    // all_meshes is shared with earlier loads, so the checks count from its size at this point.
    const std::size_t before = all_meshes.size();
    // A count of zero still makes a mesh, and it is listed like any other.
    Mesh* empty = load(Bytes().u16(0).s);
    EXPECT_TRUE(empty->parts.empty());

    // This mixes both vertex layouts and a part with no vertices, which must still be read to its
    // end.
    Mesh* mixed = load(Bytes().u16(3).part("Floor", "", 1, 6).part("", "dir-block", 0, 3).part("Floor", "", 0, 0).s);
    ASSERT_EQ(mixed->parts.size(), 3u);
    EXPECT_EQ(mixed->parts[1].material, dir_block);

    // Each successful load appends its mesh, in load order.
    ASSERT_EQ(all_meshes.size(), before + 2);
    EXPECT_EQ(all_meshes[before], empty);
    EXPECT_EQ(all_meshes[before + 1], mixed);
}

TEST_F(MeshTest, BrokenRecordsAreCorruptAndLeaveNothingBehind) {
    const std::string good_part = Bytes().part("Floor", "", 0, 3).s;
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no part count", "\x01"},
        {"fewer parts than counted", Bytes().u16(2).s + good_part},
        {"a part that stops after its names", Bytes().u16(1).str("").str("").s},
        {"a name longer than the record", Bytes().u16(1).u8(40).s + "Floor"},
        {"a long name length cut short", Bytes().u16(1).u8(255).u8(1).s},
        {"an unknown layout", Bytes().u16(1).part("Floor", "", 2, 3).s},
        {"fewer vertices than counted", Bytes().u16(1).part("Floor", "", 0, 3).s.substr(0, 40)},
    };
    const std::size_t before = all_meshes.size();
    for (const Case& c : cases) {
        std::istringstream is(c.bytes);
        EXPECT_THROW(load_mesh(is), CorruptFile) << c.what;
        // A record that throws leaves no partly built mesh in all_meshes.
        EXPECT_EQ(all_meshes.size(), before) << c.what;
    }
}

TEST_F(MeshTest, PackMeshesLoadAnewOnEveryRequest) {
    Mesh* a = get_mesh(669);
    Mesh* b = get_mesh(669);
    EXPECT_NE(a, b);
    ASSERT_FALSE(a->parts.empty());
    EXPECT_EQ(a->parts.size(), b->parts.size());
    // Each load creates its own vertex buffers, so the two meshes share none.
    EXPECT_FALSE(a->parts[0].vertex_buffer == b->parts[0].vertex_buffer);
    EXPECT_EQ(all_meshes.back(), b);
    EXPECT_EQ(all_meshes[all_meshes.size() - 2], a);
}

TEST_F(MeshTest, EveryPackMeshEntryReadsToItsLastByte) {
    // Entries no drawing routine loads, and two whose record is cut short.
    const std::set<int> unused = {550, 554, 559, 575, 581, 601, 603, 633, 635, 649, 652, 665, 673};
    std::vector<std::string> problems;
    testing::internal::CaptureStdout();  // unknown material names print NOMAT
    for (int index = 542; index <= 675; ++index) {
        unsigned size = 0;
        // read returns the entry's bytes and sets size; membuf lets load_mesh read them as a
        // stream.
        const void* data = system::get_packfile().read(index, size);
        membuf buf(data, size);
        std::istream is(&buf);
        try {
            load_mesh(is);
            // A record that parses but leaves bytes unread counts as a problem.
            if (is.tellg() != std::streampos(size)) problems.push_back(std::to_string(index) + " not read to its end");
        } catch (const CorruptFile&) {
            // Corrupt records are allowed only for the listed entries.
            if (!unused.count(index)) problems.push_back(std::to_string(index) + " corrupt");
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

TEST_F(MeshTest, CleanupReleasesTheBuffersAndKeepsTheMeshes) {
    Mesh* m = load(Bytes().u16(2).part("Floor", "", 0, 3).part("Floor", "", 0, 3).s);
    const std::size_t listed = all_meshes.size();
    // cleanup_meshes frees the GPU buffers but keeps the Mesh objects, their parts and their
    // materials.
    cleanup_meshes();
    EXPECT_EQ(all_meshes.size(), listed);
    ASSERT_EQ(m->parts.size(), 2u);
    for (const MeshPart& p : m->parts) EXPECT_FALSE(gfx::is_valid(p.vertex_buffer));
    EXPECT_EQ(m->parts[0].material, floor);
}

}  // namespace
}  // namespace qar
