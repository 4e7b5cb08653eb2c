// Mesh entries 542-675, built from boxes, cylinders, discs and ellipsoids.
// Part order and material names are what the drawing routines address; the
// shapes follow the sizes the routines assume (cubes -0.5..0.5 in x and y and
// 0..0.5 in z, floors a unit square at z 0). Entries no routine loads stay empty.
#include <algorithm>
#include <functional>
#include <map>
#include <numbers>

#include "tools/packbuild/Mesh.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

// Held as a float so that the angle arithmetic below (quarter turns, fan spacing) stays in float
// with no narrowing.
constexpr float kPi = std::numbers::pi_v<float>;

using Build = std::function<void(Geo&)>;

// Fills a part's geometry by running `build` on a fresh empty Geo. `named` sets only the name and
// `authored` only the alt. Entries 643, 600 and 663 call `part` directly with both strings empty.
MeshPart part(std::string name, std::string alt, const Build& build) {
    MeshPart p{std::move(name), std::move(alt), {}};
    build(p.geo);
    return p;
}
MeshPart named(std::string name, const Build& build) { return part(std::move(name), "", build); }
MeshPart authored(std::string alt, const Build& build) { return part("", std::move(alt), build); }

// ---- shapes shared by several entries ----------------------------------------------

void floor_quad(Geo& g) { g.plate(0.5f, 0.5f, 0); }
// Spans -0.5..0.5 in x and y and 0..0.5 in z. This is the block size the header gives for cubes,
// and most block entries reuse it.
void cube(Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f}); }
// The body stops at 0.44, and a cap inset by 0.06 on each side fills 0.44..0.5. The overall height
// stays 0.5, the same as `cube`, but the top edge is stepped.
void bevel_cube(Geo& g) {
    g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.44f});
    g.box({-0.44f, -0.44f, 0.44f}, {0.44f, 0.44f, 0.5f}, false);
}

// The four directions of a neighbour mask in quarter-turn order: bit 0 +y,
// bit 1 -x, bit 2 -y, bit 3 +x.
float direction_angle(int bit) { return bit * kPi / 2; }

// A bar from the centre towards each direction of the mask, built along +y
// and turned; `centre` adds the middle piece.
void arms(Geo& g, unsigned mask, float half_width, float z0, float z1, bool centre = true) {
    // The middle square is 2 * half_width on a side, so each arm below starts exactly at its edge.
    if (centre) g.box({-half_width, -half_width, z0}, {half_width, half_width, z1});
    for (int bit = 0; bit < 4; ++bit) {
        if (!(mask & (1u << bit))) continue;
        // Records the vertex count before the arm is added, so that `turn` rotates only this arm.
        // Without it, arms added earlier would be turned again.
        const std::size_t from = g.verts.size();
        // Each arm is built along +y from the centre square's edge to the cell edge at 0.5, then
        // turned by bit * pi/2. For example, bit 2 turns it by pi, so it points to -y.
        g.box({-half_width, half_width, z0}, {half_width, 0.5f, z1});
        g.turn(from, direction_angle(bit));
    }
}

// Wall variants: the block with a raised cap along its connections.
Mesh wall(unsigned mask, int variant) {
    // A fully connected wall (mask 15) has no block body in this part, only a cap slab from 0.501
    // to 0.708. Every other mask gets the full 0..0.5 block and a cross-shaped cap built by `arms`
    // over the same heights.
    Mesh m;
    m.push_back(named("wall2", [=](Geo& g) {
        if (mask != 15) g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f});
        if (mask == 15) {
            g.box({-0.5f, -0.5f, 0.501f}, {0.5f, 0.5f, 0.708f}, false);
        } else {
            // Variant 1 adds a box and variant 2 a cylinder on the -y side. The table uses
            // variants 1 and 2 only with mask 1, whose single arm runs to +y, so the extra piece
            // marks the open end.
            arms(g, mask, 0.3f, 0.5f, 0.708f);
            // Wall ends differ in the shape of the cap's end.
            if (variant == 1) g.box({-0.2f, -0.4f, 0.5f}, {0.2f, -0.2f, 0.65f});
            if (variant == 2) g.cylinder(0, -0.15f, 0.18f, 0.5f, 0.75f, 10);
        }
    }));
    // Mask 5 is bits 0 and 2, a straight +y/-y wall. It alone gets a thin Core strip running the
    // full length from z 0.7 to 0.74.
    if (mask == 5) m.push_back(named("Core", [](Geo& g) { g.box({-0.08f, -0.5f, 0.7f}, {0.08f, 0.5f, 0.74f}, false); }));
    return m;
}

// Pipes on top of a wall, along its connections.
Mesh wall_pipe(unsigned mask) {
    // A hub cylinder of radius 0.17 and height 0.323, plus a 0.24-wide box for each connection.
    // Unlike `arms`, each box starts at y 0, so it overlaps the hub rather than abutting a square.
    return {named("WallPipe", [=](Geo& g) {
        g.cylinder(0, 0, 0.17f, 0, 0.323f, 10);
        for (int bit = 0; bit < 4; ++bit) {
            if (!(mask & (1u << bit))) continue;
            const std::size_t from = g.verts.size();
            g.box({-0.12f, 0, 0}, {0.12f, 0.5f, 0.3f});
            g.turn(from, direction_angle(bit));
        }
    })};
}

