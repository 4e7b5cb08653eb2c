// GL state translation: blend, depth, stencil and cull state, vertex
// attributes and uniforms, for the execution of one draw.
#include "gfx/device.hpp"

#include <algorithm>

namespace qar::gfx {

namespace {

// Maps a 4-bit depth or stencil test code to a GL comparison; codes 0 and 8 both give GL_ALWAYS,
// and any code from 9 up also yields GL_ALWAYS instead of indexing past the table.
GLenum gl_compare(std::uint32_t test) {
    static const GLenum table[] = {GL_ALWAYS, GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS};
    return test < 9 ? table[test] : GL_ALWAYS;
}

// Stencil operation codes 0 to 7 index the table, e.g. code 3 gives GL_INCR_WRAP; anything larger
// keeps the stored value.
GLenum gl_stencil_op(std::uint32_t op) {
    static const GLenum table[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR_WRAP, GL_INCR, GL_DECR_WRAP, GL_DECR,
                                   GL_INVERT};
    return op < 8 ? table[op] : GL_KEEP;
}

// Codes come from a 4-bit field: 0 and 1 both give GL_ZERO, and 14 and 15 fall back to GL_ZERO.
GLenum gl_blend_factor(std::uint64_t f) {
    static const GLenum table[] = {GL_ZERO,
                                   GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_CONSTANT_COLOR,
                                   GL_ONE_MINUS_CONSTANT_COLOR};
    return f < 14 ? table[f] : GL_ZERO;
}

// Codes 0 to 4 choose an equation; 5 to 7, which the 3-bit field can also hold, fall back to
// GL_FUNC_ADD.
GLenum gl_blend_equation(std::uint64_t e) {
    static const GLenum table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return e < 5 ? table[e] : GL_FUNC_ADD;
}

// Sets one face's test and operations from a packed word: reference value in the low bits, then
// read mask, test code and three operation codes in their own fields.
void apply_stencil_face(GLenum face, std::uint32_t word) {
    if (word == STENCIL_NONE) {
        // No stencil on this face: always passes and keeps what is stored.
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xff);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }
    const GLint ref = GLint(word & STENCIL_FUNC_REF_MASK);
    const GLuint rmask = (word & STENCIL_FUNC_RMASK_MASK) >> STENCIL_FUNC_RMASK_SHIFT;
    glStencilFuncSeparate(face, gl_compare((word & STENCIL_TEST_MASK) >> STENCIL_TEST_SHIFT), ref, rmask);
    // The operations go to GL in its order: stencil fail, depth fail, depth pass.
    glStencilOpSeparate(face, gl_stencil_op((word & STENCIL_OP_FAIL_S_MASK) >> STENCIL_OP_FAIL_S_SHIFT),
                        gl_stencil_op((word & STENCIL_OP_FAIL_Z_MASK) >> STENCIL_OP_FAIL_Z_SHIFT),
                        gl_stencil_op((word & STENCIL_OP_PASS_Z_MASK) >> STENCIL_OP_PASS_Z_SHIFT));
}

// Only three types get their own GL type; every other AttribType is read as GL_FLOAT.
GLenum gl_attrib_type(AttribType::Enum t) {
    switch (t) {
        case AttribType::Uint8: return GL_UNSIGNED_BYTE;
        case AttribType::Int16: return GL_SHORT;
        case AttribType::Half: return GL_HALF_FLOAT;
        default: return GL_FLOAT;
    }
}

// Mirrors GL's per-location enable and divisor state in two 32-bit masks in s, so a GL call is
// made only when that state changes; loc must be 0 to 31, which callers check first.
void set_attrib_enabled(GLint loc, bool on, bool instanced) {
    const std::uint32_t bit = 1u << loc;
    if (on != bool(s->enabled_attribs & bit)) {
        if (on)
            glEnableVertexAttribArray(GLuint(loc));
        else
            glDisableVertexAttribArray(GLuint(loc));
        s->enabled_attribs ^= bit;
    }
    // The divisor is only touched for enabled locations; a disabled location keeps its instanced
    // bit and is compared again when next enabled.
    if (on && instanced != bool(s->instanced_attribs & bit)) {
        glVertexAttribDivisor(GLuint(loc), instanced ? 1 : 0);
        s->instanced_attribs ^= bit;
    }
}

}  // namespace

