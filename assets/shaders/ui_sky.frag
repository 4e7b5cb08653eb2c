#version 330 core
// Menu fire and fog: the texture across the view, rippling toward the top
// and bottom edges and still at the middle line.
uniform vec4 u_common_v1;
uniform vec4 u_viewTexel;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    vec2 uv = gl_FragCoord.xy * u_viewTexel.xy;
    float t = u_common_v1.w;
    float v1 = (uv.y - 0.5) * 2.0;
    float u1 = 1.25 * uv.x + sin(2.5 * t + 10.0 * v1) * v1 * 0.1;
    o_color = texture(texture1, vec2(u1, -0.95 * v1));
}
