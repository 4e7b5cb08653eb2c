#pragma once
// Small GLSL programs that the layer's own checks draw with: the tests, the
// render self-test and the benchmark. They follow the layer's shader
// conventions (a_* inputs, i_data0-4 instance vectors, u_* built-ins).
namespace qar::gfx::check_programs {

inline constexpr const char* flat_vs = R"(#version 330 core
in vec3 a_position;
uniform mat4 u_modelViewProj;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); }
)";

inline constexpr const char* flat_fs = R"(#version 330 core
uniform vec4 u_color;
out vec4 o_color;
void main() { o_color = u_color; }
)";

// Instance vectors 0-3 are the model matrix's columns, vector 4 the colour.
inline constexpr const char* instanced_vs = R"(#version 330 core
in vec3 a_position;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
in vec4 i_data4;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
    mat4 model = mat4(i_data0, i_data1, i_data2, i_data3);
    gl_Position = u_viewProj * model * vec4(a_position, 1.0);
    v_color = i_data4;
}
)";

inline constexpr const char* varying_fs = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

}  // namespace qar::gfx::check_programs
