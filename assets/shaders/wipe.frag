#version 330 core
// The screen wipe: black covers the places whose pattern value lies below
// the factor, with a soft edge; factor 1 covers everything.
in vec2 v_uv;
uniform sampler2D texture1;
uniform vec4 u_wipe_factor;
out vec4 o_color;

void main() {
    float pattern = texture(texture1, v_uv).r;
    float edge = u_wipe_factor.x * 1.2 - 0.1;
    o_color = vec4(0.0, 0.0, 0.0, smoothstep(pattern - 0.1, pattern + 0.1, edge));
}
