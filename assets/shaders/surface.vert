#version 330 core
// Terrain: world positions; only the view-projection applies. The relief
// comes from texture3 at (x, y) / 6.
in vec3 a_position;
in vec2 a_texcoord0;
uniform mat4 u_viewProj;
uniform vec4 u_terrain_shape;
uniform sampler2D texture3;
out vec3 v_world;
out float v_ao;

void main() {
    float ao = a_texcoord0.x;
    float t = textureLod(texture3, a_position.xy / 6.0, 0.0).r;
    float offset = u_terrain_shape.x < 0.5 ? t - 0.3 - 0.2 * ao : 0.2 * t - 0.4 + (0.4 * ao) * (0.4 * ao);
    v_world = a_position;
    v_ao = ao;
    gl_Position = u_viewProj * vec4(a_position.xy, a_position.z + offset, 1.0);
}
