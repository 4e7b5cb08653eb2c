#version 330 core
// Teleport pads: an animated pattern in the pad's colour, added over the
// scene. u_teleport_flags: x pattern 0 rings, 1 spiral, 2 stripes, 3 dots;
// y 1 sends (outward), -1 receives (inward); z a steady mark that tells a
// sender from a receiver standing still: 1 a dot in the middle, -1 a rim,
// 0 none.
in vec2 v_uv;
uniform vec4 u_common_v1;
uniform vec4 u_teleport_flags;
uniform vec4 u_teleport_color;
out vec4 o_color;

void main() {
    float t = u_common_v1.w * u_teleport_flags.y;
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float pattern = u_teleport_flags.x;
    float wave;
    if (pattern < 0.5)
        wave = sin(r * 12.0 - t * 4.0);
    else if (pattern < 1.5)
        wave = sin(r * 10.0 + a * 3.0 - t * 4.0);
    else if (pattern < 2.5)
        wave = sin((p.x + p.y) * 10.0 - t * 4.0);
    else
        wave = sin(p.x * 12.0) * sin(p.y * 12.0) * 2.0 - 1.0 + sin(t * 4.0);
    float k = smoothstep(0.2, 1.0, wave) * (1.0 - smoothstep(0.8, 1.0, r));
    float mark = u_teleport_flags.z;
    if (mark > 0.5)
        k = max(k, 1.0 - smoothstep(0.24, 0.3, r));
    else if (mark < -0.5)
        k = max(k, smoothstep(0.74, 0.8, r) * (1.0 - smoothstep(0.92, 0.98, r)));
    // The pad replaces the alpha beneath it: only the lit pattern is marked
    // as glowing (alpha below 1), the floor around it stays unmarked.
    o_color = vec4(u_teleport_color.rgb * k, 1.0 - k);
}
