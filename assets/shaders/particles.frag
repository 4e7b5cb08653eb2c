#version 330 core
// Texture times colour 0, plus colour 1.
in vec2 v_uv;
in vec4 v_color0;
in vec4 v_color1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    o_color = texture(texture1, v_uv) * v_color0 + v_color1;
}
