#pragma once
// Procedural meshes in the program's mesh format: a part count, then per part
// the material name, the alternative name, the layout byte (0: position,
// normal, uv), the vertex count and a plain triangle list. One cell is one
// world unit, z is up, triangles wind counter-clockwise seen from outside.
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/packbuild/Bytes.hpp"

namespace packbuild {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 normalize(V3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}

struct Vertex {
    V3 p, n;
    float u = 0, v = 0;
};

// Triangles under construction; every primitive appends to it.
class Geo {
public:
    std::vector<Vertex> verts;

    void tri(Vertex a, Vertex b, Vertex c) { verts.insert(verts.end(), {a, b, c}); }
    // Flat triangle; the normal follows the winding.
    void flat(V3 a, V3 b, V3 c, std::array<float, 6> uv = {0, 0, 1, 0, 1, 1}) {
        const V3 n = normalize(cross(b - a, c - a));
        tri({a, n, uv[0], uv[1]}, {b, n, uv[2], uv[3]}, {c, n, uv[4], uv[5]});
    }
    // Flat quad a, b, c, d counter-clockwise, uv (0,0) (1,0) (1,1) (0,1).
    void quad(V3 a, V3 b, V3 c, V3 d) {
        flat(a, b, c, {0, 0, 1, 0, 1, 1});
        flat(a, c, d, {0, 0, 1, 1, 0, 1});
    }
    // Axis-aligned box; `bottom` false leaves out the face at lo.z.
    void box(V3 lo, V3 hi, bool bottom = true) {
        const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});  // top
        if (bottom) quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0});
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});  // -y
        quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1});  // +y
        quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1});  // -x
        quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});  // +x
    }
    // Flat square at height z facing up.
    void plate(float half_x, float half_y, float z) {
        quad({-half_x, -half_y, z}, {half_x, -half_y, z}, {half_x, half_y, z}, {-half_x, half_y, z});
    }
    // Upright cylinder around (cx, cy) with caps.
    void cylinder(float cx, float cy, float r, float z0, float z1, int seg = 12, bool caps = true) {
        frustum(cx, cy, r, r, z0, z1, seg, caps);
    }
    // Upright truncated cone (r0 at z0, r1 at z1); r1 = 0 gives a cone.
    void frustum(float cx, float cy, float r0, float r1, float z0, float z1, int seg = 12, bool caps = true) {
        const float pi2 = 2 * std::numbers::pi_v<float>;
        for (int i = 0; i < seg; ++i) {
            const float a0 = pi2 * i / seg, a1 = pi2 * (i + 1) / seg;
            const V3 d0{std::cos(a0), std::sin(a0), 0}, d1{std::cos(a1), std::sin(a1), 0};
            const float slope = (r0 - r1) / std::max(1e-6f, z1 - z0);
            const V3 n0 = normalize({d0.x, d0.y, slope}), n1 = normalize({d1.x, d1.y, slope});
            const V3 b0{cx + d0.x * r0, cy + d0.y * r0, z0}, b1{cx + d1.x * r0, cy + d1.y * r0, z0};
            const V3 t0{cx + d0.x * r1, cy + d0.y * r1, z1}, t1{cx + d1.x * r1, cy + d1.y * r1, z1};
            const float u0 = float(i) / seg, u1 = float(i + 1) / seg;
            tri({b0, n0, u0, 0}, {b1, n1, u1, 0}, {t1, n1, u1, 1});
            if (r1 > 0) tri({b0, n0, u0, 0}, {t1, n1, u1, 1}, {t0, n0, u0, 1});
            if (caps) {
                const V3 up{0, 0, 1}, down{0, 0, -1};
                if (r1 > 0) tri({{cx, cy, z1}, up, 0.5f, 0.5f}, {t0, up, 0.5f + d0.x / 2, 0.5f + d0.y / 2},
                                {t1, up, 0.5f + d1.x / 2, 0.5f + d1.y / 2});
                tri({{cx, cy, z0}, down, 0.5f, 0.5f}, {b1, down, 0.5f + d1.x / 2, 0.5f + d1.y / 2},
                    {b0, down, 0.5f + d0.x / 2, 0.5f + d0.y / 2});
            }
        }
    }
    // Flat disc at height z facing up.
    void disc(float cx, float cy, float r, float z, int seg = 16) {
        const float pi2 = 2 * std::numbers::pi_v<float>;
        const V3 up{0, 0, 1};
        for (int i = 0; i < seg; ++i) {
            const float a0 = pi2 * i / seg, a1 = pi2 * (i + 1) / seg;
            tri({{cx, cy, z}, up, 0.5f, 0.5f},
                {{cx + r * std::cos(a0), cy + r * std::sin(a0), z}, up, 0.5f + std::cos(a0) / 2, 0.5f + std::sin(a0) / 2},
                {{cx + r * std::cos(a1), cy + r * std::sin(a1), z}, up, 0.5f + std::cos(a1) / 2, 0.5f + std::sin(a1) / 2});
        }
    }
    // Sphere scaled by (rx, ry, rz) around c.
    void ellipsoid(V3 c, float rx, float ry, float rz, int seg = 12, int rings = 8) {
        const float pi = std::numbers::pi_v<float>;
        auto at = [&](int i, int j) {
            const float th = 2 * pi * i / seg, ph = pi * j / rings - pi / 2;
            const V3 d{std::cos(ph) * std::cos(th), std::cos(ph) * std::sin(th), std::sin(ph)};
            return Vertex{{c.x + d.x * rx, c.y + d.y * ry, c.z + d.z * rz}, normalize({d.x / rx, d.y / ry, d.z / rz}),
                          float(i) / seg, float(j) / rings};
        };
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < seg; ++i) {
                if (j > 0) tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                if (j < rings - 1) tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }
    // Applies a rotation about z by `angle` radians and a translation to the
    // vertices added since `from`.
    void turn(std::size_t from, float angle, V3 shift = {}) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (std::size_t i = from; i < verts.size(); ++i) {
            Vertex& v = verts[i];
            v.p = {c * v.p.x - s * v.p.y + shift.x, s * v.p.x + c * v.p.y + shift.y, v.p.z + shift.z};
            v.n = {c * v.n.x - s * v.n.y, s * v.n.x + c * v.n.y, v.n.z};
        }
    }
    // Swaps axes so that geometry built along z lies along x (for rollers).
    void z_to_x(std::size_t from) {
        for (std::size_t i = from; i < verts.size(); ++i) {
            Vertex& v = verts[i];
            v.p = {v.p.z, v.p.y, -v.p.x};
            v.n = {v.n.z, v.n.y, -v.n.x};
        }
    }
};

struct MeshPart {
    std::string name;  // material name
    std::string alt;   // alternative name: the material "!" + alt when name is empty
    Geo geo;
};

using Mesh = std::vector<MeshPart>;

inline void write_mesh(ByteWriter& w, const Mesh& mesh) {
    w.u16(static_cast<unsigned>(mesh.size()));
    for (const MeshPart& part : mesh) {
        if (part.geo.verts.size() > 65535 || part.geo.verts.size() % 3)
            throw std::runtime_error("mesh part " + part.name + part.alt + " has a bad vertex count");
        w.short_string(part.name);
        w.short_string(part.alt);
        w.u8(0);
        w.u16(static_cast<unsigned>(part.geo.verts.size()));
        for (const Vertex& v : part.geo.verts) {
            for (float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.u, v.v}) w.f32(f);
        }
    }
}

}  // namespace packbuild
