#version 330 core
// Sand: grains across cells (texture1) rippled by texture2, shimmering
// through texture3, lit by the headlight; blended over what lies below.
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_common_v1;
uniform vec4 u_solid_v1;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
out vec4 o_color;

void main() {
    float t = u_common_v1.w;
    vec3 colour = texture(texture1, v_world.xy * 0.5 + u_solid_v1.xy * t * 0.1).rgb;
    colour *= 0.8 + 0.4 * texture(texture2, v_uv).r;
    float shimmer = texture(texture3, v_world.xy * 0.25 + vec2(t * 0.01)).r;
    vec3 to_head = u_common_v1.xyz + vec3(0.0, 0.0, 1.5) - v_world;
    float d = length(to_head);
    colour *= 0.6 + 0.5 / (1.0 + 0.08 * d * d);
    o_color = vec4(colour * v_color.rgb, (0.75 + 0.25 * shimmer) * v_color.a);
}