// Bridges: planks below the floor line along the connections.
Mesh bridge(unsigned mask, bool saddle) {
    // Planks fill z -0.12..0 with half width 0.35. Mask 0 (entry 543) leaves only the centre
    // square.
    Mesh m{named("bridge", [=](Geo& g) { arms(g, mask, 0.35f, -0.12f, 0); })};
    if (saddle) m.push_back(named("saddle", [](Geo& g) { g.box({-0.45f, -0.1f, -0.2f}, {0.45f, 0.1f, 0.02f}); }));
    return m;
}

// Conveyor pieces along +y: side rails and the belt, with end rollers.
Mesh conveyor(bool back_end, bool front_end) {
    // An end pulls the rails and belt in from ±0.5 to ±0.4, which leaves room for that end's
    // roller.
    const float y0 = back_end ? -0.4f : -0.5f, y1 = front_end ? 0.4f : 0.5f;
    return {authored("conveyor-side",
                     [=](Geo& g) {
                         g.box({-0.5f, y0, -0.3f}, {-0.4f, y1, 0});
                         g.box({0.4f, y0, -0.3f}, {0.5f, y1, 0});
                         // 2.0 marks "no roller at this end" and is skipped by the `y > 1` test,
                         // since a real end is always ±0.4. For example, conveyor(true, false)
                         // iterates over {-0.4, 2.0} and builds one roller at y -0.4.
                         for (float y : {back_end ? y0 : 2.0f, front_end ? y1 : 2.0f}) {
                             if (y > 1) continue;
                             const std::size_t from = g.verts.size();
                             // The roller's z length -0.4..0.4 matches the belt's x span once
                             // `z_to_x` lays it along x. The zero-angle `turn` then only shifts it
                             // to the end's y and to z -0.12.
                             g.cylinder(0, 0, 0.1f, -0.4f, 0.4f, 8);
                             g.z_to_x(from);
                             g.turn(from, 0, {0, y, -0.12f});
                         }
                     }),
            named("Conveyor", [=](Geo& g) { g.box({-0.4f, y0, -0.22f}, {0.4f, y1, -0.02f}); })};
}

// A bladed fan of `blades` around z.
void fan(Geo& g, int blades, float radius, float z0, float z1) {
    // The hub radius is a fifth of the blade radius. Each 0.1-wide, 0.04-thick blade sits at
    // mid-height. Blades are spaced 2*pi/blades apart plus a fixed 0.3 rad offset; with 4 blades
    // the angles are 0.3, 0.3+pi/2, and so on.
    g.cylinder(0, 0, radius * 0.2f, z0, z1, 8);
    for (int b = 0; b < blades; ++b) {
        const std::size_t from = g.verts.size();
        g.box({-0.05f, 0, (z0 + z1) / 2 - 0.02f}, {0.05f, radius, (z0 + z1) / 2 + 0.02f});
        g.turn(from, 2 * kPi * b / blades + 0.3f);
    }
}

// A shape built facing +y, turned a quarter turn to face -x.
Build facing_left(Build build) {
    // Captures `build` by value, so the returned Build keeps working after the caller's temporary
    // is gone. The quarter turn maps +y to -x, which matches direction bit 1 in `direction_angle`.
    return [build](Geo& g) {
        const std::size_t from = g.verts.size();
        build(g);
        g.turn(from, kPi / 2);
    };
}

// Bit 0 of `quadrant` picks the x half and bit 1 the y half. Quadrant 0 gives x0 -0.4, y0 0, so
// the 0.4 square is centred at (-0.2, 0.2). Quadrant 3 gives x0 0, y0 -0.4, centred at (0.2,
// -0.2).
Mesh magic_overlay(int quadrant) {
    // One quarter of the block's top shows the letter of its kind.
    const float x0 = quadrant % 2 ? 0 : -0.4f, y0 = quadrant / 2 ? -0.4f : 0;
    // The plate is built centred, then moved by a zero-angle `turn` whose offset puts it in its
    // quarter of the top.
    return {named("abcd", [=](Geo& g) {
        const std::size_t from = g.verts.size();
        g.plate(0.2f, 0.2f, 0.425f);
        g.turn(from, 0, {x0 + 0.2f, y0 + 0.2f, 0});
    })};
}

