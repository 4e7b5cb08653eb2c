// Textures, frame buffers and the back buffer, and reading them back.
#include "gfx/device.hpp"

#include <algorithm>
#include <cstring>

#include "gfx/ktx.hpp"

namespace qar::gfx {

// Rows follow TextureFormat in order; each gives the internal format, its sRGB internal format,
// upload format and type, bytes per pixel, and whether it is depth and has stencil. Formats
// without an sRGB form repeat the plain internal format. The Unknown rows are all zero and
// make_texture_2d refuses them; f must be below Count, as the table is indexed unchecked.
const GlFormat& gl_format(TextureFormat::Enum f) {
    static const GlFormat table[TextureFormat::Count] = {
        {0, 0, 0, 0, 0, false, false},                                                     // Unknown
        {GL_R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false},                         // R8
        {GL_RG8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false},                        // RG8
        {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false, false},                    // RGB8
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},           // RGBA8
        {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false},           // BGRA8
        {GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false},                 // RGBA16F
        {0, 0, 0, 0, 0, true, false},                                                      // UnknownDepth
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false},
        {GL_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, true},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false},
    };
    return table[f];
}

GLuint sampler_for(std::uint32_t flags, bool has_mips) {
    // Bit 31 of the key marks mipmapped use, so the same flags with and without mips get separate
    // samplers, as only the mipmapped one has a mipmap min filter.
    const std::uint32_t key = (flags & SAMPLER_BITS_MASK) | (has_mips ? 0x80000000u : 0);
    auto it = s->samplers.find(key);
    if (it != s->samplers.end()) return it->second;
    GLuint id = 0;
    glGenSamplers(1, &id);
    // Each wrap field holds 0 to 3; the U field is read unshifted and the V field shifted down by
    // 2, so U 2 and V 1 give clamp-to-edge on S and mirrored repeat on T.
    auto wrap = [](std::uint32_t mode) -> GLint {
        switch (mode) {
            case 1: return GL_MIRRORED_REPEAT;
            case 2: return GL_CLAMP_TO_EDGE;
            case 3: return GL_CLAMP_TO_BORDER;
            default: return GL_REPEAT;
        }
    };
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, wrap(flags & SAMPLER_U_MASK));
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, wrap((flags & SAMPLER_V_MASK) >> 2));
    const bool min_point = (flags & SAMPLER_MIN_MASK) == SAMPLER_MIN_POINT;
    const bool mag_point = (flags & SAMPLER_MAG_MASK) == SAMPLER_MAG_POINT;
    const bool mip_point = (flags & SAMPLER_MIP_MASK) == SAMPLER_MIP_POINT;
    GLint min = min_point ? GL_NEAREST : GL_LINEAR;
    // The mip point bit matters only when mips exist, e.g. linear min with point mips gives
    // GL_LINEAR_MIPMAP_NEAREST; the mag filter never involves mips.
    if (has_mips)
        min = min_point ? (mip_point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                        : (mip_point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, mag_point ? GL_NEAREST : GL_LINEAR);
    // Each sampler is created once per key and returned from this map on every later call with the
    // same key.
    s->samplers.emplace(key, id);
    return id;
}

// Gives the texture storage of its current size (all mip levels), keeping its name.
void allocate_texture_storage(TextureRec& t) {
    const GlFormat& f = gl_format(t.format);
    const GLenum internal = (t.flags & TEXTURE_SRGB) ? f.internal_srgb : f.internal;
    // The texture stays bound to GL_TEXTURE_2D on return, which create_texture and make_texture_2d
    // rely on for their glTexSubImage2D uploads.
    glBindTexture(GL_TEXTURE_2D, t.id);
    std::uint32_t w = t.width, h = t.height;
    // Each level halves both sides, flooring at 1: 100x30 with 7 levels gives 100x30, 50x15, 25x7,
    // 12x3, 6x1, 3x1 and 1x1.
    for (std::uint8_t level = 0; level < t.mips; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(internal), GLsizei(w), GLsizei(h), 0, f.format, f.type, nullptr);
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    // Capping the max level at the last allocated one keeps a texture with less than a full chain
    // of mips complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.mips - 1);
}

// Counts levels down to 1x1 along the longer side: 100x30 gives 7, while 1x1 or 0x0 gives 1.
std::uint8_t mip_count(std::uint32_t w, std::uint32_t h) {
    std::uint8_t n = 1;
    while (w > 1 || h > 1) {
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
        ++n;
    }
    return n;
}

// ------------------------------------------------------------ back buffer

