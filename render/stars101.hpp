#pragma once
// The starfield: white particles streaming toward -y past a source point
// that the terrain keeps ahead of the camera, so that they fly at the viewer.
#include "render/particles.hpp"

namespace qar {

struct Material;

class Stars101 {
public:
    static constexpr int count = 70;

    ParticleSystem ps;
    Material* material = nullptr;  // "uwhite"; null without a material table
    float source[3] = {0, 0, 0};

    void init();
    void set_source(const float* point);
    // Moves and ages the stars, tops the field up to 70 from a box 30 wide,
    // 20 deep and 2 high before the source, and ends every star that has
    // fallen 20 units behind it.
    void process(float dt);
    // Into the material's pass of the current render context.
    void draw();
};

}  // namespace qar
