#version 330 core
// Menu sprites: the texture's colour.
in vec2 v_uv;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    o_color = texture(texture1, v_uv);
}
