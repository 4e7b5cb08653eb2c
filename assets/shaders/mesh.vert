#version 330 core
// Mesh parts: world position, normal and texture coordinate for the fragment
// stage. Instanced parts take their model matrix, explosion time and colour
// multiplier from the instance vectors; immediate parts from the uniforms.
in vec3 a_position;
in vec3 a_normal;
in vec2 a_texcoord0;
uniform mat4 u_viewProj;
#ifdef INSTANCED
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
in vec4 i_data4;
#else
uniform mat4 u_model;
#if defined(COLOR_MUL)
uniform vec4 u_i_color_mul;
#endif
#if defined(EXPLOSION)
uniform vec4 u_common_v2;
#endif
#endif
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
#if defined(COLOR_MUL)
out vec4 v_color;
#endif
#if defined(EXPLOSION)
out float v_explode;
#endif

void main() {
#ifdef INSTANCED
    // The last column's w carries the explosion time; the matrix has 1 there.
    mat4 model = mat4(i_data0, i_data1, i_data2, vec4(i_data3.xyz, 1.0));
#else
    mat4 model = u_model;
#endif
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(model) * a_normal;
    v_uv = a_texcoord0;
#if defined(COLOR_MUL)
#ifdef INSTANCED
    v_color = i_data4;
#else
    v_color = u_i_color_mul;
#endif
#endif
#if defined(EXPLOSION)
#ifdef INSTANCED
    v_explode = i_data3.w;
#else
    v_explode = u_common_v2.z;
#endif
#endif
    gl_Position = u_viewProj * world;
}
