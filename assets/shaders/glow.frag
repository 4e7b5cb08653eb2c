#version 330 core
// Glow extraction: what a surface marked as glowing by clearing its alpha.
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;

void main() {
    vec4 c = texture(u_texture, v_uv);
    o_color = vec4(c.rgb * (1.0 - c.a), 1.0);
}
