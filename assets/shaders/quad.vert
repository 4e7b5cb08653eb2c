#version 330 core
// Full-screen and sprite quads: corners (-1, -1) to (1, 1), transformed by
// the model-view-projection (identity for the compositor's passes).
in vec3 a_position;
uniform mat4 u_modelViewProj;
out vec2 v_uv;

void main() {
#ifdef SPRITE_UV
    // Menu sprites take their coordinate from the untransformed corner, v down.
    v_uv = vec2((a_position.x + 1.0) * 0.5, 1.0 - (a_position.y + 1.0) * 0.5);
#else
    v_uv = (a_position.xy + 1.0) * 0.5;
#endif
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
}
