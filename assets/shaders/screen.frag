#version 330 core
// Machine screens: the screen's picture under the shared overlay of scan
// lines that roll with time, slightly flickering; half of it glows.
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform sampler2D texture1;
uniform sampler2D texture2;
out vec4 o_color;

void main() {
    float t = u_common_v1.w;
    vec3 picture = texture(texture1, v_uv).rgb;
    vec3 lines = texture(texture2, v_uv + vec2(0.0, t * 0.05)).rgb;
    float flicker = 0.95 + 0.05 * sin(t * 37.0);
    o_color = vec4(picture * lines * flicker, 0.5);
}
