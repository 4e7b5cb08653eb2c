/*
 * Packs each kind of state into one integer word of fixed bit fields: a value is a small code
 * shifted to its field's position, the field's mask extracts it, and the constexpr helpers combine
 * codes into the blend fields. In the 64-bit render state the write bits take bits 0 to 3 and 38,
 * depth test 4 to 7, blend factors 12 to 27, blend equations 28 to 33, culling 36 and 37,
 * primitive type 48 to 50 and MSAA 56. No two fields overlap, so a state is the or of one value
 * per field.
 */
#pragma once
// Bit words of the renderer layer: render state, stencil, clear, texture and
// sampler flags, reset, debug and capability bits. The numeric values are
// part of the contract: materials store render-state and stencil words as
// plain integers, and the capability mask is reported to the level service.
#include <cstdint>

namespace qar::gfx {

// ---------------------------------------------------------------- render state
constexpr std::uint64_t STATE_WRITE_R = 0x0000000000000001;
constexpr std::uint64_t STATE_WRITE_G = 0x0000000000000002;
constexpr std::uint64_t STATE_WRITE_B = 0x0000000000000004;
constexpr std::uint64_t STATE_WRITE_A = 0x0000000000000008;
// Depth write is bit 38, well above the colour write bits.
constexpr std::uint64_t STATE_WRITE_Z = 0x0000004000000000;
constexpr std::uint64_t STATE_WRITE_RGB = STATE_WRITE_R | STATE_WRITE_G | STATE_WRITE_B;
// Equals 0x400000000f: the four colour bits plus bit 38.
constexpr std::uint64_t STATE_WRITE_MASK = STATE_WRITE_RGB | STATE_WRITE_A | STATE_WRITE_Z;

// A 4-bit code at bit 4, valued 1 to 8 for the eight tests below.
constexpr int STATE_DEPTH_TEST_SHIFT = 4;
constexpr std::uint64_t STATE_DEPTH_TEST_MASK = 0x00000000000000f0;
constexpr std::uint64_t STATE_DEPTH_TEST_LESS = 0x0000000000000010;
constexpr std::uint64_t STATE_DEPTH_TEST_LEQUAL = 0x0000000000000020;
constexpr std::uint64_t STATE_DEPTH_TEST_EQUAL = 0x0000000000000030;
constexpr std::uint64_t STATE_DEPTH_TEST_GEQUAL = 0x0000000000000040;
constexpr std::uint64_t STATE_DEPTH_TEST_GREATER = 0x0000000000000050;
constexpr std::uint64_t STATE_DEPTH_TEST_NOTEQUAL = 0x0000000000000060;
constexpr std::uint64_t STATE_DEPTH_TEST_NEVER = 0x0000000000000070;
constexpr std::uint64_t STATE_DEPTH_TEST_ALWAYS = 0x0000000000000080;

// Blend factors, used through STATE_BLEND_FUNC / STATE_BLEND_FUNC_SEPARATE.
constexpr int STATE_BLEND_SHIFT = 12;
// Four 4-bit factor fields: source and destination colour at bits 12 and 16, source and
// destination alpha at 20 and 24. Each constant below fills only the first, and the helpers move
// copies into the others.
constexpr std::uint64_t STATE_BLEND_MASK = 0x000000000ffff000;
constexpr std::uint64_t STATE_BLEND_ZERO = 0x0000000000001000;
constexpr std::uint64_t STATE_BLEND_ONE = 0x0000000000002000;
constexpr std::uint64_t STATE_BLEND_SRC_COLOR = 0x0000000000003000;
constexpr std::uint64_t STATE_BLEND_INV_SRC_COLOR = 0x0000000000004000;
constexpr std::uint64_t STATE_BLEND_SRC_ALPHA = 0x0000000000005000;
constexpr std::uint64_t STATE_BLEND_INV_SRC_ALPHA = 0x0000000000006000;
constexpr std::uint64_t STATE_BLEND_DST_ALPHA = 0x0000000000007000;
constexpr std::uint64_t STATE_BLEND_INV_DST_ALPHA = 0x0000000000008000;
constexpr std::uint64_t STATE_BLEND_DST_COLOR = 0x0000000000009000;
constexpr std::uint64_t STATE_BLEND_INV_DST_COLOR = 0x000000000000a000;
constexpr std::uint64_t STATE_BLEND_SRC_ALPHA_SAT = 0x000000000000b000;
constexpr std::uint64_t STATE_BLEND_FACTOR = 0x000000000000c000;
constexpr std::uint64_t STATE_BLEND_INV_FACTOR = 0x000000000000d000;

// Blend equations, used through STATE_BLEND_EQUATION(_SEPARATE).
constexpr int STATE_BLEND_EQUATION_SHIFT = 28;
// Two 3-bit equation fields, colour at bit 28 and alpha at bit 31. ADD is 0, so a state with no
// equation bits adds.
constexpr std::uint64_t STATE_BLEND_EQUATION_MASK = 0x00000003f0000000;
constexpr std::uint64_t STATE_BLEND_EQUATION_ADD = 0x0000000000000000;
constexpr std::uint64_t STATE_BLEND_EQUATION_SUB = 0x0000000010000000;
constexpr std::uint64_t STATE_BLEND_EQUATION_REVSUB = 0x0000000020000000;
constexpr std::uint64_t STATE_BLEND_EQUATION_MIN = 0x0000000030000000;
constexpr std::uint64_t STATE_BLEND_EQUATION_MAX = 0x0000000040000000;

// A 2-bit code at bit 36; CW and CCW are its two values here.
constexpr int STATE_CULL_SHIFT = 36;
constexpr std::uint64_t STATE_CULL_MASK = 0x0000003000000000;
constexpr std::uint64_t STATE_CULL_CW = 0x0000001000000000;   // drop triangles clockwise on screen
constexpr std::uint64_t STATE_CULL_CCW = 0x0000002000000000;  // drop counter-clockwise ones

// A 3-bit code at bit 48; STATE_DEFAULT leaves this field at 0, a value none of these constants
// names.
constexpr int STATE_PT_SHIFT = 48;
constexpr std::uint64_t STATE_PT_MASK = 0x0007000000000000;
constexpr std::uint64_t STATE_PT_TRISTRIP = 0x0001000000000000;
constexpr std::uint64_t STATE_PT_LINES = 0x0002000000000000;
constexpr std::uint64_t STATE_PT_LINESTRIP = 0x0003000000000000;
constexpr std::uint64_t STATE_PT_POINTS = 0x0004000000000000;

// Accepted and ignored: no target of this layer is multisampled.
constexpr std::uint64_t STATE_MSAA = 0x0100000000000000;

constexpr std::uint64_t STATE_NONE = 0;
// Writes colour, alpha and depth, tests depth with LESS and drops clockwise triangles.
constexpr std::uint64_t STATE_DEFAULT = STATE_WRITE_RGB | STATE_WRITE_A | STATE_WRITE_Z |
                                        STATE_DEPTH_TEST_LESS | STATE_CULL_CW | STATE_MSAA;

constexpr std::uint64_t STATE_BLEND_FUNC_SEPARATE(std::uint64_t src_rgb, std::uint64_t dst_rgb,
                                                  std::uint64_t src_a, std::uint64_t dst_a) {
    // The destination factor moves up 4 bits and the alpha pair 8 more: SRC_ALPHA 0x5000 and
    // INV_SRC_ALPHA 0x6000 give 0x65000 per pair, so STATE_BLEND_ALPHA is 0x6565000, inside
    // STATE_BLEND_MASK.
    return (src_rgb | (dst_rgb << 4)) | ((src_a | (dst_a << 4)) << 8);
}
constexpr std::uint64_t STATE_BLEND_FUNC(std::uint64_t src, std::uint64_t dst) {
    return STATE_BLEND_FUNC_SEPARATE(src, dst, src, dst);
}
constexpr std::uint64_t STATE_BLEND_EQUATION_SEPARATE(std::uint64_t rgb, std::uint64_t a) {
    // The alpha equation sits 3 bits above the colour one: SUB, 0x10000000, for both gives
    // 0x90000000.
    return rgb | (a << 3);
}
constexpr std::uint64_t STATE_BLEND_EQUATION(std::uint64_t eq) {
    return STATE_BLEND_EQUATION_SEPARATE(eq, eq);
}

// These fill only the factor fields; the equation fields stay 0, which is ADD.
constexpr std::uint64_t STATE_BLEND_ADD = STATE_BLEND_FUNC(STATE_BLEND_ONE, STATE_BLEND_ONE);
constexpr std::uint64_t STATE_BLEND_ALPHA = STATE_BLEND_FUNC(STATE_BLEND_SRC_ALPHA, STATE_BLEND_INV_SRC_ALPHA);
constexpr std::uint64_t STATE_BLEND_MULTIPLY = STATE_BLEND_FUNC(STATE_BLEND_DST_COLOR, STATE_BLEND_ZERO);

// -------------------------------------------------------------------- stencil
// One 32-bit word per face: reference, read mask, test, and the three operations.
constexpr int STENCIL_FUNC_REF_SHIFT = 0;
// The helpers shift first and then mask, so input too wide is cut: STENCIL_FUNC_REF(0x1ff) is 0xff
// and STENCIL_FUNC_RMASK(0xff) is 0xff00.
constexpr std::uint32_t STENCIL_FUNC_REF_MASK = 0x000000ff;
constexpr int STENCIL_FUNC_RMASK_SHIFT = 8;
constexpr std::uint32_t STENCIL_FUNC_RMASK_MASK = 0x0000ff00;
constexpr std::uint32_t STENCIL_FUNC_REF(std::uint32_t v) { return (v << STENCIL_FUNC_REF_SHIFT) & STENCIL_FUNC_REF_MASK; }
constexpr std::uint32_t STENCIL_FUNC_RMASK(std::uint32_t v) { return (v << STENCIL_FUNC_RMASK_SHIFT) & STENCIL_FUNC_RMASK_MASK; }

// The test is a 4-bit code at bit 16, followed by three 4-bit operation fields at bits 20, 24 and
// 28, so a full word is the or of reference, read mask, test and three operations.
constexpr int STENCIL_TEST_SHIFT = 16;
constexpr std::uint32_t STENCIL_TEST_MASK = 0x000f0000;
constexpr std::uint32_t STENCIL_TEST_LESS = 0x00010000;
constexpr std::uint32_t STENCIL_TEST_LEQUAL = 0x00020000;
constexpr std::uint32_t STENCIL_TEST_EQUAL = 0x00030000;
constexpr std::uint32_t STENCIL_TEST_GEQUAL = 0x00040000;
constexpr std::uint32_t STENCIL_TEST_GREATER = 0x00050000;
constexpr std::uint32_t STENCIL_TEST_NOTEQUAL = 0x00060000;
constexpr std::uint32_t STENCIL_TEST_NEVER = 0x00070000;
constexpr std::uint32_t STENCIL_TEST_ALWAYS = 0x00080000;

// Operation codes (before shifting): ZERO 0, KEEP 1, REPLACE 2, INCR 3,
// INCRSAT 4, DECR 5, DECRSAT 6, INVERT 7.
constexpr int STENCIL_OP_FAIL_S_SHIFT = 20;
// Because ZERO is code 0, an operation field left unset selects ZERO; KEEP must be set explicitly
// to leave the stencil value as it is.
constexpr std::uint32_t STENCIL_OP_FAIL_S_MASK = 0x00f00000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_ZERO = 0x00000000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_KEEP = 0x00100000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_REPLACE = 0x00200000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_INCR = 0x00300000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_INCRSAT = 0x00400000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_DECR = 0x00500000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_DECRSAT = 0x00600000;
constexpr std::uint32_t STENCIL_OP_FAIL_S_INVERT = 0x00700000;

// The same eight codes, shifted to bit 24.
constexpr int STENCIL_OP_FAIL_Z_SHIFT = 24;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_MASK = 0x0f000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_ZERO = 0x00000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_KEEP = 0x01000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_REPLACE = 0x02000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_INCR = 0x03000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_INCRSAT = 0x04000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_DECR = 0x05000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_DECRSAT = 0x06000000;
constexpr std::uint32_t STENCIL_OP_FAIL_Z_INVERT = 0x07000000;

// The same eight codes again, shifted to bit 28, the top nibble of the word.
constexpr int STENCIL_OP_PASS_Z_SHIFT = 28;
constexpr std::uint32_t STENCIL_OP_PASS_Z_MASK = 0xf0000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_ZERO = 0x00000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_KEEP = 0x10000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_REPLACE = 0x20000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_INCR = 0x30000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_INCRSAT = 0x40000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_DECR = 0x50000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_DECRSAT = 0x60000000;
constexpr std::uint32_t STENCIL_OP_PASS_Z_INVERT = 0x70000000;

// Stencil off. As the back-face word it means "no stencil on back faces".
constexpr std::uint32_t STENCIL_NONE = 0;

// ---------------------------------------------------------------------- clear
constexpr std::uint16_t CLEAR_NONE = 0x0;
// Single bits combined by or: CLEAR_COLOR | CLEAR_DEPTH is 0x3.
constexpr std::uint16_t CLEAR_COLOR = 0x1;
constexpr std::uint16_t CLEAR_DEPTH = 0x2;
constexpr std::uint16_t CLEAR_STENCIL = 0x4;

// ------------------------------------------------------------ sampler flags
constexpr std::uint32_t SAMPLER_NONE = 0;
// U addressing is a 2-bit code in bits 0 and 1, with MIRROR 1, CLAMP 2 and BORDER 3; V uses the
// same codes two bits higher, in bits 2 and 3.
constexpr std::uint32_t SAMPLER_U_MIRROR = 0x00000001;
constexpr std::uint32_t SAMPLER_U_CLAMP = 0x00000002;
constexpr std::uint32_t SAMPLER_U_BORDER = 0x00000003;
constexpr std::uint32_t SAMPLER_U_MASK = 0x00000003;
constexpr std::uint32_t SAMPLER_V_MIRROR = 0x00000004;
constexpr std::uint32_t SAMPLER_V_CLAMP = 0x00000008;
constexpr std::uint32_t SAMPLER_V_BORDER = 0x0000000c;
constexpr std::uint32_t SAMPLER_V_MASK = 0x0000000c;
// Minification and magnification filters are 2-bit fields at bits 6 and 8, the mip filter a single
// bit at 10; POINT is code 1 in each.
constexpr std::uint32_t SAMPLER_MIN_POINT = 0x00000040;
constexpr std::uint32_t SAMPLER_MIN_MASK = 0x000000c0;
constexpr std::uint32_t SAMPLER_MAG_POINT = 0x00000100;
constexpr std::uint32_t SAMPLER_MAG_MASK = 0x00000300;
constexpr std::uint32_t SAMPLER_MIP_POINT = 0x00000400;
constexpr std::uint32_t SAMPLER_MIP_MASK = 0x00000400;
// Clamps U and V only; no third axis is defined here.
constexpr std::uint32_t SAMPLER_UVW_CLAMP = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP;
constexpr std::uint32_t SAMPLER_POINT = SAMPLER_MIN_POINT | SAMPLER_MAG_POINT | SAMPLER_MIP_POINT;
// Covers bits 0 to 10, every sampler field above.
constexpr std::uint32_t SAMPLER_BITS_MASK = 0x000007ff;
// Passed to set_texture: use the texture's own sampler flags.
constexpr std::uint32_t SAMPLER_FROM_TEXTURE = UINT32_MAX;

// ------------------------------------------------------------ texture flags
// Sampler flags occupy the low bits of the 64-bit texture flags.
constexpr std::uint64_t TEXTURE_NONE = 0;
// The render-target field spans bits 36 to 39, clear of the sampler bits 0 to 10, so sampler flags
// and texture flags combine by or without collision. TEXTURE_RT is 1 in that field and WRITE_ONLY
// sets its top bit.
constexpr std::uint64_t TEXTURE_RT = 0x0000001000000000;
constexpr std::uint64_t TEXTURE_RT_MASK = 0x000000f000000000;
constexpr std::uint64_t TEXTURE_RT_WRITE_ONLY = 0x0000008000000000;
// sRGB is bit 45 and read-back bit 47, both outside the render-target field.
constexpr std::uint64_t TEXTURE_SRGB = 0x0000200000000000;
constexpr std::uint64_t TEXTURE_READ_BACK = 0x0000800000000000;

// ------------------------------------------------------------------- reset
constexpr std::uint32_t RESET_NONE = 0x00000000;
// VSYNC is bit 7 and SRGB_BACKBUFFER bit 15; they combine by or.
constexpr std::uint32_t RESET_VSYNC = 0x00000080;
constexpr std::uint32_t RESET_SRGB_BACKBUFFER = 0x00008000;

// ------------------------------------------------------------------- debug
// Accepted and kept; this layer draws no overlay.
constexpr std::uint32_t DEBUG_NONE = 0x0;
// Single bits, combined by or.
constexpr std::uint32_t DEBUG_WIREFRAME = 0x1;
constexpr std::uint32_t DEBUG_IFH = 0x2;
constexpr std::uint32_t DEBUG_STATS = 0x4;
constexpr std::uint32_t DEBUG_TEXT = 0x8;

// ---------------------------------------------------------- capability bits
// Instancing sits at 0x2000: the capability report sent to the level service
// tests that bit, so its value is fixed. The other bits are this layer's own.
constexpr std::uint64_t CAPS_INDEX32 = 0x0000000000000400;
constexpr std::uint64_t CAPS_INSTANCING = 0x0000000000002000;
// Each capability is a single bit (index 10, instancing 13, read-back 20, half attributes 24), so
// one capability is tested with a bitwise and against the mask.
constexpr std::uint64_t CAPS_TEXTURE_READ_BACK = 0x0000000000100000;
constexpr std::uint64_t CAPS_VERTEX_ATTRIB_HALF = 0x0000000001000000;

}  // namespace qar::gfx
