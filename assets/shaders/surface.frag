#version 330 core
// Terrain: two ground textures blended by noise, darkened by coverage; the
// hole under the level (undisplaced height below 0) is cut away.
in vec3 v_world;
in float v_ao;
uniform vec4 u_terrain_color_mul;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
out vec4 o_color;

void main() {
    if (v_world.z < 0.0) discard;
    vec3 a = texture(texture1, v_world.xy / 2.0).rgb;
    vec3 b = texture(texture2, v_world.xy / 4.0).rgb;
    float k = texture(texture3, v_world.xy / 7.0).r;
    o_color = vec4(mix(a, b, k) * (1.0 - v_ao) * 0.44, 1.0) * u_terrain_color_mul;
}