// Keys are pack entry numbers. A std::map hands them to `build_meshes` in ascending order, and
// assigning the same key twice would keep only the last mesh.
std::map<int, Mesh> meshes() {
    std::map<int, Mesh> m;
    // floors, pits and tiles
    m[669] = {named("Floor", floor_quad)};
    m[594] = {named("Floor1", floor_quad)};
    m[589] = {named("pit-floor", floor_quad)};
    // A single wall on the +y edge, reaching from the floor line down to z -2.
    m[590] = {named("PitWall", [](Geo& g) { g.quad({0.5f, 0.5f, -2}, {-0.5f, 0.5f, -2}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}); })};
    // A thin grille slab just under the floor line, with a black box below it inset by 0.02, down
    // to -0.5.
    m[588] = {named("grille", [](Geo& g) { g.box({-0.5f, -0.5f, -0.022f}, {0.5f, 0.5f, 0}, false); }),
              named("Black", [](Geo& g) { g.box({-0.48f, -0.48f, -0.5f}, {0.48f, 0.48f, -0.022f}, false); })};
    m[666] = {named("Vent", [](Geo& g) { fan(g, 4, 0.3f, 0.004f, 0.271f); })};
    m[659] = {named("tiles.Unsafe", [](Geo& g) { g.box({-0.5f, -0.5f, -0.061f}, {0.5f, 0.5f, 0}, false); })};
    // Nine blobs on a 3 x 3 grid 0.3 apart, with each x nudged by 0.07 * ((i*5)%3 - 1). For i 0, 1
    // and 2 the nudge is -0.07, +0.07 and 0, giving x -0.37, 0.07 and 0.3.
    m[573] = {named("Explodium", [](Geo& g) {
        for (int i = 0; i < 9; ++i) {
            const float x = -0.3f + 0.3f * (i % 3) + 0.07f * ((i * 5) % 3 - 1), y = -0.3f + 0.3f * (i / 3);
            g.ellipsoid({x, y, 0.04f}, 0.06f, 0.06f, 0.08f, 6, 4);
        }
    })};
    m[667] = {named("white", [](Geo& g) { g.plate(0.15f, 0.15f, 0); })};
    m[643] = {part("", "", cube)};  // drawn only with the half walls' materials
    // blocks
    m[585] = {named("Block", cube)};
    m[638] = {named("Block", bevel_cube)};
    // A 0.08 base slab under a body inset by 0.04 per side up to 0.5. Entry 568 has the same shape
    // with another material.
    m[658] = {authored("dir-block", [](Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.08f}); }),
              named("Ice", [](Geo& g) { g.box({-0.46f, -0.46f, 0.08f}, {0.46f, 0.46f, 0.5f}, false); })};
    m[568] = {authored("dir-block", [](Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.08f}); }),
              named("ScuffedPerspex", [](Geo& g) { g.box({-0.46f, -0.46f, 0.08f}, {0.46f, 0.46f, 0.5f}, false); })};
    // A flat base with four 0.07-thick rim walls. Each rim is built on the +y edge and turned by a
    // quarter turn per side.
    m[561] = {authored("dir-block", [](Geo& g) {
        g.box({-0.45f, -0.45f, -0.025f}, {0.45f, 0.45f, 0.03f});
        for (int side = 0; side < 4; ++side) {
            const std::size_t from = g.verts.size();
            g.box({-0.45f, 0.38f, 0.03f}, {0.45f, 0.45f, 0.231f}, false);
            g.turn(from, side * kPi / 2);
        }
    })};
    m[580] = {named("ScuffedPerspex", [](Geo& g) { g.box({-0.46f, -0.46f, 0.06f}, {0.46f, 0.46f, 0.5f}, false); }),
              named("Explodium", [](Geo& g) { g.ellipsoid({0, 0, 0.26f}, 0.2f, 0.2f, 0.18f); }),
              authored("bomb-block", [](Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.06f}); })};
    m[657] = {authored("heavy-block", [](Geo& g) {
        g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f});
        g.box({-0.3f, -0.3f, 0.5f}, {0.3f, 0.3f, 0.54f}, false);
    })};
    m[623] = {named("magic-block", bevel_cube)};
    m[599] = magic_overlay(0);
    m[593] = magic_overlay(1);
    m[591] = magic_overlay(2);
    m[579] = magic_overlay(3);
    m[612] = {authored("cross2", [](Geo& g) {
        g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.42f});
        // Four studs at (±0.22, ±0.22) on the 0.42 top. i%2 picks the x sign and i/2 the y sign,
        // so i 0..3 covers each corner once.
        for (int i = 0; i < 4; ++i) g.cylinder(i % 2 ? 0.22f : -0.22f, i / 2 ? 0.22f : -0.22f, 0.1f, 0.42f, 0.5f, 10);
    })};
    m[582] = {authored("dir-block", cube)};  // the routine lays the way arrow on top
    // walls and wall-like tiles
    m[544] = wall(15, 0);
    m[644] = wall(7, 0);
    m[646] = wall(5, 0);
    m[668] = wall(3, 0);
    m[661] = wall(1, 0);
    m[641] = wall(1, 1);
    m[647] = wall(1, 2);
    m[642] = {authored("wall", cube)};
    m[645] = wall_pipe(15);
    m[648] = wall_pipe(7);
    m[636] = wall_pipe(5);
    m[653] = wall_pipe(3);
    m[672] = wall_pipe(1);
    m[656] = {named("Vent", [](Geo& g) {
        for (int side = 0; side < 4; ++side) {
            const std::size_t from = g.verts.size();
            g.box({-0.5f, 0.4f, 0}, {0.5f, 0.5f, 0.5f});
            g.turn(from, side * kPi / 2);
        }
    })};
    m[614] = {named("wall2", [](Geo& g) {
                  g.box({-0.5f, -0.5f, 0}, {-0.3f, 0.5f, 0.6f});
                  g.box({0.3f, -0.5f, 0}, {0.5f, 0.5f, 0.6f});
                  g.box({-0.3f, 0.3f, 0.4f}, {0.3f, 0.5f, 0.6f});
              }),
              named("Core", [](Geo& g) { g.box({-0.3f, 0.3f, 0.6f}, {0.3f, 0.5f, 0.64f}, false); })};
    m[606] = {named("Frame", [](Geo& g) {
        for (int side = 0; side < 4; ++side) {
            const std::size_t from = g.verts.size();
            g.box({-0.5f, 0.38f, 0}, {0.38f, 0.5f, 0.5f});
            g.turn(from, side * kPi / 2);
        }
    })};
    m[543] = bridge(0, false);
    m[549] = bridge(1, false);
    m[551] = bridge(3, false);
    m[571] = bridge(5, false);
    m[567] = bridge(7, false);
    m[639] = bridge(15, false);
    m[620] = bridge(5, true);
    // A straight bridge like `bridge(5, false)`, plus a thin crossbar along x just below the
    // planks.
    m[630] = {named("bridge", [](Geo& g) {
        arms(g, 5, 0.35f, -0.12f, 0);
        g.box({-0.45f, -0.05f, -0.16f}, {0.45f, 0.05f, -0.12f}, false);
    })};
    // The pair of flags chooses which ends carry a roller, so these four entries cover a back end,
    // a middle piece, a front end and a piece with both ends.
    m[569] = conveyor(true, false);
    m[598] = conveyor(false, false);
    m[650] = conveyor(false, true);
    m[626] = conveyor(true, true);
    // doors, locks and keys
    m[608] = {named("Floor", [](Geo& g) { g.box({-0.5f, -0.5f, -0.028f}, {0.5f, 0.5f, 0.003f}, false); }),
              named("DiamondCounter", [](Geo& g) { g.plate(0.225f, 0.115f, -0.028f); })};
    m[671] = {named("diamond-lock", [](Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.42f}); }),
              named("DiamondCounter", [](Geo& g) { g.box({-0.25f, -0.145f, 0.42f}, {0.25f, 0.145f, 0.45f}, false); })};
    m[624] = {named("ColourBasePit", [](Geo& g) {
                  g.frustum(0, 0, 0.32f, 0.32f, -0.377f, 0, 16, false);
                  g.disc(0, 0, 0.32f, -0.377f);
              }),
              named("ColourBase", [](Geo& g) { g.frustum(0, 0, 0.42f, 0.36f, 0, 0.046f, 16); })};
    // Two cones meet base to base at z 0.25 with radius 0.305, tapering to points at -0.124 and
    // 0.486.
    m[600] = {part("", "", [](Geo& g) {
        g.frustum(0, 0, 0, 0.305f, -0.124f, 0.25f, 8, false);
        g.frustum(0, 0, 0.305f, 0, 0.25f, 0.486f, 8, false);
    })};
    // A colour door: an open frame (corner posts and a top rim) around the
    // coloured core, which shows between the posts and through the rim.
    m[663] = {part("", "", [](Geo& g) {
                  // `out` and `in` are the outer and inner edges of each corner post.
                  constexpr float out = 0.41f, in = 0.33f, top = 0.859f, rim = 0.8f;
                  // min and max order each post's corners whatever the sign. For sx -1, sx*out is
                  // -0.41 and sx*in is -0.33, so the post spans x -0.41..-0.33.
                  for (float sx : {-1.0f, 1.0f})
                      for (float sy : {-1.0f, 1.0f})
                          g.box({std::min(sx * out, sx * in), std::min(sy * out, sy * in), 0},
                                {std::max(sx * out, sx * in), std::max(sy * out, sy * in), top}, false);
                  // Four rim strips between `in` and `out`, built on the +y side and turned, from
                  // `rim` up to the posts' top.
                  for (int side = 0; side < 4; ++side) {
                      const std::size_t from = g.verts.size();
                      g.box({-out, in, rim}, {out, out, top});
                      g.turn(from, side * kPi / 2);
                  }
              }),
              part("", "", [](Geo& g) { g.box({-0.38f, -0.38f, 0}, {0.38f, 0.38f, 0.81f}, false); })};
    // A floor at depth 1 with four walls up to the floor line. Each wall is built on the +y edge
    // and turned a quarter turn per side.
    m[553] = {named("ColourBasePit", [](Geo& g) {
        g.plate(0.5f, 0.5f, -1);
        for (int side = 0; side < 4; ++side) {
            const std::size_t from = g.verts.size();
            g.quad({-0.5f, 0.5f, -1}, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
            g.turn(from, side * kPi / 2);
        }
    })};
    // A cone opening upward from a point at z 0.05 to radius 0.22 at 0.3, then a cap narrowing to
    // 0.12 at 0.4.
    m[670] = {named("Diamond", [](Geo& g) {
        g.frustum(0, 0, 0, 0.22f, 0.05f, 0.3f, 8, false);
        g.frustum(0, 0, 0.22f, 0.12f, 0.3f, 0.4f, 8);
    })};
    m[660] = {named("diamond-base", [](Geo& g) { g.frustum(0, 0, 0.3f, 0.25f, 0, 0.05f, 8); })};
    m[597] = {named("Lock", [](Geo& g) {
        g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f});
        g.cylinder(0, -0.5f, 0.08f, 0.2f, 0.3f, 8);
    })};
    m[592] = {named("LockLight", [](Geo& g) { g.plate(0.15f, 0.15f, 0.333f); })};
    // 675 covers the +y half of the cell and 662 the -y half. Each has a closed box dropping to
    // -0.5 and a floor-level quad for the open state.
    m[675] = {named("claptrap", [](Geo& g) { g.box({-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0}, false); }),
              named("claptrap-open", [](Geo& g) { g.quad({-0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}); })};
    m[662] = {named("claptrap", [](Geo& g) { g.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0, 0}, false); }),
              named("claptrap-open", [](Geo& g) { g.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0}); })};
    m[602] = {named("claptrap-open", [](Geo& g) { g.box({-0.5f, -0.04f, -0.02f}, {0.5f, 0.04f, 0.01f}, false); })};
    m[558] = {named("safety", [](Geo& g) {
        g.box({-0.45f, -0.08f, 0}, {0.45f, 0.08f, 0.721f});
        g.box({-0.5f, -0.12f, 0}, {-0.4f, 0.12f, 0.721f});
        g.box({0.4f, -0.12f, 0}, {0.5f, 0.12f, 0.721f});
    })};
    m[654] = {named("Hazard", floor_quad)};
    m[613] = {named("team-door", [](Geo& g) { g.box({-0.45f, -0.45f, -0.4f}, {0.45f, 0.45f, 0.45f}, false); })};
    // Four 0.05-wide floor strips ring the pit's plate at z -0.45.
    m[640] = {named("Floor", [](Geo& g) {
                  for (int side = 0; side < 4; ++side) {
                      const std::size_t from = g.verts.size();
                      g.quad({-0.5f, 0.45f, 0}, {0.5f, 0.45f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
                      g.turn(from, side * kPi / 2);
                  }
              }),
              named("ColourBasePit", [](Geo& g) { g.plate(0.45f, 0.45f, -0.45f); })};
    m[570] = {named("fish", [](Geo& g) {
        g.ellipsoid({0, 0, 0.3f}, 0.18f, 0.32f, 0.16f);
        // The tail is one flat triangle in the x = 0 plane behind the body.
        g.flat({0, -0.28f, 0.3f}, {0, -0.45f, 0.42f}, {0, -0.45f, 0.18f});
    })};
    m[576] = {named("Twirlybob.Metal", [](Geo& g) {
        // A three-bladed fan laid on its side by `z_to_x`, then given a quarter turn.
        const std::size_t from = g.verts.size();
        fan(g, 3, 0.15f, -0.02f, 0.02f);
        g.z_to_x(from);
        g.turn(from, kPi / 2);
    })};
    // pegs, one-way gates, team pieces and machines
    // A one-way gate faces -x: the routine's quarter turns 0-3 are for the
    // gates that let movers through to the left, down, right and up. Built
    // along +y, then turned. The path between the floor strips sinks when
    // the gate opens.
    m[629] = {named("Floor", facing_left([](Geo& g) {
                  // Before the turn these are floor strips at either side of the path, which runs
                  // along y within |x| < 0.3.
                  g.quad({-0.5f, -0.5f, 0}, {-0.3f, -0.5f, 0}, {-0.3f, 0.5f, 0}, {-0.5f, 0.5f, 0});
                  g.quad({0.3f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {0.3f, 0.5f, 0});
              })),
              named("Black", facing_left([](Geo& g) { g.plate(0.3f, 0.5f, -0.33f); })),
              named("Pit", facing_left([](Geo& g) {
                  // The two side walls list their corners in opposite orders, so their windings
                  // mirror each other and both face the path.
                  g.quad({-0.3f, -0.5f, -0.33f}, {-0.3f, 0.5f, -0.33f}, {-0.3f, 0.5f, 0}, {-0.3f, -0.5f, 0});
                  g.quad({0.3f, 0.5f, -0.33f}, {0.3f, -0.5f, -0.33f}, {0.3f, -0.5f, 0}, {0.3f, 0.5f, 0});
              })),
              // The arrow: one texel of the path's green edge, solid, at floor
              // level, so that it shows on an open gate too.
              named("1way", facing_left([](Geo& g) {
                  // The triangle points to +y before the turn, so after `facing_left` it points to
                  // -x, the gate's facing. z 0.002 keeps it just above the floor quads.
                  g.flat({-0.25f, -0.2f, 0.002f}, {0.25f, -0.2f, 0.002f}, {0, 0.25f, 0.002f}, {0.97f, 0.5f, 0.97f, 0.5f, 0.97f, 0.5f});
              }))};
    m[578] = {named("1way", facing_left([](Geo& g) { g.box({-0.3f, -0.5f, -0.1f}, {0.3f, 0.5f, 0}, false); }))};
    // The four floor strips form a pinwheel round the 0.6 square: each runs from -0.5 to 0.3 on
    // its edge, so each stops where the next turned copy begins.
    m[545] = {authored("twall-cont", [](Geo& g) { g.box({-0.3f, -0.3f, -0.304f}, {0.3f, 0.3f, 0.023f}); }),
              named("Floor", [](Geo& g) {
                  for (int side = 0; side < 4; ++side) {
                      const std::size_t from = g.verts.size();
                      g.quad({-0.5f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, 0.5f, 0}, {-0.5f, 0.5f, 0});
                      g.turn(from, side * kPi / 2);
                  }
              })};
    // The same cylinder as entry 619; only the name differs, set as name here and as alt there.
    m[604] = {named("Cont", [](Geo& g) { g.cylinder(0, 0, 0.22f, -0.25f, 0.45f, 12); })};
    m[619] = {authored("peg-cont", [](Geo& g) { g.cylinder(0, 0, 0.22f, -0.25f, 0.45f, 12); })};
    m[577] = {authored("twall-cont", [](Geo& g) { g.box({-0.27f, -0.27f, -0.25f}, {0.27f, 0.27f, 0.5f}); })};
    m[674] = {authored("happy-cont", [](Geo& g) {
        g.cylinder(0, 0, 0.2f, -0.228f, 0.35f, 12);
        g.ellipsoid({0, 0, 0.38f}, 0.2f, 0.2f, 0.1f, 12, 6);
    })};
    // A round pit of radius 0.35 inside a square floor frame. The frame strips use the same
    // pinwheel layout as entry 545, with a 0.35 inner edge.
    m[584] = {named("Pit", [](Geo& g) {
                  g.frustum(0, 0, 0.35f, 0.35f, -0.3f, 0, 16, false);
                  g.disc(0, 0, 0.35f, -0.3f);
              }),
              named("Floor", [](Geo& g) {
                  for (int side = 0; side < 4; ++side) {
                      const std::size_t from = g.verts.size();
                      g.quad({-0.5f, 0.35f, 0}, {0.35f, 0.35f, 0}, {0.35f, 0.5f, 0}, {-0.5f, 0.5f, 0});
                      g.turn(from, side * kPi / 2);
                  }
              })};
    m[565] = {named("team", [](Geo& g) { g.box({-0.45f, -0.45f, -0.03f}, {0.45f, 0.45f, 0.02f}, false); })};
    // A button with two faces: drawn upright it shows its bright top, turned
    // over its dark underside (the hub's markers show a won level so).
    m[564] = {named("team-button", [](Geo& g) {
                  // Bright side: the rim and an upward disc at z 0.024.
                  g.cylinder(0, 0, 0.151f, -0.024f, 0.024f, 24, false);
                  g.disc(0, 0, 0.151f, 0.024f, 24);
              }),
              named("Lock", [](Geo& g) {
                  // The dark face is the same disc mirrored to z -0.024. Positions and normals are
                  // both negated in z so that lighting follows the flip.
                  const std::size_t from = g.verts.size();
                  g.disc(0, 0, 0.151f, 0.024f, 24);
                  for (std::size_t i = from; i < g.verts.size(); ++i) {
                      g.verts[i].p.z = -g.verts[i].p.z;
                      g.verts[i].n.z = -g.verts[i].n.z;
                  }
                  // Turned over, the winding must flip too.
                  for (std::size_t i = from; i < g.verts.size(); i += 3) std::swap(g.verts[i + 1], g.verts[i + 2]);
              })};
    m[586] = {named("Machine", [](Geo& g) { g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.448f}); }),
              named("Screen", [](Geo& g) { g.box({-0.35f, -0.35f, 0.448f}, {0.35f, 0.35f, 0.498f}, false); })};
    // The panel sits at y -0.401, 0.001 in front of the machine's -0.4 face rather than in the
    // same plane.
    m[655] = {named("Machine", [](Geo& g) { g.box({-0.4f, -0.4f, 0}, {0.4f, 0.4f, 0.6f}); }),
              named("qcomp", [](Geo& g) { g.quad({-0.3f, -0.401f, 0.15f}, {0.3f, -0.401f, 0.15f}, {0.3f, -0.401f, 0.5f}, {-0.3f, -0.401f, 0.5f}); })};
    // the player and carried items
    m[628] = {authored("player", [](Geo& g) {
                  // A squat ellipsoid body with a small box on the +y side as its front.
                  g.ellipsoid({0, 0, 0.28f}, 0.28f, 0.28f, 0.22f);
                  g.box({-0.08f, 0.2f, 0.26f}, {0.08f, 0.34f, 0.36f});
              }),
              named("PlayerBumper", [](Geo& g) { g.cylinder(0, 0, 0.32f, 0.06f, 0.14f, 16); })};
    m[566] = {named("AmmoCase", [](Geo& g) { g.box({-0.15f, -0.25f, 0.05f}, {0.15f, 0.25f, 0.25f}); }),
              named("AmmoCaseBase", [](Geo& g) { g.box({-0.18f, -0.28f, 0}, {0.18f, 0.28f, 0.05f}); })};
    m[560] = {named("receiver", [](Geo& g) {
        g.box({-0.12f, -0.2f, 0}, {0.12f, 0.2f, 0.1f});
        g.cylinder(0.06f, 0.12f, 0.015f, 0.1f, 0.35f, 6);
    })};
    // Written as an empty mesh, so entry 555 still exists in the pack.
    m[555] = {};  // the receiver has no body of its own
    // These entries are likewise stored with no parts at all.
    for (int empty : {542, 610, 617, 622, 634}) m[empty] = {};  // loaded, drawn as nothing
    m[552] = {named("pmir", [](Geo& g) { g.cylinder(0, 0, 0.3f, 0, 0.05f, 12); })};
    // The mirror plate is turned 45 degrees, so it lies diagonally across the cell.
    m[611] = {named("Mirror", [](Geo& g) {
        const std::size_t from = g.verts.size();
        g.box({-0.32f, -0.03f, 0.05f}, {0.32f, 0.03f, 0.4f});
        g.turn(from, kPi / 4);
    })};
    m[574] = {named("pmir", [](Geo& g) { g.cylinder(0, 0, 0.3f, 0, 0.05f, 12); })};
    m[546] = {named("Mirror", [](Geo& g) {
        g.frustum(0, 0, 0.25f, 0.25f, 0.08f, 0.12f, 16);
        g.frustum(0, 0, 0.15f, 0.15f, 0.16f, 0.2f, 16);
    })};
    m[595] = {named("pmanip", [](Geo& g) {
        g.box({-0.2f, -0.25f, 0}, {0.2f, 0.15f, 0.2f});
        g.box({-0.05f, 0.15f, 0.07f}, {0.05f, 0.4f, 0.14f});
    })};
    m[596] = {authored("bomb", [](Geo& g) {
        g.ellipsoid({0, 0, 0.17f}, 0.45f, 0.45f, 0.17f, 16, 8);
    })};
    // enemies and creatures
    m[621] = {named("Robot", [](Geo& g) { g.ellipsoid({0, 0, 0.25f}, 0.3f, 0.3f, 0.2f); }),
              named("chequer1", [](Geo& g) { g.cylinder(0, 0, 0.32f, 0.18f, 0.26f, 16); }),
              named("Gem4", [](Geo& g) { g.ellipsoid({0, 0, 0.46f}, 0.08f, 0.08f, 0.06f, 8, 4); })};
    // The cylinder is laid along x by `z_to_x`, so the roller spans the cell from -0.45 to 0.45 in
    // x.
    m[563] = {named("Roller", [](Geo& g) {
        const std::size_t from = g.verts.size();
        g.cylinder(0, 0, 0.25f, -0.45f, 0.45f, 16);
        g.z_to_x(from);
    })};
    m[548] = {named("Twirlybob.Body", [](Geo& g) { g.ellipsoid({0, 0, 0.3f}, 0.22f, 0.22f, 0.2f); }),
              named("Twirlybob.Engine", [](Geo& g) { g.cylinder(0, 0, 0.06f, 0.45f, 0.55f, 8); }),
              named("Twirlybob.Metal", [](Geo& g) { fan(g, 2, 0.35f, 0.55f, 0.58f); }),
              named("Twirlybob.Dark", [](Geo& g) { g.cylinder(0, 0, 0.1f, 0, 0.12f, 8); })};
    m[627] = {named("Core", [](Geo& g) { g.ellipsoid({0, 0, 0.35f}, 0.25f, 0.25f, 0.25f); }),
              named("Reactor", [](Geo& g) { g.cylinder(0, 0, 0.35f, 0, 0.12f, 12); })};
    // Built along z and laid along x, then given a quarter turn with an offset. It ends up along y
    // at height 0.2, running the cell's full length.
    m[607] = {named("BlueGlowPipe", [](Geo& g) {
        const std::size_t from = g.verts.size();
        g.cylinder(0, 0, 0.08f, -0.5f, 0.5f, 8, false);
        g.z_to_x(from);
        g.turn(from, kPi / 2, {0, 0, 0.2f});
    })};
    m[605] = {named("aircraft", [](Geo& g) {
        g.ellipsoid({0, 0, 0.3f}, 0.1f, 0.35f, 0.1f);
        g.box({-0.4f, -0.05f, 0.28f}, {0.4f, 0.1f, 0.32f});
        g.box({-0.15f, -0.33f, 0.28f}, {0.15f, -0.25f, 0.31f});
    })};
    m[562] = {named("onion", [](Geo& g) {
        g.box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.3f});
        g.ellipsoid({0, 0, 0.3f}, 0.4f, 0.4f, 0.25f);
    })};
    m[651] = {named("Robot", [](Geo& g) {
                  g.box({-0.3f, -0.3f, 0.05f}, {0.3f, 0.3f, 0.55f});
                  g.cylinder(0, 0, 0.12f, 0, 0.05f, 8);
              }),
              // The screen faces south and shows again on top, where a
              // player looking down tells the robot kinds apart.
              named("Screen", [](Geo& g) {
                  // As with entry 655, both panels stand 0.001 proud of the robot box, which ends
                  // at y -0.3 and z 0.55.
                  g.quad({-0.2f, -0.301f, 0.2f}, {0.2f, -0.301f, 0.2f}, {0.2f, -0.301f, 0.45f}, {-0.2f, -0.301f, 0.45f});
                  g.quad({-0.22f, -0.22f, 0.551f}, {0.22f, -0.22f, 0.551f}, {0.22f, 0.22f, 0.551f}, {-0.22f, 0.22f, 0.551f});
              })};
    // guns, lasers, mirrors and bombs
    m[572] = {named("Gun", [](Geo& g) { g.box({-0.245f, -0.453f, 0}, {0.245f, 0.269f, 0.112f}); })};
    m[637] = {authored("gun", [](Geo& g) { g.box({-0.05f, -0.135f, 0}, {0.05f, 0.414f, 0.048f}); })};
    m[664] = {named("Wall", [](Geo& g) { g.cylinder(0, 0, 0.35f, 0, 0.3f, 12); }),
              named("Gem1", [](Geo& g) { g.ellipsoid({0, 0, 0.32f}, 0.15f, 0.15f, 0.1f, 10, 5); })};
    // Entry 556 runs the full cell along y, 587 runs from the centre to +y only, and 631 is an L
    // shape from -y round to +x. All share the 0.174..0.326 height band.
    m[556] = {named("Laser", [](Geo& g) { g.box({-0.075f, -0.5f, 0.174f}, {0.075f, 0.5f, 0.326f}); })};
    m[587] = {named("Laser", [](Geo& g) { g.box({-0.075f, 0, 0.174f}, {0.075f, 0.5f, 0.326f}); })};
    m[631] = {named("Laser", [](Geo& g) {
        g.box({-0.075f, -0.5f, 0.174f}, {0.075f, 0.075f, 0.326f});
        g.box({0.075f, -0.075f, 0.174f}, {0.5f, 0.075f, 0.326f});
    })};
    m[609] = {named("Wall", [](Geo& g) { g.box({-0.395f, -0.395f, -0.005f}, {0.395f, 0.395f, 0.035f}); })};
    // Like entry 611, a slab turned 45 degrees, here from the floor to 0.429.
    m[632] = {named("Mirror", [](Geo& g) {
        const std::size_t from = g.verts.size();
        g.box({-0.325f, -0.025f, 0}, {0.325f, 0.025f, 0.429f});
        g.turn(from, kPi / 4);
    })};
    // Four corner brackets arranged as a pinwheel, each from -0.255 to 0.18 along its side,
    // ringing a 0.36 opening.
    m[557] = {named("Wall", [](Geo& g) {
        for (int side = 0; side < 4; ++side) {
            const std::size_t from = g.verts.size();
            g.box({-0.255f, 0.18f, 0}, {0.18f, 0.255f, 0.055f});
            g.turn(from, side * kPi / 2);
        }
    })};
    m[583] = {named("sw-kernel", [](Geo& g) { g.plate(0.18f, 0.18f, 0.018f); })};
    m[615] = {named("ibomb-frame", [](Geo& g) { g.box({-0.35f, -0.31f, 0.005f}, {0.35f, 0.31f, 0.041f}); }),
              named("ibomb", [](Geo& g) { g.ellipsoid({0, 0, 0.09f}, 0.25f, 0.25f, 0.16f); })};
    m[547] = {named("Mine", [](Geo& g) { g.cylinder(0, 0, 0.135f, 0, 0.06f, 12); })};
    // collectibles
    m[625] = {named("money", [](Geo& g) {
        const std::size_t from = g.verts.size();
        g.cylinder(0, 0, 0.2f, -0.03f, 0.03f, 16);
        g.z_to_x(from);
        g.turn(from, 0, {0, 0, 0.3f});
    })};
    m[618] = {named("money", [](Geo& g) { g.cylinder(0, 0, 0.2f, 0, 0.05f, 16); })};
    m[616] = {named("pea", [](Geo& g) { g.ellipsoid({0, 0, 0.2f}, 0.15f, 0.15f, 0.15f); })};
    return m;
}

}  // namespace

// Each entry, including those with no parts, goes through `write_mesh` into its own ByteWriter.
// The bytes are then stored under the entry's key, in the map's ascending order.
void build_meshes(Pack& pack, const Sources&) {
    for (const auto& [index, mesh] : meshes()) {
        ByteWriter w;
        write_mesh(w, mesh);
        pack.put(index, w.take());
    }
}

}  // namespace packbuild