void create_back_buffer() {
    // The GL objects are made on the first call only; later calls keep their names and reallocate
    // storage at the current width and height.
    if (!s->bb_fbo) {
        glGenFramebuffers(1, &s->bb_fbo);
        glGenTextures(1, &s->bb_color);
        glGenRenderbuffers(1, &s->bb_depth);
    }
    const bool srgb = s->reset_flags & RESET_SRGB_BACKBUFFER;
    glBindTexture(GL_TEXTURE_2D, s->bb_color);
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GLsizei(s->width), GLsizei(s->height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, s->bb_depth);
    // The depth is always a 24-bit depth, 8-bit stencil renderbuffer of the same size as the
    // colour texture.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(s->width), GLsizei(s->height));
    glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->bb_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->bb_depth);
    // An incomplete result is reported but the function carries on, leaving bb_fbo bound as the
    // frame buffer.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        report_fatal(Fatal::UnableToInitialize, "the back buffer is not a complete frame buffer");
    // sRGB-format targets encode what is written to them only with an sRGB back buffer.
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
}

void update_frame_buffer_size(FrameBufferRec& fb) {
    // The size is that of the first attachment that still resolves to a texture; if none resolves,
    // the recorded size is left as it was.
    for (TextureHandle th : fb.attachments) {
        if (const TextureRec* t = s->textures.get(th.idx)) {
            fb.width = t->width;
            fb.height = t->height;
            return;
        }
    }
}

// ------------------------------------------------------------- textures

namespace {
TextureHandle add_texture(TextureRec&& rec) {
    TextureHandle h;
    const GLuint id = rec.id;
    h.idx = s->textures.add(std::move(rec));
    // If the pool refuses the record, the GL texture made for it is deleted, as no handle will
    // reach it.
    if (!is_valid(h)) glDeleteTextures(1, &id);
    return h;
}
}  // namespace

TextureHandle create_texture(const Memory* mem, std::uint64_t flags, std::uint8_t skip, TextureInfo* info) {
    TextureHandle h;
    if (!ready("create_texture") || !mem) {
        release(mem);
        return h;
    }
    KtxImage img;
    // parse_ktx reports a bad file by throwing KtxError, which becomes a fatal report and an
    // invalid handle.
    try {
        img = parse_ktx(mem->data, mem->size);
    } catch (const KtxError& e) {
        report_fatal(Fatal::UnableToCreateTexture, std::string("cannot read KTX texture: ") + e.what());
        release(mem);
        return h;
    }
    // skip is capped at the last level: with 5 levels, skip 7 becomes 4 and the texture gets only
    // the smallest level.
    skip = std::uint8_t(std::min<std::size_t>(skip, img.levels.size() - 1));
    TextureRec t;
    t.format = img.format;
    t.flags = flags;
    t.width = std::uint16_t(img.levels[skip].width);
    t.height = std::uint16_t(img.levels[skip].height);
    // GL level 0 is file level skip, so width, height and the mip count all start from there.
    t.mips = std::uint8_t(img.levels.size() - skip);
    glGenTextures(1, &t.id);
    allocate_texture_storage(t);
    const GlFormat& f = gl_format(t.format);
    for (std::uint8_t level = 0; level < t.mips; ++level) {
        const auto& l = img.levels[std::size_t(level + skip)];
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(l.width), GLsizei(l.height), f.format, f.type, l.data);
    }
    if (info) {
        info->format = t.format;
        info->width = t.width;
        info->height = t.height;
        info->num_mips = t.mips;
        std::uint32_t total = 0;
        // storage_size sums only the uploaded levels, not the skipped ones.
        for (std::uint8_t level = 0; level < t.mips; ++level) total += img.levels[std::size_t(level + skip)].size;
        info->storage_size = total;
    }
    release(mem);
    return add_texture(std::move(t));
}

