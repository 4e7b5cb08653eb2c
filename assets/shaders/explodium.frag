#version 330 core
// Explodium: a hot core, yellow where it faces up, deep red at the rim.
in vec3 v_normal;
out vec4 o_color;

void main() {
    float l = length(v_normal);
    float up = l > 1e-6 ? v_normal.z / l : 1.0;
    vec3 colour = mix(vec3(0.55, 0.05, 0.0), vec3(1.0, 0.8, 0.2), clamp(up * 0.5 + 0.5, 0.0, 1.0));
    o_color = vec4(colour, 0.3);
}
