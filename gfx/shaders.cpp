// Shaders, programs and uniforms.
#include "gfx/device.hpp"

#include <algorithm>
#include <cstring>

namespace qar::gfx {

namespace {

// The reported length includes the terminating NUL; the buffer has at least one byte so data() is
// writable when the log is empty, and resizing to strlen drops the NUL, e.g. a length of 12 leaves
// 11 characters.
std::string program_log(GLuint id, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
    std::string log(std::size_t(std::max(len, 1)), '\0');
    if (program)
        glGetProgramInfoLog(id, len, nullptr, log.data());
    else
        glGetShaderInfoLog(id, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// A name already in the table returns its index unchanged, so the first declaration's type and
// count win. The table never grows to INVALID_HANDLE, so every index it hands out is usable as a
// handle; each element gets 16 zeroed floats.
std::uint16_t find_or_declare_uniform(const std::string& name, UniformType::Enum type, std::uint16_t num) {
    auto it = s->uniform_names.find(name);
    if (it != s->uniform_names.end()) return it->second;
    if (s->uniforms.size() >= INVALID_HANDLE) return INVALID_HANDLE;
    const auto idx = std::uint16_t(s->uniforms.size());
    UniformRec rec;
    rec.name = name;
    rec.type = type;
    rec.num = num;
    rec.value.assign(std::size_t(num) * 16, 0.0f);
    s->uniforms.push_back(std::move(rec));
    s->uniform_names.emplace(name, idx);
    return idx;
}

// Every type other than the three float types maps to Sampler; its caller in create_program
// filters out unsupported types first.
UniformType::Enum uniform_type_of(GLenum gl_type) {
    switch (gl_type) {
        case GL_FLOAT_MAT4: return UniformType::Mat4;
        case GL_FLOAT_MAT3: return UniformType::Mat3;
        case GL_FLOAT_VEC4: return UniformType::Vec4;
        default: return UniformType::Sampler;
    }
}

// Only these sampler types are accepted; any other sampler type is skipped with a trace by
// create_program.
bool is_sampler(GLenum t) {
    switch (t) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D: return true;
        default: return false;
    }
}

}  // namespace

// ------------------------------------------------------------- shaders

bool compile_shader(ShaderRec& rec) {
    // An already compiled shader is not compiled again.
    if (rec.id) return true;
    const bool vertex = rec.stage == ShaderStage::Vertex;
    const GLuint id = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* src = rec.source.data();
    const auto len = GLint(rec.source.size());
    glShaderSource(id, 1, &src, &len);
    glCompileShader(id);
    // Counted per attempt, failed ones included.
    ++s->program_counts.shaders_compiled;
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        report_fatal(Fatal::InvalidShader, std::string("failed to compile ") + (vertex ? "vertex" : "fragment") +
                                               " shader:\n" + program_log(id, false));
        // On failure the GL shader is deleted, rec.id stays 0 and the source is kept, so a later
        // call tries again.
        glDeleteShader(id);
        return false;
    }
    rec.id = id;
    // The source view is dropped once compiled; the early return above means it is never read
    // again.
    rec.source = {};
    return true;
}

ShaderHandle create_shader(const Memory* mem) {
    ShaderHandle h;
    // mem is released on every path, including when the device is not ready or the entry does not
    // parse.
    if (!ready("create_shader")) {
        release(mem);
        return h;
    }
    ShaderEntry entry;
    std::string error;
    if (!mem || !parse_shader_entry(mem->data, mem->size, entry, error)) {
        report_fatal(Fatal::InvalidShader, "bad shader entry: " + (mem ? error : std::string("no memory")));
        release(mem);
        return h;
    }
    ShaderRec rec;
    rec.stage = entry.stage;
    rec.refs = 1;
    rec.source = entry.source;
    // The hash covers the whole entry, header included.
    rec.hash = hash_bytes(mem->data, mem->size);
    release(mem);
    // With the program cache a shader waits for a program that is not cached.
    if (!s->cache_programs && !compile_shader(rec)) return h;
    const GLuint id = rec.id;
    h.idx = s->shaders.add(std::move(rec));
    // If the pool refuses the record, the shader object is deleted here since no record holds it.
    if (!is_valid(h)) glDeleteShader(id);
    return h;
}

namespace {

// Links a program from its shaders, compiling them first when they are not
// yet; 0, reported, when either fails.
GLuint link_program(ShaderRec& v, ShaderRec& f) {
    // Compiling both shaders here is what lets deferred shaders work; a shader compiled earlier is
    // reused as is.
    if (!compile_shader(v) || !compile_shader(f)) return 0;
    const GLuint id = glCreateProgram();
    glAttachShader(id, v.id);
    glAttachShader(id, f.id);
    // The retrievable hint must be set before linking for the program binary to be fetchable
    // afterwards.
    if (s->cache_programs) glProgramParameteri(id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(id);
    ++s->program_counts.programs_linked;
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        // Only shader names that are set appear, each quoted, e.g. names a and b give: failed to
        // link program "a" "b".
        const std::string names = (v.name.empty() ? std::string() : " \"" + v.name + "\"") +
                                  (f.name.empty() ? std::string() : " \"" + f.name + "\"");
        report_fatal(Fatal::InvalidShader, "failed to link program" + names + ":\n" + program_log(id, true));
        glDeleteProgram(id);
        return 0;
    }
    return id;
}

}  // namespace

ProgramHandle create_program(ShaderHandle vs, ShaderHandle fs, bool destroy_shaders) {
    ProgramHandle h;
    if (!ready("create_program")) return h;
    ShaderRec* v = s->shaders.get(vs.idx);
    ShaderRec* f = s->shaders.get(fs.idx);
    // Both handles must resolve and have the right stages; on failure, with destroy_shaders, only
    // the handles that resolved are destroyed.
    if (!v || !f || v->stage != ShaderStage::Vertex || f->stage != ShaderStage::Fragment) {
        report_fatal(Fatal::InvalidShader, "create_program needs a valid vertex shader and a valid fragment shader");
        if (destroy_shaders) {
            if (v) destroy(vs);
            if (f) destroy(fs);
        }
        return h;
    }
    const std::uint64_t cache_id = s->cache_programs ? program_cache_id(*v, *f) : 0;
    // A cached binary is tried first; on a miss the program is linked and handed to store_program,
    // whose returned id replaces the linked one.
    GLuint id = s->cache_programs ? load_cached_program(cache_id, *v, *f) : 0;
    if (!id) {
        id = link_program(*v, *f);
        if (!id) {
            if (destroy_shaders) {
                destroy(vs);
                destroy(fs);
            }
            return h;
        }
        if (s->cache_programs) id = store_program(cache_id, id, *v, *f);
    }

    ProgramRec p;
    p.id = id;
    p.vs = vs;
    p.fs = fs;
    p.destroy_shaders = destroy_shaders;
    // Attributes the program lacks get location -1 from GL; instance attributes below are looked
    // up as i_data0, i_data1 and so on.
    for (int a = 0; a < Attrib::Count; ++a) p.attribs[std::size_t(a)] = glGetAttribLocation(id, attrib_names[a]);
    for (int i = 0; i < MAX_INSTANCE_DATA; ++i) {
        const std::string name = "i_data" + std::to_string(i);
        p.instance[std::size_t(i)] = glGetAttribLocation(id, name.c_str());
    }
    // Predefined uniforms the program lacks keep location -1.
    p.predefined.fill(-1);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char raw[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, GLuint(i), sizeof raw, &len, &size, &type, raw);
        std::string name(raw, std::size_t(len));
        // Array uniforms come back named like "u_lights[0]"; trimming at the bracket gives
        // "u_lights", the name used for the location and for the uniform table.
        if (auto br = name.find('['); br != std::string::npos) name.resize(br);
        const GLint loc = glGetUniformLocation(id, name.c_str());
        if (loc < 0) continue;  // a member of a block, not set from here
        bool predefined = false;
        for (int k = 0; k < Predefined::Count; ++k) {
            if (name == predefined_names[k]) {
                p.predefined[std::size_t(k)] = loc;
                // For the Model uniform the array size is kept as the number of model matrices the
                // program takes.
                if (k == Predefined::Model) p.model_count = size;
                predefined = true;
            }
        }
        if (predefined) continue;
        if (type != GL_FLOAT_VEC4 && type != GL_FLOAT_MAT4 && type != GL_FLOAT_MAT3 && !is_sampler(type)) {
            trace("uniform \"%s\" has a type this layer does not set (use vec4, mat3, mat4 or a sampler)\n",
                  name.c_str());
            continue;
        }
        // The shader declares the uniform; a later create_uniform by that name gets this handle.
        const std::uint16_t u = find_or_declare_uniform(name, uniform_type_of(type), std::uint16_t(size));
        // A shader may widen a uniform only while no create_uniform holds it: an unreferenced
        // 1-element uniform seen here with size 4 grows to 4 elements and 64 floats, while a
        // referenced one keeps its creator's count.
        if (u != INVALID_HANDLE && s->uniforms[u].num < size && s->uniforms[u].refs == 0) {
            s->uniforms[u].num = std::uint16_t(size);
            s->uniforms[u].value.resize(std::size_t(size) * 16, 0.0f);
        }
        // The slot's uniform index may be INVALID_HANDLE when the table is full.
        p.uniforms.push_back({loc, type, size, u});
    }
    h.idx = s->programs.add(std::move(p));
    // The shader reference counts rise only once the program is stored, so a failed add leaves
    // them untouched.
    if (!is_valid(h)) {
        glDeleteProgram(id);
        return h;
    }
    ++v->refs;
    ++f->refs;
    return h;
}

