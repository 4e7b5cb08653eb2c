#version 330 core
// Hub nebula: slowly drifting clouds, added over the scene.
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    float t = u_common_v1.w;
    vec3 a = texture(texture1, v_uv + vec2(t * 0.004, 0.0)).rgb;
    vec3 b = texture(texture1, v_uv * 1.7 - vec2(0.0, t * 0.003)).rgb;
    o_color = vec4((a + b) * 0.5, 1.0);
}
