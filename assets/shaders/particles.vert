#version 330 core
// Particles: world-space corners with their two colours.
in vec3 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;
in vec4 a_color1;
uniform mat4 u_modelViewProj;
out vec2 v_uv;
out vec4 v_color0;
out vec4 v_color1;

void main() {
    v_uv = a_texcoord0;
    v_color0 = a_color0;
    v_color1 = a_color1;
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
}