// Skips every GL call when the state word, blend colour and both stencil words equal those last
// recorded in cur; a cur whose valid is false forces all of them.
void apply_state(AppliedState& cur, const DrawRec& d) {
    if (cur.valid && cur.state == d.state && cur.rgba == d.rgba && cur.front == d.stencil_front &&
        cur.back == d.stencil_back)
        return;
    const std::uint64_t st = d.state;
    glColorMask(st & STATE_WRITE_R ? GL_TRUE : GL_FALSE, st & STATE_WRITE_G ? GL_TRUE : GL_FALSE,
                st & STATE_WRITE_B ? GL_TRUE : GL_FALSE, st & STATE_WRITE_A ? GL_TRUE : GL_FALSE);

    // Depth test code 0 means no test; nonzero codes go through gl_compare.
    const std::uint64_t test = (st & STATE_DEPTH_TEST_MASK) >> STATE_DEPTH_TEST_SHIFT;
    const bool write_z = st & STATE_WRITE_Z;
    if (test != 0 || write_z) {
        // GL writes depth only while testing it; a write without a test always passes.
        glEnable(GL_DEPTH_TEST);
        // E.g. test 0 with STATE_WRITE_Z set enables the test with GL_ALWAYS, so every fragment
        // writes its depth.
        glDepthFunc(test != 0 ? gl_compare(std::uint32_t(test)) : GL_ALWAYS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(write_z ? GL_TRUE : GL_FALSE);

    // Field 0 means blending off; otherwise four 4-bit factor codes, source and destination colour
    // then source and destination alpha, in glBlendFuncSeparate's argument order.
    const std::uint64_t blend = (st & STATE_BLEND_MASK) >> STATE_BLEND_SHIFT;
    if (blend != 0) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(gl_blend_factor(blend & 0xf), gl_blend_factor((blend >> 4) & 0xf),
                            gl_blend_factor((blend >> 8) & 0xf), gl_blend_factor((blend >> 12) & 0xf));
        const std::uint64_t eq = (st & STATE_BLEND_EQUATION_MASK) >> STATE_BLEND_EQUATION_SHIFT;
        // Two 3-bit equation codes: colour in bits 0 to 2, alpha in bits 3 to 5.
        glBlendEquationSeparate(gl_blend_equation(eq & 0x7), gl_blend_equation((eq >> 3) & 0x7));
        const std::uint32_t c = d.rgba;
        // Red sits in the top byte: e.g. 0xff800000 gives red 1.0, green about 0.502, blue 0 and
        // alpha 0.
        glBlendColor(float((c >> 24) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                     float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }

    // Any cull value other than the two named ones turns culling off.
    switch (st & STATE_CULL_MASK) {
        case STATE_CULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);  // front faces are counter-clockwise
            break;
        case STATE_CULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glDisable(GL_CULL_FACE);
    }

    // The test is enabled when at least one face has a stencil word; a face with STENCIL_NONE then
    // gets the pass-always, keep-everything setting from apply_stencil_face.
    if (d.stencil_front == STENCIL_NONE && d.stencil_back == STENCIL_NONE) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        apply_stencil_face(GL_FRONT, d.stencil_front);
        apply_stencil_face(GL_BACK, d.stencil_back);
    }
    // Recorded after all the calls above, for the check at the top of the next call.
    cur = {true, d.state, d.rgba, d.stencil_front, d.stencil_back};
}

// Triangle list is also the result for any primitive bits not named here.
GLenum gl_primitive(std::uint64_t state) {
    switch (state & STATE_PT_MASK) {
        case STATE_PT_TRISTRIP: return GL_TRIANGLE_STRIP;
        case STATE_PT_LINES: return GL_LINES;
        case STATE_PT_LINESTRIP: return GL_LINE_STRIP;
        case STATE_PT_POINTS: return GL_POINTS;
        default: return GL_TRIANGLES;
    }
}

// Binds the vertex attributes a program reads; returns false when it cannot draw.
bool bind_vertices(const ProgramRec& prog, const DrawRec& d, std::uint32_t& num_vertices) {
    GLuint buffer = 0;
    std::size_t base = 0;
    // A transient draw reads the shared transient buffer and takes the draw's vertex count as
    // given.
    if (d.transient_vb) {
        buffer = s->transient_vbo;
        num_vertices = d.num_vertices;
    } else {
        const VertexBufferRec* vb = s->vertex_buffers.get(d.vb);
        if (!vb) return false;
        buffer = vb->id;
        // UINT32_MAX asks for every vertex from start_vertex on: e.g. 100 vertices from 30 gives
        // 70, and a start at or past the end gives 0 instead of wrapping.
        num_vertices = d.num_vertices == UINT32_MAX
                           ? (d.start_vertex < vb->num_vertices ? vb->num_vertices - d.start_vertex : 0)
                           : d.num_vertices;
    }
    // A layout index past the table makes the draw fail instead of reading beyond it.
    if (d.layout.idx >= s->layouts.size()) return false;
    const VertexLayout& layout = s->layouts[d.layout.idx];
    // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER, so the bind must
    // come before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int a = 0; a < Attrib::Count; ++a) {
        const GLint loc = prog.attribs[a];
        // Locations outside 0 to 31 are skipped, since set_attrib_enabled tracks them in 32-bit
        // masks.
        if (loc < 0 || loc >= 32) continue;
        // An attribute the program reads but the layout lacks is disabled, so GL supplies its
        // constant current value instead of an array left from an earlier draw.
        if (!layout.has(Attrib::Enum(a))) {
            set_attrib_enabled(loc, false, false);
            continue;
        }
        const auto& at = layout.attribute(Attrib::Enum(a));
        set_attrib_enabled(loc, true, false);
        const auto offset = reinterpret_cast<const void*>(base + layout.get_offset(Attrib::Enum(a)));
        // Integer types marked as_int reach the shader unconverted through the integer call; Half
        // and Float always take the float path, even with as_int set.
        if (at.as_int && at.type != AttribType::Half && at.type != AttribType::Float)
            glVertexAttribIPointer(GLuint(loc), at.num, gl_attrib_type(at.type), layout.get_stride(), offset);
        else
            glVertexAttribPointer(GLuint(loc), at.num, gl_attrib_type(at.type), at.normalized ? GL_TRUE : GL_FALSE,
                                  layout.get_stride(), offset);
    }
    // Instance data is a run of vec4s, one per 16 bytes of stride: a stride of 48 feeds slots 0 to
    // 2 from instance_offset, +16 and +32, and disables the rest.
    const int vectors = d.instanced ? d.instance_stride / 16 : 0;
    for (int i = 0; i < MAX_INSTANCE_DATA; ++i) {
        const GLint loc = prog.instance[i];
        if (loc < 0 || loc >= 32) continue;
        if (i >= vectors) {
            set_attrib_enabled(loc, false, false);
            continue;
        }
        // Bound inside the loop because the vertex attributes above used another buffer; the
        // transient buffer stays bound on return.
        glBindBuffer(GL_ARRAY_BUFFER, s->transient_vbo);
        set_attrib_enabled(loc, true, true);
        glVertexAttribPointer(GLuint(loc), 4, GL_FLOAT, GL_FALSE, d.instance_stride,
                              reinterpret_cast<const void*>(std::size_t(d.instance_offset) + 16 * i));
    }
    return true;
}

