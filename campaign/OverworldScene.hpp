#pragma once
// The overworld hub's scene: its meshes, its objects (level markers, jump
// pads, docks, path segments, scenery), the transitions along which the ship
// travels between objects, the convex hulls of free flight and the bounds of
// the wrapping world, as read from the hub scene entry of the asset pack.
//
// Units: object translations and transition control points are stored in
// scene units; the hub's world units are half of them. The reader halves
// object translations; transition points stay in scene units (the follower
// halves what it evaluates). Hull points and the bounds are world units.
#include <array>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/grid.hpp"

namespace qar {

class Mesh;
class MeshMat;

namespace overworld {

struct Point {
    float x = 0;
    float y = 0;
};

struct Range {
    float min = 0;
    float max = 0;
};

struct OWMesh {
    // The renderer's mesh and a mesh-material drawing it with its own
    // materials; made from `bytes` by the hub's drawing, null until then.
    Mesh* mesh = nullptr;
    MeshMat* mat = nullptr;
    std::string name;
    // The mesh exactly as stored in the entry, in the renderer's mesh format.
    std::vector<std::uint8_t> bytes;
};

// A built-in level's marker: the object number.
struct Level {
    std::uint16_t object = 0;
};

struct Transition {
    enum Kind : std::int32_t { Walk = 0, Jump = 1, Teleport = 2 };
    enum Flags : std::int32_t { TurnCamera = 1, TurnCameraBack = 2 };

    std::int32_t kind = Walk;
    std::int32_t flags = 0;
    std::int32_t to = 0;  // target object number
    Direction dir;        // the input direction that takes it
    float length = 0;     // chord length through the segment ends, scene units
    std::vector<Point> points;  // cubic Bezier control points, 3k + 1, scene units
};

struct Object {
    enum Kind : std::int32_t { Plain = 0, Marker = 1, Pad = 2, Dock = 3 };
    static constexpr std::uint16_t no_pair = 65535;

    std::array<float, 16> matrix{};  // translation (elements 12-14) in world units
    char name[8]{};                  // the stored name's first 7 characters
    std::int32_t mesh = 0;           // -1: not drawn
    bool background = false;         // follows the ship, drawn after the world
    float spin = 0;                  // tumbling rate; 0 still
    bool selectable = false;
    std::int32_t kind = Plain;
    std::vector<Transition> transitions;  // those starting here, in file order
    std::uint8_t level = 0;               // built-in level of a marker
    std::uint16_t pair_a = no_pair;       // a path segment's two objects
    std::uint16_t pair_b = no_pair;
    bool locked = false;  // a locked jump pad or dock
    bool path = false;    // a path segment (mesh name begins with "PO")

    float x() const { return matrix[12]; }
    float y() const { return matrix[13]; }
    float z() const { return matrix[14]; }
    std::string_view get_name() const { return name; }
};

struct Hull {
    std::vector<Point> points;   // convex, counter-clockwise, world units
    std::vector<Point> normals;  // outward unit normal of edge i (point i to i + 1)
    Point centre;
    float radius2 = 0;  // largest squared distance from the centre to a point
};

struct Scene {
    std::vector<OWMesh> meshes;
    std::vector<Object> objects;
    std::vector<Level> levels;  // by built-in level number; object 0 when unmarked
    std::vector<Hull> hulls;
    std::vector<std::uint16_t> docks;  // dock object numbers in file order
    std::array<float, 4> bounds{};     // min x, min y, max x, max y, world units

    // The first object of that name in scene order; -1 when none.
    int find(std::string_view name) const;
    // The number of the mesh of that name; -1 when none.
    int find_mesh(std::string_view name) const;
};

// A hub scene entry that cannot be read: cut short, trailing bytes, or a
// count, index or direction that the data does not allow.
struct CorruptScene : std::runtime_error {
    explicit CorruptScene(const std::string& what) : std::runtime_error("Corrupt hub scene: " + what) {}
};

// Reads a whole hub scene from the stream (which must end with it) and
// derives kinds, the level table, transition lengths and end points, and
// hull normals. Logs the counts. Throws CorruptScene; `scene` is then
// unchanged.
void read_scene(std::istream& in, Scene& scene);

}  // namespace overworld
}  // namespace qar
