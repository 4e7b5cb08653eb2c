#version 330 core
// The default surface of almost everything: texture1, with the optional
// layers the material switches on, lit by the sun, the side light and the
// headlight, flashing after a nearby explosion.
//   u_solid_flags: x 1 = texture2 as floor grain across cells (y set) or as
//                  an overlay by its alpha (y clear), x 2 = texture2 as fine
//                  detail; y floor (edit grid in the editor); z texture3 as
//                  a scrolling detail; w texture4 as emission.
//   u_solid_v1:    xy texture1 scroll per second; z texture3 scroll;
//                  w texture5 on.
//   u_solid_v2:    x hazard blink; y texture3 cuts holes; z shine;
//                  w texture5 as colour across cells (else as edge shade).
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in float v_explode;
uniform vec4 u_common_v1;
uniform vec4 u_common_v2;
uniform vec4 u_sun_color;
uniform vec4 u_sun_dir;
uniform vec4 u_side_color;
uniform vec4 u_side_dir;
uniform vec4 u_solid_flags;
uniform vec4 u_solid_v1;
uniform vec4 u_solid_v2;
uniform sampler2D u_gradients;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D texture4;
uniform sampler2D texture5;
out vec4 o_color;

vec3 safe_normalize(vec3 v) {
    float l = length(v);
    return l > 1e-6 ? v / l : vec3(0.0, 0.0, 1.0);
}

void main() {
    float t = u_common_v1.w;
    vec3 n = safe_normalize(v_normal);
    vec4 base = texture(texture1, v_uv + u_solid_v1.xy * t * 0.1);

    if (u_solid_flags.x > 1.5) {
        base.rgb *= texture(texture2, v_uv * 2.0).rgb * 1.2;
    } else if (u_solid_flags.x > 0.5) {
        if (u_solid_flags.y > 0.5) {
            base.rgb *= texture(texture2, v_world.xy * 0.5).rgb * 1.2;
        } else {
            vec4 over = texture(texture2, v_uv);
            base.rgb = mix(base.rgb, over.rgb, over.a);
        }
    }
    if (u_solid_flags.z > 0.5) {
        vec4 detail = texture(texture3, v_uv * 2.0 + vec2(0.0, u_solid_v1.z * t * 0.1));
        if (u_solid_v2.y > 0.5 && detail.r < 0.5) discard;
        base.rgb *= mix(1.0, detail.r * 1.25, 0.5);
    }
    if (u_solid_v1.w > 0.5) {
        if (u_solid_v2.w > 0.5)
            base.rgb *= texture(texture5, v_world.xy * 0.5).rgb * 1.2;
        else
            base.rgb *= mix(0.6, 1.0, texture(texture5, v_uv).a);
    }

    // Lighting: the sun through the shading ramp, the side light, and the
    // headlight falling off with distance.
    float sun = max(dot(n, safe_normalize(u_sun_dir.xyz)), 0.0);
    vec3 light = u_sun_color.rgb * texture(u_gradients, vec2(sun, 0.0625)).rgb;
    light += u_side_color.rgb * max(dot(n, safe_normalize(u_side_dir.xyz)), 0.0);
    vec3 to_head = u_common_v1.xyz + vec3(0.0, 0.0, 1.5) - v_world;
    float d = length(to_head);
    float head = max(dot(n, to_head / max(d, 1e-4)), 0.0) / (1.0 + 0.08 * d * d);
    light += vec3(0.55) * head + vec3(0.12);
    vec3 colour = base.rgb * light;

    // Shine toward the headlight, seen from above.
    if (u_solid_v2.z > 0.0) {
        vec3 h = safe_normalize(safe_normalize(to_head) + vec3(0.0, -0.5, 1.0));
        colour += vec3(0.35) * u_solid_v2.z * pow(max(dot(n, h), 0.0), 24.0);
    }
    if (u_solid_v2.x > 0.5) colour *= 1.0 + 0.25 * step(0.5, fract(t));

    float glow = 0.0;
    if (u_solid_flags.w > 0.5) {
        vec4 e = texture(texture4, v_uv);
        vec3 emitted = e.rgb * e.a * (0.8 + 0.2 * sin(t * 3.0));
        colour += emitted;
        glow = max(emitted.r, max(emitted.g, emitted.b));
    }

    // A flash that fades over a second after the cell exploded.
    float since = t - v_explode;
    if (since >= 0.0 && since < 1.0) colour += vec3(1.0, 0.45, 0.1) * (1.0 - since);

    // The editor shows the cell borders on floors.
    if (u_common_v2.w > 0.5 && u_solid_flags.y > 0.5) {
        vec2 cell = abs(fract(v_world.xy + 0.5) - 0.5);
        if (max(cell.x, cell.y) > 0.48) colour *= 0.6;
    }

    o_color = vec4(colour * v_color.rgb, base.a * v_color.a * (1.0 - clamp(glow, 0.0, 1.0)));
}