void upload_uniforms(const ProgramRec& prog, const ViewRec& view, const Mat4& view_proj, std::uint16_t rect_w,
                     std::uint16_t rect_h, std::uint16_t rect_x, std::uint16_t rect_y, const DrawRec& d) {
    // The draw's model matrices are consecutive 16-float blocks in s->matrices, starting at block
    // d.matrix.
    const float* model = &s->matrices[std::size_t(d.matrix) * 16];
    const auto& p = prog.predefined;
    if (p[Predefined::ViewRect] >= 0)
        glUniform4f(p[Predefined::ViewRect], float(rect_x), float(rect_y), float(rect_w), float(rect_h));
    if (p[Predefined::ViewTexel] >= 0)
        glUniform4f(p[Predefined::ViewTexel], 1.0f / float(rect_w), 1.0f / float(rect_h), 0.0f, 0.0f);
    if (p[Predefined::View] >= 0) glUniformMatrix4fv(p[Predefined::View], 1, GL_FALSE, view.view.data());
    if (p[Predefined::Proj] >= 0) glUniformMatrix4fv(p[Predefined::Proj], 1, GL_FALSE, view.proj.data());
    if (p[Predefined::ViewProj] >= 0) glUniformMatrix4fv(p[Predefined::ViewProj], 1, GL_FALSE, view_proj.data());
    if (p[Predefined::Model] >= 0)
        glUniformMatrix4fv(p[Predefined::Model], std::min<GLint>(prog.model_count, d.num_matrices), GL_FALSE, model);
    if (p[Predefined::ModelView] >= 0) {
        // The derived products use only the first model matrix.
        const Mat4 mv = mul(model, view.view.data());
        glUniformMatrix4fv(p[Predefined::ModelView], 1, GL_FALSE, mv.data());
    }
    if (p[Predefined::ModelViewProj] >= 0) {
        const Mat4 mvp = mul(model, view_proj.data());
        glUniformMatrix4fv(p[Predefined::ModelViewProj], 1, GL_FALSE, mvp.data());
    }
    for (const UniformSlot& slot : prog.uniforms) {
        // Slots naming an entry past the end of s->uniforms are skipped.
        if (slot.uniform >= s->uniforms.size()) continue;
        const UniformRec& u = s->uniforms[slot.uniform];
        // Never uploads more elements than the slot declares or the value holds.
        const GLsizei count = std::min<GLsizei>(slot.count, u.num);
        switch (slot.type) {
            case GL_FLOAT_VEC4: {
                float packed[4 * 64];
                const GLsizei n = std::min<GLsizei>(count, 64);
                // Values keep 16 floats per element, so each vec4 is the first four floats of its
                // element and is gathered into a packed array; at most 64 fit, so 100 elements
                // upload only the first 64.
                for (GLsizei i = 0; i < n; ++i) std::memcpy(packed + 4 * i, &u.value[16 * std::size_t(i)], 16);
                glUniform4fv(slot.location, n, packed);
                break;
            }
            case GL_FLOAT_MAT4: glUniformMatrix4fv(slot.location, count, GL_FALSE, u.value.data()); break;
            case GL_FLOAT_MAT3: {
                float m3[9];
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) m3[c * 3 + r] = u.value[std::size_t(c * 4 + r)];
                glUniformMatrix3fv(slot.location, 1, GL_FALSE, m3);
                break;
            }
            default:  // samplers: the stage the texture was set on
                // The texture stage is stored as a float and converted to the integer unit index.
                glUniform1i(slot.location, GLint(u.value[0]));
                break;
        }
    }
}

}  // namespace qar::gfx
