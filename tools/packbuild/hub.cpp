// Hub scene entry 676: the overworld.
//
// Levels 1-100 lie on ten islands stacked north to south, ten markers each
// along a snake; the ship walks the snake and jump pads throw it from one
// island's exit to the next island's entrance. The summit island below them
// holds the chain's marker "101D", levels 106-108 and a dock. From the dock
// the ship flies east through an asteroid belt to the station, where the
// levels of 200 and above start as soon as the ship reaches them: a plaza
// with level 200 and the two sides of 201, a column of single levels, an
// invisible teleport down to the four-sided sites of 202 and 205 and the two
// sides of 209 with a dock that opens with level 201's event, and level
// 211 as the gate (entered from below, left above) to 212 and 213. A jump
// pad by the dock throws the ship over the gate onto a locked pad beside
// 214, which then stays open from beyond the gate too. Everything beyond
// the gate is seen with the camera turned. Nothing beyond the gate can be
// reached but through it: free flight docks at any dock, locked or not, so
// the far side has none; the gate's marker opens onward only once 211 is
// won; and the far side's way to the locked pad runs one way only.
//
// Geometry is laid out in world units and written in scene units (twice
// world units); transitions run straight between their objects, their
// directions follow the geometry, and the layout is checked before it is
// written: one transition per direction per object, one way out of each
// at-once marker, a marker for every ordinary level.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/packbuild/Mesh.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

constexpr float S = 2.5f;  // world units between neighbouring stops

// Meshes in file order; the first eight names give objects their kinds.
enum HubMesh : unsigned {
    kMarker, kNubbin, kPad, kLockedPad, kTeleport, kDock, kLockedDock, kAsteroid, kPath, kIsle, kSky, kNebula,
    kMeshCount
};
const char* const kMeshNames[kMeshCount] = {"LevelMarker", "Nubbin", "JumpPad", "LockedJumpPad", "InvisibleTeleport",
                                            "Dock", "LockedDock", "Asteroid1", "POPath", "Isle", "Sky",
                                            "Nebula"};

constexpr float kSkyRepeat = 4;

// Ground under a group of stops: one solid, a grass top and an earth side
// that share the rim, so that no edge of the top stands out over nothing
// and no gap opens between top and side. It is built at unit size for its
// object's matrix to stretch to the slab; its corners are rounded by
// kCornerRadius world units whatever the stretch, so each slab size has a
// mesh of its own.
constexpr float kCornerRadius = 1.0f;

Mesh ground_mesh(float sx, float sy) {
    const float rx = std::min(0.5f, kCornerRadius / sx), ry = std::min(0.5f, kCornerRadius / sy);
    constexpr int kCornerSteps = 12;
    // The rim, counter-clockwise seen from above: a quarter circle (at
    // world size) round each corner, from the north-east one on.
    std::vector<std::pair<float, float>> rim;
    for (int c = 0; c < 4; ++c) {
        const float cx = (c == 0 || c == 3) ? 0.5f - rx : rx - 0.5f, cy = c < 2 ? 0.5f - ry : ry - 0.5f;
        for (int k = 0; k <= kCornerSteps; ++k) {
            const float a = (c + float(k) / kCornerSteps) * std::numbers::pi_v<float> / 2;
            rim.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
    }
    // The side from the rim down: a short cliff, then the underside
    // narrowing to its keel (outline scale, height in world units).
    // The top lies a little below the stops' height, so that the pads and
    // shadows drawn flat at that height are never lost in it.
    const std::pair<float, float> rings[] = {{1, -0.02f}, {1, -0.3f}, {0.85f, -0.7f}, {0.5f, -1.2f}, {0.15f, -1.5f}};
    Mesh m = {MeshPart{"GrassWorld", "", {}}, MeshPart{"Ground", "", {}}};
    Geo &top = m[0].geo, &side = m[1].geo;
    auto at = [](std::pair<float, float> p, std::pair<float, float> ring) {
        return V3{p.first * ring.first, p.second * ring.first, ring.second};
    };
    auto uv = [](V3 a, V3 b) { return std::array<float, 6>{0.5f, 0.5f, a.x + 0.5f, a.y + 0.5f, b.x + 0.5f, b.y + 0.5f}; };
    const std::size_t n = rim.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = rim[i], b = rim[(i + 1) % n];
        top.flat({0, 0, rings[0].second}, at(a, rings[0]), at(b, rings[0]), uv(at(a, rings[0]), at(b, rings[0])));
        for (std::size_t r = 0; r + 1 < std::size(rings); ++r)
            side.quad(at(a, rings[r + 1]), at(b, rings[r + 1]), at(b, rings[r]), at(a, rings[r]));
        const auto keel = rings[std::size(rings) - 1];
        side.flat({0, 0, keel.second}, at(b, keel), at(a, keel), uv(at(b, keel), at(a, keel)));
    }
    return m;
}

