/*
 * Parses the hub scene from a little-endian byte stream in a fixed order: meshes, objects,
 * transitions, pairs, hulls, four bound floats, and nothing after them. Reader throws CorruptScene
 * on any short read, and each section checks its counts and indices. read_scene builds into a
 * local Scene and moves it into the caller's only once every section has passed. Objects take
 * their kind, flags and spin from their mesh name, while markers take a level number from their
 * own name and are indexed in levels. Transitions hang on their origin object with their ends
 * pinned to the objects, and hulls get a centre, a radius and edge normals.
 */
#include "campaign/OverworldScene.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <utility>

#include "shell/log.hpp"

namespace qar::overworld {

namespace {

// Little-endian reads that fail loudly: the entry must hold every byte its
// counts promise. While `record` is set, every byte read is appended to it.
class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    std::vector<std::uint8_t>* record = nullptr;

    void bytes(void* out, std::size_t n, const char* what) {
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        // A short read throws, naming what was being read, so a truncated entry can never yield a
        // partly filled value.
        if (static_cast<std::size_t>(in_.gcount()) != n) throw CorruptScene(std::string("cut short in ") + what);
        if (record) {
            const auto* p = static_cast<const std::uint8_t*>(out);
            record->insert(record->end(), p, p + n);
        }
    }
    unsigned u8(const char* what) {
        std::uint8_t b;
        bytes(&b, 1, what);
        return b;
    }
    unsigned u16(const char* what) {
        std::uint8_t b[2];
        bytes(b, 2, what);
        // Bytes 0x34, 0x12 give 0x1234.
        return b[0] | (b[1] << 8);
    }
    float f32(const char* what) {
        std::uint8_t b[4];
        bytes(b, 4, what);
        // b[3] is widened before the shift by 24, so a byte of 128 or more does not shift into
        // int's sign bit.
        const std::uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string str(const char* what) {
        // Lengths under 255 take one byte. A longer string, for example one of 300 bytes, is
        // stored as 255 followed by 300 as a u16.
        unsigned n = u8(what);
        if (n == 255) n = u16(what);
        std::string s(n, '\0');
        if (n) bytes(s.data(), n, what);
        return s;
    }
    void skip(std::size_t n, const char* what) {
        // Skipped bytes still go through bytes(), so they are length-checked and recorded.
        char buf[256];
        while (n) {
            const std::size_t k = n < sizeof buf ? n : sizeof buf;
            bytes(buf, k, what);
            n -= k;
        }
    }
    bool at_end() { return in_.peek() == std::char_traits<char>::eof(); }

private:
    std::istream& in_;
};

// One mesh in the renderer's format, kept as its bytes: a part count; per
// part the material and fallback names, a layout byte (0: 8 floats per
// vertex, 1: 9 floats), a vertex count and the vertices.
std::vector<std::uint8_t> read_mesh_bytes(Reader& r) {
    std::vector<std::uint8_t> out;
    // While recording, every byte read is kept, including the names and the skipped vertices, so
    // out holds the mesh exactly as stored.
    r.record = &out;
    const unsigned parts = r.u16("a mesh");
    for (unsigned p = 0; p < parts; ++p) {
        r.str("a mesh part's material");
        r.str("a mesh part's fallback");
        const unsigned layout = r.u8("a mesh part");
        if (layout > 1) throw CorruptScene("unknown mesh layout " + std::to_string(layout));
        const unsigned vertices = r.u16("a mesh part");
        // Layout 1 with 10 vertices skips 10 * 9 * 4 = 360 bytes.
        r.skip(std::size_t(vertices) * (layout == 0 ? 8 : 9) * 4, "a mesh's vertices");
    }
    r.record = nullptr;
    return out;
}

// What an object is, by the name of its mesh.
struct KindRule {
    const char* mesh;
    std::int32_t kind;
    bool selectable;
    bool locked;
    bool hidden;  // not drawn
    float spin;
};

// Names must match exactly. A mesh that no rule names leaves the object's default fields
// unchanged.
constexpr KindRule k_kind_rules[] = {
    {"LevelMarker", Object::Marker, true, false, false, 0},
    {"JumpPad", Object::Pad, true, false, false, 0},
    {"LockedJumpPad", Object::Pad, true, true, false, 0},
    {"InvisibleTeleport", Object::Pad, true, false, true, 0},
    {"Nubbin", Object::Plain, true, false, false, 0},
    {"Dock", Object::Dock, true, false, false, 0},
    {"LockedDock", Object::Dock, true, true, false, 0},
    {"Asteroid1", Object::Plain, false, false, false, 0.03f},
};

// The leading decimal digits of a marker's name ("201L" is level 201).
long leading_number(const std::string& s) {
    long n = 0;
    for (char c : s) {
        // Stops at the first non-digit, or once n passes 100000 so that the long cannot overflow.
        // A name with no leading digits gives 0.
        if (c < '0' || c > '9' || n > 100000) break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Codes 0 to 8 map to (code / 3 - 1, code % 3 - 1): code 5 gives (0, 1), and code 4 gives (0, 0).
Direction direction_from_code(unsigned d) { return Direction(int(d / 3) - 1, int(d % 3) - 1); }

// Object translations are halved on reading, so doubling them returns to the units of the
// transition points.
Point scene_position(const Object& o) { return {2 * o.x(), 2 * o.y()}; }

float distance(Point a, Point b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

void read_meshes(Reader& r, Scene& s) {
    // The count is one byte, and so is each object's mesh index, so at most 255 meshes are
    // reachable.
    const unsigned count = r.u8("the mesh count");
    log << "Load " << count << " meshes\n";
    for (unsigned i = 0; i < count; ++i) {
        OWMesh m;
        m.name = r.str("a mesh name");
        log << "Mesh " << i << ": " << m.name << "\n";
        m.bytes = read_mesh_bytes(r);
        s.meshes.push_back(std::move(m));
    }
}

void read_objects(Reader& r, Scene& s) {
    const unsigned count = r.u16("the object count");
    log << "Load " << count << " objects\n";
    // Every object exists before transitions and pairs are read, so those sections can index any
    // of them.
    s.objects.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Object& o = s.objects[i];
        const std::string full = r.str("an object name");
        // At most 7 characters are kept. Level parsing and the background test use the full name.
        std::strncpy(o.name, full.c_str(), 7);
        for (float& f : o.matrix) f = r.f32("an object matrix");
        // Only the translation is halved, into world units.
        for (int k = 12; k < 15; ++k) o.matrix[k] *= 0.5f;
        o.mesh = static_cast<std::int32_t>(r.u8("an object's mesh"));
        if (o.mesh >= static_cast<std::int32_t>(s.meshes.size()))
            throw CorruptScene("object " + std::to_string(i) + " names mesh " + std::to_string(o.mesh));
        const std::string& mesh = s.meshes[o.mesh].name;
        // The loop does not break, but the rule names differ, so at most one rule applies.
        for (const KindRule& rule : k_kind_rules) {
            if (mesh != rule.mesh) continue;
            o.kind = rule.kind;
            o.selectable = rule.selectable;
            o.locked = rule.locked;
            o.spin = rule.spin;
            // Hidden objects get mesh -1, which the drawing skips.
            if (rule.hidden) o.mesh = -1;
        }
        // Meshes whose names start with "PO" mark the object as a path.
        if (mesh.rfind("PO", 0) == 0) o.path = true;
        if (o.kind == Object::Marker) {
            const long level = leading_number(full);
            // The quest keeps one flag byte per level number.
            if (level > 255) throw CorruptScene("marker " + full + " names a level above 255");
            o.level = static_cast<std::uint8_t>(level);
            // levels grows to the highest marker number plus one. A later marker with the same
            // number replaces the earlier one.
            if (s.levels.size() < std::size_t(level) + 1) s.levels.resize(level + 1);
            s.levels[level].object = static_cast<std::uint16_t>(i);
        }
        if (o.kind == Object::Dock) s.docks.push_back(static_cast<std::uint16_t>(i));
        // Markers and pads are never background, whatever their name.
        if (o.kind != Object::Marker && o.kind != Object::Pad && (full == "OverworldBG" || full == "OverworldNebula"))
            o.background = true;
    }
}

void read_transitions(Reader& r, Scene& s) {
    const unsigned count = r.u16("the transition count");
    log << "Load " << count << " transitions\n";
    const std::size_t objects = s.objects.size();
    for (unsigned i = 0; i < count; ++i) {
        Transition t;
        t.kind = static_cast<std::int32_t>(r.u8("a transition"));
        t.flags = static_cast<std::int32_t>(r.u8("a transition"));
        const unsigned from = r.u16("a transition"), to = r.u16("a transition");
        const unsigned code = r.u8("a transition");
        const unsigned n = r.u8("a transition");
        const std::string which = "transition " + std::to_string(i);
        if (t.kind > Transition::Teleport) throw CorruptScene(which + " has an unknown kind");
        if (from >= objects || to >= objects) throw CorruptScene(which + " joins a missing object");
        if (code > 8) throw CorruptScene(which + " has an unknown direction");
        // Valid point counts are 4, 7, 10 and so on: one start point plus three per cubic segment.
        if (n < 4 || (n - 1) % 3 != 0) throw CorruptScene(which + " does not hold 3k + 1 points");
        t.to = static_cast<std::int32_t>(to);
        t.dir = direction_from_code(code);
        t.points.resize(n);
        for (Point& p : t.points) {
            p.x = r.f32("transition points");
            p.y = r.f32("transition points");
            r.f32("transition points");  // height: the follower interpolates it
        }
        // A path starts and ends exactly at its objects, whatever the stored
        // end points say.
        t.points.front() = scene_position(s.objects[from]);
        // Overwritten after the loop, so the stored end points are read but never used.
        t.points.back() = scene_position(s.objects[to]);
        // Sums the straight distances between segment end points, not the curve length: with 7
        // points, |p0p3| + |p3p6|.
        for (std::size_t k = 3; k < n; k += 3) t.length += distance(t.points[k - 3], t.points[k]);
        if (t.length == 0) {
            // A length of 1 keeps the transition's duration above zero when both ends coincide.
            t.length = 1.0f;
            std::cout << "fffffs " << s.objects[from].name << "\n";
        }
        // Overworld keeps pointers into these per-object lists while a transition runs.
        s.objects[from].transitions.push_back(std::move(t));
    }
}

void read_pairs(Reader& r, Scene& s) {
    const unsigned count = r.u16("the pair count");
    log << "Load " << count << " pairs\n";
    const std::size_t objects = s.objects.size();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned object = r.u16("a pair"), a = r.u16("a pair"), b = r.u16("a pair");
        // no_pair is accepted as a value meaning no partner object.
        auto bad = [&](unsigned k) { return k >= objects && k != Object::no_pair; };
        if (object >= objects || bad(a) || bad(b)) throw CorruptScene("pair " + std::to_string(i) + " names a missing object");
        s.objects[object].pair_a = static_cast<std::uint16_t>(a);
        s.objects[object].pair_b = static_cast<std::uint16_t>(b);
    }
}

void read_hulls(Reader& r, Scene& s) {
    const unsigned count = r.u8("the hull count");
    log << "Load " << count << " hulls\n";
    for (unsigned i = 0; i < count; ++i) {
        Hull h;
        const unsigned n = r.u8("a hull");
        const std::string which = "hull " + std::to_string(i);
        if (n < 3) throw CorruptScene(which + " has fewer than three points");
        h.points.resize(n);
        for (Point& p : h.points) {
            p.x = r.f32("hull points");
            p.y = r.f32("hull points");
        }
        // The centre is the plain average of the points.
        const float share = 1.0f / static_cast<float>(n);
        for (const Point& p : h.points) {
            h.centre.x += p.x * share;
            h.centre.y += p.y * share;
        }
        for (const Point& p : h.points) {
            const float dx = p.x - h.centre.x, dy = p.y - h.centre.y;
            // radius2 is the squared distance from the centre to the farthest point.
            h.radius2 = std::max(h.radius2, dx * dx + dy * dy);
        }
        for (unsigned k = 0; k < n; ++k) {
            const Point a = h.points[k], b = h.points[(k + 1) % n];
            const float ex = b.x - a.x, ey = b.y - a.y;
            const float len = std::sqrt(ex * ex + ey * ey);
            // A repeated point would give an edge without a normal.
            if (len == 0) throw CorruptScene(which + " has a zero-length edge");
            // The normal is the edge direction turned a quarter: edge (0,0) to (1,0) gives (0,
            // -1). Which side that faces depends on the winding.
            h.normals.push_back({ey / len, -ex / len});
        }
        s.hulls.push_back(std::move(h));
    }
}

}  // namespace

int Scene::find(std::string_view name) const {
    // Returns the first match, or -1 when no object has that name.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get_name() == name) return static_cast<int>(i);
    return -1;
}

int Scene::find_mesh(std::string_view name) const {
    for (std::size_t i = 0; i < meshes.size(); ++i)
        if (meshes[i].name == name) return static_cast<int>(i);
    return -1;
}

void read_scene(std::istream& in, Scene& scene) {
    Reader r(in);
    Scene s;
    read_meshes(r, s);
    read_objects(r, s);
    read_transitions(r, s);
    read_pairs(r, s);
    read_hulls(r, s);
    for (float& b : s.bounds) b = r.f32("the bounds");
    // Trailing bytes after the bounds make the whole entry corrupt.
    if (!r.at_end()) throw CorruptScene("bytes after the bounds");
    // Reached only when no section threw, so the caller's scene is replaced whole or not at all.
    scene = std::move(s);
}

}  // namespace qar::overworld
