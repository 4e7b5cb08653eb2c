#version 330 core
// Proximity bomb lights: the texture pulsing quickly, glowing.
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    vec4 c = texture(texture1, v_uv);
    float pulse = 0.6 + 0.4 * sin(u_common_v1.w * 6.0);
    vec3 colour = c.rgb * c.a * pulse;
    o_color = vec4(colour, 1.0 - max(colour.r, max(colour.g, colour.b)));
}