// The marker's ring: its profile walked from the outer foot over the top
// and down into the cup, each step a band of quads facing out of the
// solid, then the cup's floor below the overlay's top face.
void marker_ring(Geo& g) {
    constexpr int kSegments = 32;
    const std::pair<float, float> profile[] = {{0.4f, 0}, {0.36f, 0.07f}, {0.2f, 0.07f}, {0.17f, 0.015f}};
    const float pi2 = 2 * std::numbers::pi_v<float>;
    auto at = [](std::pair<float, float> p, float a) { return V3{p.first * std::cos(a), p.first * std::sin(a), p.second}; };
    for (std::size_t k = 0; k + 1 < std::size(profile); ++k)
        for (int i = 0; i < kSegments; ++i) {
            const float a0 = pi2 * i / kSegments, a1 = pi2 * (i + 1) / kSegments;
            g.quad(at(profile[k], a0), at(profile[k], a1), at(profile[k + 1], a1), at(profile[k + 1], a0));
        }
    g.disc(0, 0, profile[std::size(profile) - 1].first, profile[std::size(profile) - 1].second, kSegments);
}

std::vector<Mesh> hub_meshes() {
    std::vector<Mesh> m(kMeshCount);
    // A marker is a low ring round a cup in which the overlay (pack mesh
    // 564, a button a little thicker than the cup is deep) shows the face
    // the drawing turns up: bright when the level is won, dark when not.
    m[kMarker] = {MeshPart{"level14", "", {}}, MeshPart{"RoundShadowUnlit", "", {}}};
    marker_ring(m[kMarker][0].geo);
    m[kMarker][1].geo.plate(0.6f, 0.6f, 0.01f);
    m[kNubbin] = {MeshPart{"team", "", {}}};
    m[kNubbin][0].geo.frustum(0, 0, 0.18f, 0.1f, 0, 0.08f, 10);
    // Pads are drawn with the hub's own pad mesh; these stand in the file.
    m[kPad] = {MeshPart{"white", "", {}}};
    m[kPad][0].geo.disc(0, 0, 0.45f, 0.02f);
    m[kLockedPad] = {MeshPart{"white", "", {}}};
    m[kLockedPad][0].geo.disc(0, 0, 0.45f, 0.02f);
    m[kTeleport] = {MeshPart{"white", "", {}}};
    m[kTeleport][0].geo.disc(0, 0, 0.2f, 0.01f, 6);
    m[kDock] = {MeshPart{"DesertWorld", "", {}}, MeshPart{"level14", "", {}}};
    m[kDock][0].geo.box({-0.7f, -0.7f, -0.2f}, {0.7f, 0.7f, 0.05f});
    for (auto [x, y] : {std::pair{-0.6f, -0.6f}, {0.6f, -0.6f}, {0.6f, 0.6f}, {-0.6f, 0.6f}})
        m[kDock][1].geo.cylinder(x, y, 0.06f, 0.05f, 0.5f, 8);
    m[kLockedDock] = {MeshPart{"DesertWorld", "", {}}, MeshPart{"Black", "", {}}};
    m[kLockedDock][0].geo.box({-0.7f, -0.7f, -0.2f}, {0.7f, 0.7f, 0.05f});
    m[kLockedDock][1].geo.box({-0.7f, -0.08f, 0.05f}, {0.7f, 0.08f, 0.35f});
    m[kAsteroid] = {MeshPart{"DarkWorld", "", {}}};
    m[kAsteroid][0].geo.ellipsoid({0, 0, 0}, 1.0f, 0.8f, 0.7f, 12, 7);
    // A path segment: a strip one unit long along x, centred; its object's
    // matrix turns and stretches it between the two stops it joins.
    m[kPath] = {MeshPart{"Path", "", {}}};
    m[kPath][0].geo.quad({-0.5f, -0.1f, 0.02f}, {0.5f, -0.1f, 0.02f}, {0.5f, 0.1f, 0.02f}, {-0.5f, 0.1f, 0.02f});
    // The ground (kIsle and the meshes after kMeshCount) is made per slab
    // size by ground_mesh().
    //
    // The sky repeats its starfield kSkyRepeat times each way, so that a star
    // is a small point on the screen instead of a magnified texel.
    m[kSky] = {MeshPart{"OverworldBG", "", {}}};
    m[kSky][0].geo.plate(60, 60, -20);
    for (Vertex& v : m[kSky][0].geo.verts) {
        v.u *= kSkyRepeat;
        v.v *= kSkyRepeat;
    }
    m[kNebula] = {MeshPart{"nebula", "", {}}};
    m[kNebula][0].geo.plate(45, 45, -15);
    return m;
}

