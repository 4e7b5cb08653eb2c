// How the hub is drawn each frame: the ship with its shadow and a carried
// Missile, nine copies of the wrapping world with the objects near the ship,
// level markers showing whether their level is won, path segments appearing
// beside won levels, tumbling scenery, and the sky.
#include <cmath>
#include <cstring>

#include "campaign/HubCanvas.hpp"
#include "campaign/OverworldModule.hpp"

namespace qar::overworld {

HubCanvas* g_hub_canvas = nullptr;

namespace {

// Matrices in the renderer's layout; composing m onto t gives m x t: a point
// goes through m first, then through t.
struct Matrix {
    float m[16];

    static Matrix identity() {
        Matrix r{};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    static Matrix of(const float* values) {
        Matrix r;
        std::memcpy(r.m, values, sizeof r.m);
        return r;
    }
    static Matrix rotate_x(float a) {
        Matrix r = identity();
        const float s = std::sin(a), c = std::cos(a);
        r.m[5] = c;
        r.m[6] = -s;
        r.m[9] = s;
        r.m[10] = c;
        return r;
    }
    static Matrix rotate_y(float a) {
        Matrix r = identity();
        const float s = std::sin(a), c = std::cos(a);
        r.m[0] = c;
        r.m[2] = s;
        r.m[8] = -s;
        r.m[10] = c;
        return r;
    }
    static Matrix rotate_z(float a) {
        Matrix r = identity();
        const float s = std::sin(a), c = std::cos(a);
        r.m[0] = c;
        r.m[1] = -s;
        r.m[4] = s;
        r.m[5] = c;
        return r;
    }
    // m x this.
    Matrix composed(const Matrix& first) const {
        Matrix r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r.m[4 * i + j] += first.m[4 * i + k] * m[4 * k + j];
        return r;
    }
    void translate(float x, float y, float z) {
        m[12] += x;
        m[13] += y;
        m[14] += z;
    }
};

constexpr float pi = 3.14159265f;
constexpr float cull_distance2 = 1225;  // 35 world units

bool ordinary_marker(int level) { return level >= 1 && level <= 199 && level != 101 && level != 105; }

}  // namespace

void Overworld::draw() {
    HubCanvas* c = canvas ? canvas : g_hub_canvas;
    // Never stepped: nothing, not even the clear.
    if (!started || !c) return;
    c->begin(*this);
    draw_player(*c);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) draw_world(*c, dx, dy);
    for (const Object& o : scene->objects)
        if (o.background && o.mesh != -1) c->draw(HubCanvas::Item::SceneMesh, o.mesh, o.matrix.data());
    c->end();
}

void Overworld::draw_player(HubCanvas& c) {
    Matrix top = Matrix::rotate_z(heading);
    top.translate(position[0], position[1], position[2] - (flying ? 0.7f : 0.1f));
    c.draw(HubCanvas::Item::Ship, -1, top.m);
    if (g_overworld_holding_missile) {
        Matrix carried = top;
        carried.translate(-0.2f * std::sin(heading), -0.2f * std::cos(heading), 0.3f);
        c.draw_missile(carried.m);
    }
    // A uniform scale by 2 about the ship.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) top.m[k] *= 2;
    const bool jumping = transition && transition->kind == Transition::Jump;
    if (!flying && !jumping) c.draw(HubCanvas::Item::Shadow, -1, top.m);
}

void Overworld::draw_world(HubCanvas& c, int dx, int dy) {
    const auto& b = scene->bounds;
    const float w = b[2] - b[0], h = b[3] - b[1];
    const float ox = static_cast<float>(dx) * w, oy = static_cast<float>(dy) * h;
    auto far = [&](float x, float y, float limit2) {
        const float ex = x - position[0], ey = y - position[1];
        return ex * ex + ey * ey > limit2;
    };
    if (far(ox, oy, 0.25f * (w + h) * (w + h))) return;

    const std::vector<Object>& objects = scene->objects;
    for (const Object& o : objects) {
        if (o.background) continue;
        if (o.kind == Object::Pad && o.locked) continue;
        if (far(o.x() + ox, o.y() + oy, cull_distance2)) continue;
        if (o.pair_a != Object::no_pair) {
            const Object& a = objects[o.pair_a];
            const Object* bo = o.pair_b != Object::no_pair ? &objects[o.pair_b] : nullptr;
            if (a.locked || (bo && bo->locked)) continue;
            // A segment next to a plain object or a won level is drawn.
            const bool both_levels = a.level != 0 && bo && bo->level != 0;
            if (both_levels && !level_won(a.level) && !level_won(bo->level)) continue;
        }
        Matrix top = Matrix::of(o.matrix.data());
        top.translate(ox, oy, 0);
        const int n = o.level;
        if (ordinary_marker(n)) {
            c.draw(HubCanvas::Item::Marker, -1, top.m);
            // Unwon levels show the overlay upside down.
            const Matrix overlay = level_won(n) ? top : top.composed(Matrix::rotate_y(pi));
            c.draw(HubCanvas::Item::Overlay, -1, overlay.m);
        } else if (n == 0 && o.mesh != -1) {
            if (o.spin != 0) {
                const float a = 2 * clock * o.spin;
                top = top.composed(Matrix::rotate_x(a * 2.827431f))
                          .composed(Matrix::rotate_y(a * 2.9845105f))
                          .composed(Matrix::rotate_z(a * 3.1101741f));
            }
            c.set_path(o.path);
            c.draw(HubCanvas::Item::SceneMesh, o.mesh, top.m);
        }
        // At-once markers (101, 105, 200 and above) are not drawn.
    }
}

}  // namespace qar::overworld
