#pragma once
// Free flight's collision of the ship (a circle) with the scene's convex
// hulls, by separating axes: the hull's edge normals and the axis from the
// circle's centre toward the hull's nearest point. World units throughout.
#include "campaign/OverworldScene.hpp"

namespace qar::overworld {

struct Contact {
    bool hit = false;
    Point axis;  // unit separating axis of the smallest overlap
    Point push;  // moves the circle out of the hull
};

// The extent of the hull's points along the axis; a hull without points
// gives (+infinity, -infinity).
Range project_hull(Point axis, const Hull& hull);
Range project_circle(Point centre, Point axis, float radius);
// The overlap of a (the hull) and b (the circle): 0 when they are apart;
// otherwise the smaller way out, positive along the axis, negative against it.
float intersect(Range a, Range b);
// Only the circle's centre is tested against the hull's bounding radius.
Contact collide_hull_circle(const Hull& hull, Point centre, float radius);

}  // namespace qar::overworld