struct Object {
    std::string name;
    unsigned mesh;
    float x, y, z;          // world units
    float sx = 1, sy = 1;   // stretch along the object's x and y
    float angle = 0;        // turn about z
};

struct Transition {
    unsigned kind, flags, from, to, dir;
};

struct Pair {
    unsigned object, a, b;
};

enum Kind : unsigned { kWalk = 0, kJump = 1, kTeleportKind = 2 };

// Direction codes of the entry: dx = d / 3 - 1, dy = d % 3 - 1.
unsigned direction_code(float dx, float dy) {
    if (std::abs(std::abs(dx) - std::abs(dy)) < 0.01f)
        throw std::runtime_error("hub: a transition runs diagonally");
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? 7 : 1;
    return dy > 0 ? 5 : 3;
}

class Hub {
public:
    std::vector<Object> objects;
    std::vector<Transition> transitions;
    std::vector<Pair> pairs;
    struct Rock {
        float x, y, r;
    };
    std::vector<Rock> rocks;

    unsigned add(const std::string& name, unsigned mesh, float x, float y, float z = 0) {
        objects.push_back({name, mesh, x, y, z});
        return static_cast<unsigned>(objects.size() - 1);
    }
    // From a to b only.
    void way(unsigned a, unsigned b, unsigned kind = kWalk, unsigned flags = 0) {
        const Object &oa = objects[a], &ob = objects[b];
        transitions.push_back({kind, flags, a, b, direction_code(ob.x - oa.x, ob.y - oa.y)});
    }
    // Both ways; a walk between two stops that are not pads or docks gets a
    // path segment drawn along it.
    void link(unsigned a, unsigned b, unsigned kind = kWalk, unsigned flags_ab = 0, unsigned flags_ba = 0) {
        way(a, b, kind, flags_ab);
        way(b, a, kind, flags_ba);
        const Object &oa = objects[a], &ob = objects[b];
        const float dx = ob.x - oa.x, dy = ob.y - oa.y;
        if (kind == kWalk && segment_end(oa) && segment_end(ob)) {
            const float len = std::sqrt(dx * dx + dy * dy);
            Object seg{"PO" + std::to_string(pairs.size()), kPath, (oa.x + ob.x) / 2, (oa.y + ob.y) / 2,
                       (oa.z + ob.z) / 2};
            seg.sx = std::max(0.1f, len - 0.7f);
            seg.angle = std::atan2(dy, dx);
            pairs.push_back({static_cast<unsigned>(objects.size()), a, b});
            objects.push_back(seg);
        }
    }
    void ground(const std::string& name, float x0, float y0, float x1, float y1) {
        Object g{name, kIsle, (x0 + x1) / 2, (y0 + y1) / 2, 0};
        g.sx = x1 - x0;
        g.sy = y1 - y0;
        g.mesh = ground_mesh_of(g.sx, g.sy);
        objects.push_back(g);
    }
    // Slab sizes in the order their meshes were made: the first is kIsle,
    // the others follow the named meshes.
    std::vector<std::pair<float, float>> ground_sizes;
    void rock(const std::string& name, float x, float y, float r) {
        Object o{name, kAsteroid, x, y, 0};
        o.sx = o.sy = r;
        objects.push_back(o);
        rocks.push_back({x, y, r});
    }
    unsigned find(const std::string& name) const {
        for (unsigned i = 0; i < objects.size(); ++i)
            if (objects[i].name == name) return i;
        throw std::runtime_error("hub: no object " + name);
    }

private:
    unsigned ground_mesh_of(float sx, float sy) {
        std::size_t k = 0;
        while (k < ground_sizes.size() &&
               (std::abs(ground_sizes[k].first - sx) > 0.01f || std::abs(ground_sizes[k].second - sy) > 0.01f))
            ++k;
        if (k == ground_sizes.size()) ground_sizes.emplace_back(sx, sy);
        return k == 0 ? kIsle : static_cast<unsigned>(kMeshCount + k - 1);
    }
    static bool segment_end(const Object& o) { return o.mesh == kMarker || o.mesh == kNubbin; }
};

