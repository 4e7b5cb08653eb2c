#version 330 core
// Crystal walls: faceted light added over the scene, in the colour multiplier's tint.
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    vec3 facet = texture(texture1, v_uv).rgb;
    o_color = vec4(facet * vec3(0.45, 0.75, 1.0) * 0.6 * v_color.rgb * v_color.a, 1.0);
}