namespace {
TextureHandle make_texture_2d(std::uint16_t width, std::uint16_t height, bool has_mips, TextureFormat::Enum format,
                              std::uint64_t flags, const Memory* mem, BackbufferRatio::Enum ratio) {
    TextureHandle h;
    // Unknown, UnknownDepth and values outside the enum are rejected, and mem is still released.
    if (format <= TextureFormat::Unknown || format >= TextureFormat::Count || format == TextureFormat::UnknownDepth) {
        report_fatal(Fatal::UnableToCreateTexture, "texture format not supported");
        release(mem);
        return h;
    }
    TextureRec t;
    t.format = format;
    t.flags = flags;
    t.ratio = ratio;
    // A zero side is raised to 1.
    t.width = std::max<std::uint16_t>(1, width);
    t.height = std::max<std::uint16_t>(1, height);
    t.mips = has_mips ? mip_count(t.width, t.height) : 1;
    glGenTextures(1, &t.id);
    allocate_texture_storage(t);
    if (mem) {
        const GlFormat& f = gl_format(format);
        std::uint32_t w = t.width, hh = t.height;
        std::size_t offset = 0;
        for (std::uint8_t level = 0; level < t.mips; ++level) {
            // Rows in mem are padded to 4 bytes, matching GL's default unpack alignment of 4, and
            // levels follow each other: RGB8 at width 5 has 15-byte rows padded to 16.
            const std::size_t pitch = (std::size_t(w) * f.bytes + 3) & ~std::size_t(3);
            const std::size_t need = pitch * hh;
            // Running short on level 0 leaves the texture without data and traces; running short
            // later fills the remaining levels from those uploaded. A 4x4 RGBA8 chain needs 64 +
            // 16 + 4 bytes, so 80 bytes upload two levels and generate the 1x1.
            if (offset + need > mem->size) {
                if (level == 0) trace("texture data of %u bytes is too short for %ux%u\n", mem->size, w, hh);
                else glGenerateMipmap(GL_TEXTURE_2D);
                break;
            }
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(w), GLsizei(hh), f.format, f.type,
                            mem->data + offset);
            offset += need;
            w = std::max<std::uint32_t>(1, w / 2);
            hh = std::max<std::uint32_t>(1, hh / 2);
        }
        // mem is released only when given; a null mem leaves the storage uninitialised.
        release(mem);
    }
    return add_texture(std::move(t));
}
}  // namespace

// The unnamed count parameter is accepted but unused; ratio Count marks a fixed-size texture.
TextureHandle create_texture_2d(std::uint16_t width, std::uint16_t height, bool has_mips, std::uint16_t,
                                TextureFormat::Enum format, std::uint64_t flags, const Memory* mem) {
    if (!ready("create_texture_2d")) {
        release(mem);
        return {};
    }
    return make_texture_2d(width, height, has_mips, format, flags, mem, BackbufferRatio::Count);
}

TextureHandle create_texture_2d(BackbufferRatio::Enum ratio, bool has_mips, std::uint16_t, TextureFormat::Enum format,
                                std::uint64_t flags) {
    if (!ready("create_texture_2d")) return {};
    // The size follows the current back buffer through ratio_size, and no initial data can be
    // given.
    if (ratio >= BackbufferRatio::Count) ratio = BackbufferRatio::Equal;
    return make_texture_2d(ratio_size(s->width, ratio), ratio_size(s->height, ratio), has_mips, format, flags,
                           nullptr, ratio);
}

void update_texture_2d(TextureHandle handle, std::uint16_t, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                       std::uint16_t width, std::uint16_t height, const Memory* mem, std::uint16_t pitch) {
    if (!ready("update_texture_2d") || !mem) {
        release(mem);
        return;
    }
    TextureRec* t = s->textures.get(handle.idx);
    const GlFormat& f = t ? gl_format(t->format) : gl_format(TextureFormat::Unknown);
    // UINT16_MAX as pitch means tightly packed rows of width times bytes per pixel.
    const std::uint32_t row = pitch == UINT16_MAX ? std::uint32_t(width) * f.bytes : pitch;
    // Rejects an unknown handle, depth formats, a level past the last one, a pitch shorter than
    // one row and data shorter than pitch times height.
    if (!t || f.depth || mip >= t->mips || row < std::uint32_t(width) * f.bytes ||
        std::uint64_t(row) * height > mem->size) {
        trace("update_texture_2d: bad texture, level or data size\n");
        release(mem);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, t->id);
    // Alignment 1 and a row length in pixels let any pitch be read, e.g. RGBA8 with a 48-byte
    // pitch gives a row length of 12; both are restored to GL's defaults afterwards, since
    // make_texture_2d's uploads depend on alignment 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(row / f.bytes));
    glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, width, height, f.format, f.type, mem->data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    release(mem);
}

// --------------------------------------------------------- frame buffers

