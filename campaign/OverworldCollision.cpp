/*
 * Tests the ship's circle against one convex hull by separating axes. Each candidate axis projects
 * the hull's points and the circle onto a line, intersect measures their signed overlap, and
 * collide_hull_circle keeps the axis with the smallest absolute overlap. A cheap bounding check on
 * the circle's centre runs first, and any axis with no overlap ends the test without a hit. The
 * push is the kept axis scaled by that signed overlap.
 */
#include "campaign/OverworldCollision.hpp"

#include <cmath>
#include <limits>

namespace qar::overworld {

namespace {
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
}  // namespace

Range project_hull(Point axis, const Hull& hull) {
    Range r{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const Point& p : hull.points) {
        const float d = dot(p, axis);
        if (d < r.min) r.min = d;
        if (d > r.max) r.max = d;
    }
    return r;
}

Range project_circle(Point centre, Point axis, float radius) {
    const float c = dot(centre, axis);
    return {c - radius, c + radius};
}

// Touching ranges count as apart. For a = [0, 4] and b = [3, 6], o1 = 1 and o2 = 6, so the result
// is 1; swapping them gives o1 = 6 and o2 = 1, so the result is -1.
float intersect(Range a, Range b) {
    const float o1 = a.max - b.min, o2 = b.max - a.min;
    if (o1 <= 0 || o2 <= 0) return 0;
    return o1 < o2 ? o1 : -o2;
}

Contact collide_hull_circle(const Hull& hull, Point centre, float radius) {
    Contact c;
    const float cx = centre.x - hull.centre.x, cy = centre.y - hull.centre.y;
    // The squared centre distance is compared with radius2 as it stands, so no square root is
    // taken on this early path.
    if (cx * cx + cy * cy > hull.radius2 || hull.points.empty()) return c;

    // The hull's nearest point (the first of equally near ones).
    Point nearest = hull.points.front();
    float best = std::numeric_limits<float>::infinity();
    for (const Point& p : hull.points) {
        const float dx = p.x - centre.x, dy = p.y - centre.y, d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = p;
        }
    }

    bool found = false;
    float smallest = 0;
    Point kept;
    auto test = [&](Point axis) {
        const float overlap = intersect(project_hull(axis, hull), project_circle(centre, axis, radius));
        if (overlap == 0) return false;
        if (!found || std::fabs(overlap) < std::fabs(smallest)) {
            found = true;
            smallest = overlap;
            kept = axis;
        }
        return true;
    };
    for (const Point& n : hull.normals)
        if (!test(n)) return c;
    // A centre exactly on the nearest point gives no direction: the edge
    // normals alone decide.
    const float len = std::sqrt(best);
    // This axis toward the nearest vertex separates a circle lying beyond a corner of the hull,
    // where the edge normals alone would still report an overlap.
    if (len > 0 && !test({(nearest.x - centre.x) / len, (nearest.y - centre.y) / len})) return c;

    c.hit = found;
    c.axis = kept;
    // A positive overlap leaves the circle on the axis's positive side, so the push moves it
    // further that way; a negative overlap pushes it against the axis.
    c.push = {kept.x * smallest, kept.y * smallest};
    return c;
}

}  // namespace qar::overworld
