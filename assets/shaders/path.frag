#version 330 core
// Hub paths: the dashes of texture1, full for a path object (u_path_v1.x 1)
// and faint otherwise.
in vec2 v_uv;
uniform vec4 u_path_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    vec4 c = texture(texture1, v_uv);
    o_color = vec4(c.rgb, c.a * mix(0.4, 1.0, u_path_v1.x));
}
