#version 330 core
// Hub worlds: rock (texture1) on slopes, ground (texture2) and sand
// (texture3) on the flat mixed by noise (texture5), dark soil (texture4) low
// down; lit from above and by the headlight.
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
uniform vec4 u_common_v1;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D texture4;
uniform sampler2D texture5;
out vec4 o_color;

void main() {
    float l = length(v_normal);
    vec3 n = l > 1e-6 ? v_normal / l : vec3(0.0, 0.0, 1.0);
    vec2 p = v_world.xy / 3.0;
    float noise = texture(texture5, v_world.xy / 11.0).r;
    vec3 flat_ground = mix(texture(texture2, p).rgb, texture(texture3, p).rgb, smoothstep(0.4, 0.7, noise));
    vec3 low = texture(texture4, p).rgb;
    flat_ground = mix(low, flat_ground, smoothstep(-1.0, 0.0, v_world.z));
    vec3 colour = mix(texture(texture1, p).rgb, flat_ground, smoothstep(0.6, 0.85, n.z));
    vec3 to_head = u_common_v1.xyz + vec3(0.0, 0.0, 3.0) - v_world;
    float d = max(length(to_head), 1e-4);
    float light = 0.35 + 0.45 * max(n.z, 0.0) + 0.6 * max(dot(n, to_head / d), 0.0) / (1.0 + 0.02 * d * d);
    o_color = vec4(colour * light * v_color.rgb, 1.0);
}
