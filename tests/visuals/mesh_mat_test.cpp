// Mesh batching: one object per key, recolouring by file material, instance
// records with the transform, colour and the cell's explosion time.
#include <cstring>

#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "render/drawing_state.hpp"
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

// Fixture adding a fresh material whose instanced_program is g_solid_i_program. Parts using it
// queue instance records instead of being drawn on the spot.
class MeshMatTest : public VisualsTest {
protected:
    Material* instanced = nullptr;
    void SetUp() override {
        VisualsTest::SetUp();
        instanced = mkmat();
        instanced->instanced_program = g_solid_i_program;
    }
    // Points at the i-th record in a part's instance bytes, read as floats. In these tests element
    // 14 holds the z translation, element 15 holds 1 or the cell's explosion time, and element 17
    // holds the green multiplier.
    static const float* record(const MeshPartMat* p, int i) {
        return reinterpret_cast<const float*>(p->instance_bytes.data() + i * MeshPartMat::instance_size);
    }
};

// MeshMat::get returns one cached object per mesh and material pair. A null material yields the
// shared Cube object, and another material yields a distinct object with its own parts.
// MeshPartMat::get returns that same part for the pair.
TEST_F(MeshMatTest, OneObjectPerMeshAndMaterial) {
    Mesh* block = shared.Cube.mesh;
    EXPECT_EQ(MeshMat::get(block, nullptr), shared.Cube.mm);
    MeshMat* other = MeshMat::get(block, mat("Sand"));
    EXPECT_NE(other, shared.Cube.mm);
    ASSERT_EQ(other->parts.size(), shared.Cube.mm->parts.size());
    if (!other->parts.empty()) EXPECT_NE(other->parts[0], shared.Cube.mm->parts[0]);
    EXPECT_EQ(MeshPartMat::get(block, 0, mat("Sand")), other->parts[0]);
}

// replace_material changes only the parts whose file material matches. Part 0 becomes Ice while
// part 1 keeps the Sand override, and the shared model's object stays on Floor.
TEST_F(MeshMatTest, RecolouringFollowsTheFileMaterialOfEachPart) {
    Model lock = load_model(608);  // parts "Floor" and "DiamondCounter"
    ASSERT_EQ(lock.mesh->parts.size(), 2u);
    MeshMat recoloured(lock.mesh, mat("Sand"));
    recoloured.replace_material(lock.mesh->parts[0].material, mat("Ice"));
    EXPECT_EQ(recoloured.parts[0]->get_effective_material(), mat("Ice"));
    EXPECT_EQ(recoloured.parts[1]->get_effective_material(), mat("Sand")) << "slot 1 keeps its override";
    EXPECT_EQ(lock.mm->parts[0]->get_effective_material(), mat("Floor")) << "the shared object is untouched";
}

// Three draws, lifted 0, 1 and 2 with a green multiplier of 0.5, queue three records in draw
// order.
TEST_F(MeshMatTest, InstancesQueueInDrawOrderUntilTheFlush) {
    MeshMat* mm = MeshMat::get(shared.Floor.mesh, instanced);
    MeshPartMat* part = mm->parts[0];
    for (int i = 0; i < 3; ++i) {
        s_transform_stack.push();
        lift(static_cast<float>(i));
        g_color_mul.g = 0.5f;
        mm->draw();
        g_color_mul.g = 1;
        s_transform_stack.pop();
    }
    ASSERT_EQ(part->queued, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(record(part, i)[14], static_cast<float>(i));
        EXPECT_FLOAT_EQ(record(part, i)[15], 1) << "no entity: element 15 stays";
        EXPECT_FLOAT_EQ(record(part, i)[17], 0.5f);
    }
    // The flush after gfx::frame empties the queue but keeps the bytes. Only reclaim_memory
    // releases them.
    gfx::frame();
    MeshPartMat::flush_drawing();
    EXPECT_EQ(part->queued, 0);
    EXPECT_FALSE(part->instance_bytes.empty()) << "the bytes stay for the next frame";
    MeshPartMat::reclaim_memory();
    EXPECT_TRUE(part->instance_bytes.empty());
}

// The explosion time comes from the map being drawn: the menu background and
// thumbnails draw maps of their own beside the game's.
TEST_F(MeshMatTest, AnEntityInstanceCarriesItsCellsExplosionTimeFromTheDrawnMap) {
    // The game's map holds 7 in the same cell, so reading 42.5 proves the value comes from
    // g_draw_map and not from the game.
    Game game;
    auto* game_map = new Map(GridRef{3, 1}, GridRef{0, 0});
    game.set_map(game_map, false);  // the game owns it
    game_map->cell_view(GridRef{2, 0}).explosion_time = 7.0f;
    Map drawn(GridRef{3, 1}, GridRef{0, 0});
    MapScope scope(&drawn);
    drawn.cell_view(GridRef{2, 0}).explosion_time = 42.5f;
    EntityRef block = Archetype::get("Block")->spawn(&drawn, GridRef{2, 0});
    MeshPartMat* part = MeshMat::get(shared.Floor.mesh, instanced)->parts[0];
    g_draw_map = &drawn;
    s_current_entity = &*block;
    part->draw();
    s_current_entity = nullptr;
    g_draw_map = nullptr;
    ASSERT_EQ(part->queued, 1);
    EXPECT_FLOAT_EQ(record(part, 0)[15], 42.5f);
    // This test never flushes, so the queued record is dropped by hand.
    part->queued = 0;
}

// With g_enable_instancing off, even the instanced material is submitted at once. A material
// without an instanced program never queues either.
TEST_F(MeshMatTest, WithoutInstancingPartsAreSubmittedAtOnce) {
    MeshPartMat* part = MeshMat::get(shared.Floor.mesh, instanced)->parts[0];
    g_enable_instancing = false;
    part->draw();
    g_enable_instancing = true;
    EXPECT_EQ(part->queued, 0);
    MeshPartMat* plain = MeshMat::get(shared.Floor.mesh, mat("Sand"))->parts[0];
    plain->draw();  // no instanced program
    EXPECT_EQ(plain->queued, 0);
}

}  // namespace
}  // namespace qar::test
