#version 330 core
// Gems, coins, mirrors and cores: grey facets tinted by the gem colour,
// pulsing, with a rim light toward the headlight. The colour's alpha is
// written as is, so a gem colour with alpha 0 glows.
//   u_gem_v1: x how much the facets show (0 flat colour, 1 full facets);
//   y pulse strength (negative: against the pulse of the others).
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform vec4 u_gem_color;
uniform vec4 u_gem_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    float t = u_common_v1.w;
    float l = length(v_normal);
    vec3 n = l > 1e-6 ? v_normal / l : vec3(0.0, 0.0, 1.0);
    float facet = texture(texture1, v_uv).r;
    vec3 colour = u_gem_color.rgb * mix(1.0, facet * 1.4, u_gem_v1.x);
    colour *= 1.0 + u_gem_v1.y * sin(t * 4.0 + v_world.x + v_world.y);
    vec3 to_head = u_common_v1.xyz + vec3(0.0, 0.0, 1.5) - v_world;
    float d = max(length(to_head), 1e-4);
    float rim = pow(1.0 - abs(dot(n, to_head / d)), 2.0);
    colour += vec3(0.4) * rim + vec3(0.6) * pow(max(dot(n, to_head / d), 0.0), 32.0);
    o_color = vec4(colour, u_gem_color.a);
}