// Marker level numbers as the campaign reads them: the leading digits.
int marker_level(const Object& o) {
    if (o.mesh != kMarker) return 0;
    return std::atoi(o.name.c_str());
}

bool at_once(int level) { return level == 101 || level == 105 || level >= 200; }

// Islands of levels 1-100: their x offsets in steps, north to south.
constexpr float kIslandX[11] = {0, 1.5f, -0.5f, 1.5f, 0, -1.5f, 0.5f, 2, 0.5f, -1, 0};
constexpr float kIslandPitch = 3.5f * S;

void build_islands(Hub& h) {
    unsigned entry = h.add("Start", kNubbin, -S, 0);  // object 0: where an empty progress store starts
    unsigned out = 0;
    for (int k = 0; k < 10; ++k) {
        const float ox = kIslandX[k] * S, oy = -k * kIslandPitch;
        if (k > 0) {
            // The jump back comes first in the pad's list, then the walk on:
            // a pad passes the ship on along the first transition that does
            // not lead back where it came from.
            entry = h.add("In" + std::to_string(k), kPad, ox - S, oy);
            h.link(out, entry, kJump);
        }
        unsigned prev = entry;
        for (int j = 0; j < 10; ++j) {
            const float x = ox + (j < 5 ? j : 9 - j) * S, y = oy - (j < 5 ? 0 : S);
            const unsigned m = h.add(std::to_string(10 * k + j + 1), kMarker, x, y);
            h.link(prev, m);
            prev = m;
        }
        out = h.add("Out" + std::to_string(k), kPad, ox - S, oy - S);
        h.link(prev, out);
        h.ground("Isle" + std::to_string(k), ox - 1.5f * S, oy - 1.6f * S, ox + 4.5f * S, oy + 0.6f * S);
    }
}

// The summit below the islands: the chain's marker, levels 106-108, a dock.
void build_summit(Hub& h) {
    const float ox = kIslandX[10] * S, oy = -10 * kIslandPitch;
    const unsigned top = h.add("InTop", kPad, ox - S, oy);
    h.link(h.find("Out9"), top, kJump);
    const unsigned summit = h.add("Summit", kNubbin, ox, oy);
    h.link(top, summit);
    const unsigned chain = h.add("101D", kMarker, ox, oy + S);
    h.link(summit, chain);
    unsigned prev = summit;
    for (int level = 106; level <= 108; ++level) {
        const unsigned m = h.add(std::to_string(level), kMarker, ox + (level - 105) * S, oy);
        h.link(prev, m);
        prev = m;
    }
    h.link(summit, h.add("DockA", kDock, ox, oy - S));
    h.ground("IsleTop", ox - 1.5f * S, oy - 1.6f * S, ox + 3.6f * S, oy + 1.6f * S);
}