std::vector<std::string> get_program_uniforms(ProgramHandle handle) {
    std::vector<std::string> names;
    const ProgramRec* p = s ? s->programs.get(handle.idx) : nullptr;
    if (!p) return names;
    for (const UniformSlot& slot : p->uniforms) {
        // The bounds check skips slots whose uniform could not be declared; names follow GL's
        // order of active uniforms, predefined and unsupported ones excluded.
        if (slot.uniform < s->uniforms.size()) names.push_back(s->uniforms[slot.uniform].name);
    }
    return names;
}

UniformHandle create_uniform(const char* name, UniformType::Enum type, std::uint16_t num) {
    UniformHandle h;
    if (!ready("create_uniform") || !name) return h;
    // A count of 0 is raised to 1.
    num = std::max<std::uint16_t>(1, num);
    h.idx = find_or_declare_uniform(name, type, num);
    if (!is_valid(h)) return h;
    UniformRec& u = s->uniforms[h.idx];
    if (u.refs > 0 && u.type != type)
        trace("uniform \"%s\" created again with another type; the first type stays\n", name);
    // Only the first creator sets the type, so a uniform declared by a shader but not yet created
    // takes the caller's type, replacing the one derived from GL.
    if (u.refs == 0) u.type = type;
    // The count only grows; a smaller num than an earlier one keeps the larger storage.
    if (u.num < num) {
        u.num = num;
        u.value.resize(std::size_t(num) * 16, 0.0f);
    }
    ++u.refs;
    return h;
}

void set_name(ShaderHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (ShaderRec* sh = s->shaders.get(handle.idx))
        sh->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

void set_name(TextureHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (TextureRec* t = s->textures.get(handle.idx))
        t->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

void set_name(FrameBufferHandle handle, const char* name, std::int32_t len) {
    if (!s || !name) return;
    if (FrameBufferRec* fb = s->frame_buffers.get(handle.idx))
        fb->name.assign(name, len == INT32_MAX ? std::strlen(name) : std::size_t(std::max(len, 0)));
}

}  // namespace qar::gfx
