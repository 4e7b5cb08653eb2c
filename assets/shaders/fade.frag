#version 330 core
// The screen fade: one flat colour.
uniform vec4 u_fade_color;
out vec4 o_color;

void main() {
    o_color = u_fade_color;
}