// A site of a level entered from four sides: a ring of eight stops round
// four markers, each entered from the stop on its side.
struct RingSite {
    unsigned north, south, west, east;
};

RingSite build_ring(Hub& h, float cx, float cy, const std::string& prefix, const char* const names[4]) {
    const float d = 1.5f * S, m = 0.45f * S;
    auto at = [&](const std::string& n, float dx, float dy) { return h.add(prefix + n, kNubbin, cx + dx, cy + dy); };
    const unsigned nw = at("NW", -d, d), n = at("N", 0, d), ne = at("NE", d, d), e = at("E", d, 0);
    const unsigned se = at("SE", d, -d), s = at("S", 0, -d), sw = at("SW", -d, -d), w = at("W", -d, 0);
    const unsigned ring[8] = {nw, n, ne, e, se, s, sw, w};
    for (int i = 0; i < 8; ++i) h.link(ring[i], ring[(i + 1) % 8]);
    // Left, right, top and bottom markers, each reached from its side.
    h.link(w, h.add(names[0], kMarker, cx - m, cy));
    h.link(e, h.add(names[1], kMarker, cx + m, cy));
    h.link(n, h.add(names[2], kMarker, cx, cy + m));
    h.link(s, h.add(names[3], kMarker, cx, cy - m));
    h.ground(prefix + "Isle", cx - 2.1f * S, cy - 2.1f * S, cx + 2.1f * S, cy + 2.1f * S);
    return {n, s, w, e};
}

constexpr float kStationX = 35, kStationY = -72;

