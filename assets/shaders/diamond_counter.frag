#version 330 core
// Two-digit counters: the left half shows the tens, the right half the
// units. u_counter_v1 holds each digit times 0.1; texture1 is a strip of
// sixteen cells of which the first ten are the digits 0 to 9.
in vec2 v_uv;
uniform vec4 u_counter_v1;
uniform sampler2D texture1;
out vec4 o_color;

void main() {
    bool tens = v_uv.x < 0.5;
    float digit = floor((tens ? u_counter_v1.x : u_counter_v1.y) * 10.0 + 0.5);
    float local = fract(v_uv.x * 2.0);
    vec4 c = texture(texture1, vec2((digit + local) / 16.0, v_uv.y));
    o_color = vec4(c.rgb * c.a, 1.0 - c.a);
}
