// The hub as shipped: every stop the ship can stand on is drawn on ground,
// and no ground slab floats where there is nothing to stand on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "campaign/OverworldScene.hpp"
#include "engine/membuf.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar::overworld {
namespace {

struct Slab {
    std::string name;
    float x0, y0, x1, y1;  // world units
    bool holds(const Object& o) const { return o.x() >= x0 && o.x() <= x1 && o.y() >= y0 && o.y() <= y1; }
};

Scene shipped_hub() {
    unsigned size = 0;
    const void* data = system::get_packfile().read(676, size);
    membuf buf(data, size);
    std::istream in(&buf);
    Scene s;
    read_scene(in, s);
    return s;
}

TEST(HubGround, EveryStopStandsOnASlabAndEverySlabCarriesAStop) {
    const Scene s = shipped_hub();
    ASSERT_GE(s.find_mesh("Isle"), 0);
    // A ground slab is a unit slab stretched along x and y by its matrix;
    // each size of slab has a mesh of its own, "Isle", "Isle1" and on.
    auto ground = [&](int mesh) { return mesh >= 0 && s.meshes[std::size_t(mesh)].name.starts_with("Isle"); };
    std::vector<Slab> slabs;
    for (const Object& o : s.objects)
        if (ground(o.mesh)) {
            const float hx = std::abs(o.matrix[0]) / 2, hy = std::abs(o.matrix[5]) / 2;
            slabs.push_back({std::string(o.get_name()), o.x() - hx, o.y() - hy, o.x() + hx, o.y() + hy});
        }
    ASSERT_GE(slabs.size(), 14u);  // ten islands, the summit, the station's sites

    // Stops the ship can stand on and the player sees: markers, pads, docks
    // and the nubbins between them (the invisible teleport is not drawn).
    std::vector<const Object*> stops;
    for (const char* mesh : {"LevelMarker", "Nubbin", "JumpPad", "LockedJumpPad", "Dock", "LockedDock"}) {
        const int m = s.find_mesh(mesh);
        ASSERT_GE(m, 0) << mesh;
        for (const Object& o : s.objects)
            if (o.mesh == m) stops.push_back(&o);
    }
    for (const Object* o : stops) {
        bool on_ground = false;
        for (const Slab& slab : slabs) on_ground |= slab.holds(*o);
        EXPECT_TRUE(on_ground) << o->get_name() << " at " << o->x() << ", " << o->y() << " floats";
    }
    for (const Slab& slab : slabs) {
        bool carries = false;
        for (const Object* o : stops) carries |= slab.holds(*o);
        EXPECT_TRUE(carries) << slab.name << " (" << slab.x0 << ", " << slab.y0 << ")-(" << slab.x1 << ", " << slab.y1
                             << ") carries no stop";
    }
}

}  // namespace
}  // namespace qar::overworld