void build_station(Hub& h) {
    auto at = [&](const std::string& name, unsigned mesh, float x, float y) {
        return h.add(name, mesh, kStationX + x * S, kStationY + y * S);
    };
    auto marker = [&](int level, float x, float y) { return at(std::to_string(level), kMarker, x, y); };
    // Ground under the station's stops, in the same steps from the station.
    auto ground = [&](const std::string& name, float x0, float y0, float x1, float y1) {
        h.ground(name, kStationX + x0 * S, kStationY + y0 * S, kStationX + x1 * S, kStationY + y1 * S);
    };
    const unsigned dock = at("DockB", kDock, 0, 0);
    const unsigned plaza = at("Plaza", kNubbin, 2, 0);
    const unsigned east = at("East", kNubbin, 4, 0);
    h.link(dock, plaza);
    h.link(plaza, east);

    // Level 200 and the two sides of 201 north of the plaza.
    const unsigned north = at("North", kNubbin, 2, 2);
    h.link(plaza, north);
    h.link(north, marker(200, 2, 3.2f));
    h.link(north, at("201L", kMarker, 3.3f, 2));
    h.link(east, at("201", kMarker, 4, 1.3f));

    // A column of single levels south of the east stop.
    const unsigned south = at("South", kNubbin, 2, -2);
    const unsigned col1 = at("Col1", kNubbin, 4, -2), col2 = at("Col2", kNubbin, 4, -4), col3 = at("Col3", kNubbin, 4, -6);
    h.link(plaza, south);
    h.link(south, col1);
    h.link(east, col1);
    h.link(col1, marker(203, 5.2f, -2));
    h.link(col1, col2);
    h.link(col2, marker(204, 5.2f, -4));
    h.link(col2, marker(206, 2.8f, -4));
    h.link(col2, col3);
    h.link(col3, marker(207, 5.2f, -6));
    h.link(col3, marker(208, 2.8f, -6));
    h.link(col3, marker(210, 4, -7.2f));
    ground("StIsle", -1, -7.8f, 6, 3.8f);

    // The invisible teleport down to the western sites.
    const unsigned tele_a = at("TeleA", kTeleport, 0.8f, -2);
    h.link(south, tele_a);
    const unsigned tele_b = at("TeleB", kTeleport, -3, -5.3f);
    h.link(tele_a, tele_b, kTeleportKind);
    const char* const sides202[4] = {"202L", "202R", "202U", "202"};
    const RingSite r202 = build_ring(h, kStationX - 3 * S, kStationY - 8 * S, "A", sides202);
    h.link(tele_b, r202.north);
    const char* const sides205[4] = {"205L", "205R", "205U", "205D"};
    const RingSite r205 = build_ring(h, kStationX - 3 * S, kStationY - 13 * S, "B", sides205);
    h.link(r202.south, r205.north);

    // Level 209, entered from its left and from below; "209D" comes last so
    // that it is the level's marker.
    const unsigned below = at("Below9", kNubbin, -8, -13);
    const unsigned corner = at("Corner9", kNubbin, -10, -13);
    const unsigned left = at("Left9", kNubbin, -10, -11);
    h.link(r205.west, below);
    h.link(below, corner);
    h.link(corner, left);
    h.link(left, at("209L", kMarker, -8.6f, -11));
    h.link(below, at("209D", kMarker, -8, -11.6f));
    // The dock that level 201's event opens: a way home from the far west.
    // Free flight lands on it locked or not, which opens nothing early.
    h.link(corner, at("DockC", kLockedDock, -12, -13), kWalk);
    ground("Isle9", -12.8f, -13.8f, -7.2f, -10.2f);

    // The gate: level 211 between the gate stop and the far side. The
    // level places the player only for entry from above or below, so the
    // shaft runs north: in from the gate stop below, out to the far side
    // above, where the camera is turned.
    const unsigned gate_stop = at("Gate", kNubbin, 6, 0);
    h.link(east, gate_stop, kWalk, 1, 2);
    const unsigned gate = marker(211, 6, 1.3f);
    h.link(gate_stop, gate);
    const unsigned beyond = at("Beyond", kNubbin, 6, 2.6f);
    const unsigned far = at("Far", kNubbin, 10, 2.6f);
    h.link(gate, beyond);
    h.link(beyond, marker(212, 4.8f, 2.6f));
    h.link(beyond, marker(213, 6, 3.9f));
    h.link(beyond, far);
    ground("FarIsle", 5, -1, 13, 7);

    // The pad over the gate: it throws the ship onto the locked pad beside
    // level 214, which passes it on to 214 and opens for walking from the
    // far side. The locked pad lists 214 first, then the way back. No way
    // leads from it onto the far side: a direction held as the ship lands
    // there, or as it steps off 214 onto it, would walk round the gate.
    const unsigned secret = at("Secret", kLockedPad, 10, 4.6f);
    h.link(secret, marker(214, 10, 5.8f));
    const unsigned launch = at("Launch", kPad, 0, 2);
    h.link(dock, launch);
    h.link(launch, secret, kJump);
    h.way(far, secret, kWalk, 2);
}

void build_rocks(Hub& h) {
    const Hub::Rock rocks[] = {{12, -80, 1.8f}, {20, -84, 1.4f}, {25, -76, 1.0f}, {0, -108, 2.2f},
                               {-15, -100, 1.6f}, {55, -30, 2.5f}, {40, -10, 1.8f}, {-18, -40, 2.0f},
                               {65, -112, 1.5f}, {22, -40, 2.8f}, {60, 5, 1.2f}, {-20, 8, 1.7f}};
    int i = 0;
    for (const Hub::Rock& r : rocks) h.rock("Rock" + std::to_string(i++), r.x, r.y, r.r);
}

// The layout rules the campaign's navigation relies on.
void check(const Hub& h) {
    if (h.objects.size() > 65535 || h.transitions.size() > 65535 || h.rocks.size() > 255)
        throw std::runtime_error("hub: too many objects");
    std::vector<std::set<unsigned>> dirs(h.objects.size());
    std::vector<int> outgoing(h.objects.size());
    for (const Transition& t : h.transitions) {
        if (!dirs[t.from].insert(t.dir).second)
            throw std::runtime_error("hub: two ways in one direction from " + h.objects[t.from].name);
        ++outgoing[t.from];
    }
    std::set<int> marked;
    for (unsigned i = 0; i < h.objects.size(); ++i) {
        const int level = marker_level(h.objects[i]);
        if (!level) continue;
        marked.insert(level);
        if (at_once(level) && level != 211 && outgoing[i] != 1)
            throw std::runtime_error("hub: at-once marker " + h.objects[i].name + " needs one way out");
    }
    for (int level = 1; level <= 108; ++level)
        if ((level < 101 || level > 105) && !marked.count(level))
            throw std::runtime_error("hub: no marker for level " + std::to_string(level));
    // An empty store starts on level 1 coming from object 0: that must be
    // the way back from level 1's marker.
    bool back = false;
    for (const Transition& t : h.transitions)
        back |= t.to == 0 && h.objects[t.from].name == "1";
    if (!back) throw std::runtime_error("hub: level 1 does not lead back to object 0");
}

