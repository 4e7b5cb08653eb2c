#pragma once
// Builds small hub scene entries in code for the hub tests: meshes by name,
// objects placed in world units, transitions along straight lines, pairs,
// hulls and bounds, written in the entry's byte layout.
#include <array>
#include <string>
#include <vector>

#include "tools/packbuild/Bytes.hpp"

namespace hubfix {

// Direction codes of the entry: dx = d / 3 - 1, dy = d % 3 - 1.
enum Code : unsigned { Left = 1, Down = 3, Nowhere = 4, Up = 5, Right = 7 };

struct Obj {
    std::string name;
    unsigned mesh;
    float x, y, z;  // world units
};

struct Tr {
    unsigned kind, flags, from, to, code;
    std::vector<std::array<float, 3>> points;  // scene units
};

struct SceneBuilder {
    std::vector<std::string> meshes;
    std::vector<Obj> objects;
    std::vector<Tr> transitions;
    std::vector<std::array<unsigned, 3>> pairs;
    std::vector<std::vector<std::array<float, 2>>> hulls;
    std::array<float, 4> bounds{-50, -50, 50, 50};

    unsigned mesh(const std::string& name) {
        for (unsigned i = 0; i < meshes.size(); ++i)
            if (meshes[i] == name) return i;
        meshes.push_back(name);
        return static_cast<unsigned>(meshes.size() - 1);
    }
    unsigned object(const std::string& name, const std::string& mesh_name, float x, float y, float z = 0) {
        objects.push_back({name, mesh(mesh_name), x, y, z});
        return static_cast<unsigned>(objects.size() - 1);
    }
    // A transition of one straight cubic segment between the objects (the
    // stored end points are the objects' positions in scene units).
    Tr& link(unsigned from, unsigned to, unsigned code, unsigned kind = 0, unsigned flags = 0) {
        const Obj &a = objects[from], &b = objects[to];
        Tr t{kind, flags, from, to, code, {}};
        for (int k = 0; k < 4; ++k) {
            const float f = k / 3.0f;
            t.points.push_back({2 * (a.x + (b.x - a.x) * f), 2 * (a.y + (b.y - a.y) * f), 0});
        }
        transitions.push_back(t);
        return transitions.back();
    }

    packbuild::Bytes bytes() const {
        packbuild::ByteWriter w;
        w.u8(static_cast<unsigned>(meshes.size()));
        for (const std::string& m : meshes) {
            w.short_string(m);
            // One part with one triangle.
            w.u16(1);
            w.short_string("white");
            w.short_string("");
            w.u8(0);
            w.u16(3);
            for (int v = 0; v < 3; ++v)
                for (float f : {float(v), float(v == 2), 0.f, 0.f, 0.f, 1.f, 0.f, 0.f}) w.f32(f);
        }
        w.u16(static_cast<unsigned>(objects.size()));
        for (const Obj& o : objects) {
            w.short_string(o.name);
            for (float f : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f}) w.f32(f);
            for (float f : {2 * o.x, 2 * o.y, 2 * o.z, 1.f}) w.f32(f);
            w.u8(o.mesh);
        }
        w.u16(static_cast<unsigned>(transitions.size()));
        for (const Tr& t : transitions) {
            w.u8(t.kind);
            w.u8(t.flags);
            w.u16(t.from);
            w.u16(t.to);
            w.u8(t.code);
            w.u8(static_cast<unsigned>(t.points.size()));
            for (const auto& p : t.points)
                for (float f : p) w.f32(f);
        }
        w.u16(static_cast<unsigned>(pairs.size()));
        for (const auto& p : pairs)
            for (unsigned v : p) w.u16(v);
        w.u8(static_cast<unsigned>(hulls.size()));
        for (const auto& h : hulls) {
            w.u8(static_cast<unsigned>(h.size()));
            for (const auto& p : h)
                for (float f : p) w.f32(f);
        }
        for (float f : bounds) w.f32(f);
        return w.take();
    }
};

}  // namespace hubfix
