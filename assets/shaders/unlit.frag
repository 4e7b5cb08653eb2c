#version 330 core
// Unlit texture times the colour multiplier.
//   u_unlit_v1: x texture scroll per second in v; y shadow decal: white
//   where the texture is clear, so that the shadow buffer's minimum keeps it.
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_common_v1;
uniform vec4 u_unlit_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    vec4 c = texture(texture1, v_uv + vec2(0.0, u_unlit_v1.x * u_common_v1.w)) * v_color;
    if (u_unlit_v1.y > 0.5)
        o_color = vec4(mix(vec3(1.0), c.rgb, c.a), c.a);
    else
        o_color = c;
}