void matrix(ByteWriter& w, const Object& o) {
    const float c = std::cos(o.angle), s = std::sin(o.angle);
    // Column-major: the object's x axis, y axis, z axis, then the
    // translation in scene units.
    const float m[16] = {c * o.sx, s * o.sx, 0, 0, -s * o.sy, c * o.sy, 0, 0, 0, 0, 1, 0, 2 * o.x, 2 * o.y, 2 * o.z, 1};
    for (float f : m) w.f32(f);
}

}  // namespace

void build_hub_scene(Pack& pack, const Sources&) {
    Hub h;
    build_islands(h);
    build_summit(h);
    build_station(h);
    build_rocks(h);
    h.add("OverworldNebula", kNebula, 0, 0);
    h.add("OverworldBG", kSky, 0, 0);
    check(h);

    ByteWriter w;
    std::vector<Mesh> meshes = hub_meshes();
    std::vector<std::string> names(kMeshNames, kMeshNames + kMeshCount);
    for (std::size_t k = 0; k < h.ground_sizes.size(); ++k) {
        Mesh ground = ground_mesh(h.ground_sizes[k].first, h.ground_sizes[k].second);
        if (k == 0) {
            meshes[kIsle] = std::move(ground);
        } else {
            meshes.push_back(std::move(ground));
            names.push_back("Isle" + std::to_string(k));
        }
    }
    if (meshes.size() > 255) throw std::runtime_error("hub: too many meshes");
    w.u8(static_cast<unsigned>(meshes.size()));
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        w.short_string(names[i]);
        write_mesh(w, meshes[i]);
    }
    w.u16(static_cast<unsigned>(h.objects.size()));
    for (const Object& o : h.objects) {
        w.short_string(o.name);
        matrix(w, o);
        w.u8(o.mesh);
    }
    // One straight cubic segment per transition, scene units.
    w.u16(static_cast<unsigned>(h.transitions.size()));
    for (const Transition& t : h.transitions) {
        const Object &a = h.objects[t.from], &b = h.objects[t.to];
        w.u8(t.kind);
        w.u8(t.flags);
        w.u16(t.from);
        w.u16(t.to);
        w.u8(t.dir);
        w.u8(4);
        for (int k = 0; k < 4; ++k) {
            const float f = k / 3.0f;
            w.f32(2 * (a.x + (b.x - a.x) * f));
            w.f32(2 * (a.y + (b.y - a.y) * f));
            w.f32(2 * (a.z + (b.z - a.z) * f));
        }
    }
    w.u16(static_cast<unsigned>(h.pairs.size()));
    for (const Pair& p : h.pairs) {
        w.u16(p.object);
        w.u16(p.a);
        w.u16(p.b);
    }
    // A counter-clockwise octagon round each rock, world units.
    w.u8(static_cast<unsigned>(h.rocks.size()));
    for (const Hub::Rock& r : h.rocks) {
        w.u8(8);
        for (int k = 0; k < 8; ++k) {
            const float a = k * std::numbers::pi_v<float> / 4;
            w.f32(r.x + 1.05f * r.r * std::cos(a));
            w.f32(r.y + 1.05f * r.r * std::sin(a));
        }
    }
    for (float f : {-25.f, -125.f, 75.f, 20.f}) w.f32(f);  // the wrapping world
    pack.put(676, w.take());
}

}  // namespace packbuild
