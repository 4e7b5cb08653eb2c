#version 330 core
// Second blur, down: a 9-tap Gaussian in y at the source's own texel size.
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;

const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main() {
    vec2 texel = vec2(0.0, 1.0 / float(textureSize(u_texture, 0).y));
    vec3 sum = texture(u_texture, v_uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(u_texture, v_uv + texel * float(i) * 1.5).rgb * weights[i];
        sum += texture(u_texture, v_uv - texel * float(i) * 1.5).rgb * weights[i];
    }
    o_color = vec4(sum, 1.0);
}