FrameBufferHandle create_frame_buffer(std::uint8_t num, const TextureHandle* handles, bool destroy_textures) {
    FrameBufferHandle h;
    if (!ready("create_frame_buffer") || !handles) return h;
    FrameBufferRec fb;
    fb.destroy_textures = destroy_textures;
    glGenFramebuffers(1, &fb.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    int colours = 0;
    GLenum draw_buffers[8];
    bool ok = num > 0;
    // An unknown handle fails the whole frame buffer; num 0 fails before the loop runs.
    for (std::uint8_t i = 0; i < num && ok; ++i) {
        const TextureRec* t = s->textures.get(handles[i].idx);
        if (!t) {
            ok = false;
            break;
        }
        const GlFormat& f = gl_format(t->format);
        GLenum attachment;
        // Depth formats go to the depth or depth-stencil point, a later depth texture replacing an
        // earlier one; colour formats take the next of eight colour points, and a ninth fails.
        if (f.depth)
            attachment = f.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        else if (colours < 8)
            attachment = draw_buffers[colours] = GLenum(GL_COLOR_ATTACHMENT0 + colours), ++colours;
        else {
            ok = false;
            break;
        }
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, t->id, 0);
        fb.attachments.push_back(handles[i]);
    }
    if (ok) {
        // With no colour attachment, draw and read buffers are set to none so a depth-only frame
        // buffer can be complete.
        if (colours)
            glDrawBuffers(colours, draw_buffers);
        else
            glDrawBuffer(GL_NONE);
        glReadBuffer(colours ? GL_COLOR_ATTACHMENT0 : GL_NONE);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // The back buffer's frame buffer is bound again on both success and failure.
    glBindFramebuffer(GL_FRAMEBUFFER, s->bb_fbo);
    if (!ok) {
        report_fatal(Fatal::DebugCheck, "create_frame_buffer: the attachments do not make a complete frame buffer");
        glDeleteFramebuffers(1, &fb.fbo);
        // With destroy_textures every handle passed is destroyed, including any after the one that
        // failed.
        if (destroy_textures)
            for (std::uint8_t i = 0; i < num; ++i) destroy(handles[i]);
        return h;
    }
    update_frame_buffer_size(fb);
    const GLuint id = fb.fbo;
    h.idx = s->frame_buffers.add(std::move(fb));
    if (!is_valid(h)) glDeleteFramebuffers(1, &id);
    return h;
}

FrameBufferHandle create_frame_buffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                      std::uint64_t texture_flags) {
    if (!ready("create_frame_buffer")) return {};
    // The frame buffer owns the texture it creates here, so a failed frame buffer destroys that
    // texture too.
    TextureHandle t = create_texture_2d(width, height, false, 1, format, texture_flags | TEXTURE_RT);
    if (!is_valid(t)) return {};
    return create_frame_buffer(1, &t, true);
}

FrameBufferHandle create_frame_buffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                      std::uint64_t texture_flags) {
    if (!ready("create_frame_buffer")) return {};
    TextureHandle t = create_texture_2d(ratio, false, 1, format, texture_flags | TEXTURE_RT);
    if (!is_valid(t)) return {};
    return create_frame_buffer(1, &t, true);
}

TextureHandle get_texture(FrameBufferHandle handle, std::uint8_t attachment) {
    if (!s) return {};
    const FrameBufferRec* fb = s->frame_buffers.get(handle.idx);
    // Attachment indices follow the order of the handles given to create_frame_buffer.
    if (!fb || attachment >= fb->attachments.size()) return {};
    return fb->attachments[attachment];
}

// ------------------------------------------------------------- readback

std::uint32_t read_texture(TextureHandle handle, void* data, std::uint8_t mip) {
    if (!ready("read_texture") || !data) return 0;
    const TextureRec* t = s->textures.get(handle.idx);
    // Depth textures and levels past the last are refused and return 0.
    if (!t || gl_format(t->format).depth || mip >= t->mips) return 0;
    // Level size halves per mip, flooring at 1: width 100 at mip 3 is 12. data must hold width
    // times height times 4 bytes.
    const std::uint32_t w = std::max<std::uint32_t>(1, std::uint32_t(t->width) >> mip);
    const std::uint32_t h = std::max<std::uint32_t>(1, std::uint32_t(t->height) >> mip);
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, t->id);
    // GL converts the texture's colour format to RGBA8 here; rows of width times 4 bytes leave no
    // padding under the default pack alignment.
    glGetTexImage(GL_TEXTURE_2D, mip, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    auto* out = static_cast<std::uint8_t*>(data);
    const std::size_t pitch = std::size_t(w) * 4;
    // GL's first row is the bottom one, so rows are copied in reverse to give a top-down image.
    for (std::uint32_t y = 0; y < h; ++y) std::memcpy(out + pitch * y, rows.data() + pitch * (h - 1 - y), pitch);
    return s->frame_number + 1;
}

bool read_back_buffer(std::vector<std::uint8_t>& rgba, std::uint32_t& width, std::uint32_t& height) {
    if (!ready("read_back_buffer")) return false;
    width = s->width;
    height = s->height;
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    // Reads colour attachment 0 of bb_fbo, which stays bound for reading afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s->bb_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    const std::size_t pitch = std::size_t(width) * 4;
    // Rows are reversed into top-down order; at width times 4 bytes per row the default pack
    // alignment adds no padding.
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(rgba.data() + pitch * y, rows.data() + pitch * (height - 1 - y), pitch);
    return true;
}

}  // namespace qar::gfx
