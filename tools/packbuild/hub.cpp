// Hub scene entry 676: a first, plain hub. Every built-in level has a marker
// (levels 200 and above also under the exit names the campaign places the
// ship on), laid out on a grid of rows joined by walking transitions over
// islands, with path segments along the first row, a rock with its collision
// hull and a starry background.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/packbuild/Mesh.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

constexpr float kSpacing = 3.0f;  // world units between neighbouring markers
constexpr int kPerRow = 12;

enum HubMesh : unsigned { kMarker, kIsland, kSky, kAsteroid, kPath, kMeshCount };

struct Object {
    std::string name;
    float x, y;  // world units
    unsigned mesh;
};

// Marker names in file order. A level with several exits has one marker per
// exit name; the campaign's level table keeps the last one of each number.
std::vector<std::string> marker_names() {
    std::vector<std::string> names;
    for (int level = 1; level <= 108; ++level) {
        names.push_back(std::to_string(level));
        if (level == 101) names.push_back("101D");
    }
    for (int level = 200; level <= 214; ++level) {
        switch (level) {
            case 201: names.insert(names.end(), {"201L", "201"}); break;
            case 202: names.insert(names.end(), {"202L", "202R", "202U", "202"}); break;
            case 205: names.insert(names.end(), {"205L", "205R", "205U", "205D"}); break;
            case 209: names.insert(names.end(), {"209L", "209D"}); break;
            default: names.push_back(std::to_string(level));
        }
    }
    return names;
}

std::vector<Mesh> hub_meshes() {
    std::vector<Mesh> m(kMeshCount);
    m[kMarker] = {MeshPart{"level14", "", {}}, MeshPart{"RoundShadowUnlit", "", {}}};
    m[kMarker][0].geo.frustum(0, 0, 0.4f, 0.3f, 0, 0.15f, 16);
    m[kMarker][1].geo.plate(0.6f, 0.6f, 0.01f);
    m[kIsland] = {MeshPart{"Ground", "", {}}};
    m[kIsland][0].geo.box({-kSpacing / 2, -kSpacing / 2, -1.0f}, {kSpacing / 2, kSpacing / 2, 0});
    m[kSky] = {MeshPart{"OverworldBG", "", {}}};
    m[kSky][0].geo.plate(60, 60, -20);
    m[kAsteroid] = {MeshPart{"DarkWorld", "", {}}};
    m[kAsteroid][0].geo.ellipsoid({0, 0, 0}, 0.8f, 0.6f, 0.5f, 10, 6);
    // A path segment: a strip along +x from one marker to the next.
    m[kPath] = {MeshPart{"Path", "", {}}};
    m[kPath][0].geo.quad({0, -0.1f, 0.02f}, {kSpacing, -0.1f, 0.02f}, {kSpacing, 0.1f, 0.02f}, {0, 0.1f, 0.02f});
    return m;
}

const char* kMeshNames[kMeshCount] = {"LevelMarker", "Island", "Sky", "Asteroid1", "POPath"};

void matrix(ByteWriter& w, float x, float y) {
    // Identity with the translation in scene units (twice world units).
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2 * x, 2 * y, 0, 1};
    for (float f : m) w.f32(f);
}

}  // namespace

void build_hub_scene(Pack& pack, const Sources&) {
    const std::vector<std::string> names = marker_names();
    std::vector<Object> objects;
    for (std::size_t i = 0; i < names.size(); ++i)
        objects.push_back({names[i], (i % kPerRow) * kSpacing, -float(i / kPerRow) * kSpacing, kMarker});
    const std::size_t markers = objects.size();
    for (std::size_t i = 0; i < markers; ++i) objects.push_back({"I" + std::to_string(i), objects[i].x, objects[i].y, kIsland});
    // Path segments along the first row, each tied to the two markers it joins.
    struct Pair {
        unsigned object, a, b;
    };
    std::vector<Pair> pairs;
    for (unsigned i = 0; i + 1 < kPerRow && i + 1 < markers; ++i) {
        pairs.push_back({static_cast<unsigned>(objects.size()), i, i + 1});
        objects.push_back({"P" + std::to_string(i + 1), objects[i].x, objects[i].y, kPath});
    }
    const float rock_x = -2 * kSpacing, rock_y = 2 * kSpacing;
    objects.push_back({"Rock1", rock_x, rock_y, kAsteroid});
    objects.push_back({"OverworldBG", 0, 0, kSky});

    ByteWriter w;
    const std::vector<Mesh> meshes = hub_meshes();
    w.u8(kMeshCount);
    for (unsigned i = 0; i < kMeshCount; ++i) {
        w.short_string(kMeshNames[i]);
        write_mesh(w, meshes[i]);
    }
    w.u16(static_cast<unsigned>(objects.size()));
    for (const Object& o : objects) {
        w.short_string(o.name);
        matrix(w, o.x, o.y);
        w.u8(o.mesh);
    }

    // Walking transitions between grid neighbours, both ways; the direction
    // code d gives dx = d / 3 - 1, dy = d % 3 - 1.
    struct Transition {
        unsigned from, to, dir;
    };
    std::vector<Transition> transitions;
    for (unsigned i = 0; i < markers; ++i) {
        if (i % kPerRow + 1 < kPerRow && i + 1 < markers) {
            transitions.push_back({i, i + 1, 7});  // right
            transitions.push_back({i + 1, i, 1});  // left
        }
        if (i + kPerRow < markers) {
            transitions.push_back({i, i + kPerRow, 3});  // down
            transitions.push_back({i + kPerRow, i, 5});  // up
        }
    }
    w.u16(static_cast<unsigned>(transitions.size()));
    for (const Transition& t : transitions) {
        w.u8(0);  // walk
        w.u8(0);
        w.u16(t.from);
        w.u16(t.to);
        w.u8(t.dir);
        w.u8(4);  // one cubic segment along the straight line, scene units
        for (int k = 0; k < 4; ++k) {
            const float f = k / 3.0f;
            w.f32(2 * (objects[t.from].x + (objects[t.to].x - objects[t.from].x) * f));
            w.f32(2 * (objects[t.from].y + (objects[t.to].y - objects[t.from].y) * f));
            w.f32(0);
        }
    }
    w.u16(static_cast<unsigned>(pairs.size()));
    for (const Pair& p : pairs) {
        w.u16(p.object);
        w.u16(p.a);
        w.u16(p.b);
    }
    // One collision hull round the rock, counter-clockwise, world units.
    w.u8(1);
    w.u8(4);
    for (auto [dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        w.f32(rock_x + dx);
        w.f32(rock_y + dy);
    }
    float minx = 0, miny = 0, maxx = 0, maxy = 0;
    for (const Object& o : objects) {
        minx = std::min(minx, o.x);
        miny = std::min(miny, o.y);
        maxx = std::max(maxx, o.x);
        maxy = std::max(maxy, o.y);
    }
    for (float f : {minx - 2 * kSpacing, miny - 2 * kSpacing, maxx + 2 * kSpacing, maxy + 2 * kSpacing}) w.f32(f);
    pack.put(676, w.take());
}

}  // namespace packbuild
