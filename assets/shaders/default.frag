#version 330 core
// Stand-in fragment stage: plain white.
out vec4 o_color;
void main() {
    o_color = vec4(1.0);
}
