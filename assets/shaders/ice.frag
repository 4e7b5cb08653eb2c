#version 330 core
// Ice: two frosty layers, a sheen drifting across cells and fine sparkle.
in vec3 v_world;
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D texture4;
out vec4 o_color;

void main() {
    float t = u_common_v1.w;
    vec3 colour = mix(texture(texture1, v_uv).rgb, texture(texture2, v_uv * 2.0).rgb, 0.4);
    float sheen = texture(texture3, v_world.xy * 0.25 + vec2(t * 0.02, t * 0.01)).r;
    colour += vec3(0.25) * sheen * sheen;
    colour *= 0.85 + 0.3 * texture(texture4, v_uv * 4.0).r;
    o_color = vec4(colour, 1.0);
}
