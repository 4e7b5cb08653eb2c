// Linked programs kept from one run to the next as the driver's own
// binaries, so that a second start compiles no shader it compiled before.
//
// The cache lives outside the program and may hold anything: a truncated
// write, another driver's binary, plain junk. An entry therefore names what
// it was made from (both shaders' hashes and the driver), and the driver
// itself has the last word: a binary it refuses leaves the program unlinked,
// and the caller compiles and stores a fresh entry in its place.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/device.hpp"

namespace qar::gfx {

namespace {

constexpr char entry_magic[4] = {'Q', 'P', 'R', 'G'};
constexpr std::uint32_t entry_version = 1;
// No linked program comes near this; a larger size is damage.
constexpr std::uint32_t max_entry_size = 64u << 20;

std::string driver_key() { return s->driver.renderer + '\n' + s->driver.version; }

void put(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Reads the entry's fields in order; any read past the end fails them all.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t number(int size) {
        std::uint64_t v = 0;
        if (!take(std::size_t(size))) return 0;
        for (int i = 0; i < size; ++i) v |= std::uint64_t(bytes_[at_ - std::size_t(size) + std::size_t(i)]) << (8 * i);
        return v;
    }
    const std::uint8_t* span(std::size_t size) { return take(size) ? bytes_.data() + at_ - size : nullptr; }
    bool whole() const { return ok_ && at_ == bytes_.size(); }

private:
    bool take(std::size_t size) {
        if (!ok_ || size > bytes_.size() - at_) return ok_ = false;
        at_ += size;
        return true;
    }
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The binary formats the driver hands out and takes back.
std::vector<GLint> program_binary_formats() {
    GLint count = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (count <= 0) return {};
    std::vector<GLint> formats(std::size_t(count), 0);
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    return formats;
}

bool format_offered(GLenum format) {
    for (const GLint f : program_binary_formats())
        if (GLenum(f) == format) return true;
    return false;
}

// A program made from a driver's binary, or 0 when the driver refuses it.
GLuint program_from_binary(GLenum format, const void* binary, std::size_t size) {
    const GLuint program = glCreateProgram();
    glProgramBinary(program, format, binary, GLsizei(size));
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    // A refused binary may leave an error behind; it is no fault of the frame to come.
    while (glGetError() != GL_NO_ERROR) {
    }
    glDeleteProgram(program);
    return 0;
}

}  // namespace

std::uint64_t hash_bytes(const void* data, std::size_t size, std::uint64_t seed) {
    // FNV-1a: the ids only tell entries apart, the entry's header checks the rest.
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t h = seed;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

bool driver_offers_program_binaries() { return !program_binary_formats().empty(); }

std::uint64_t program_cache_id(const ShaderRec& vs, const ShaderRec& fs) {
    const std::uint64_t hashes[2] = {vs.hash, fs.hash};
    const std::string driver = driver_key();
    return hash_bytes(driver.data(), driver.size(), hash_bytes(hashes, sizeof hashes));
}

GLuint load_cached_program(std::uint64_t id, const ShaderRec& vs, const ShaderRec& fs) {
    const std::uint32_t size = s->callback->cache_read_size(id);
    if (size == 0 || size > max_entry_size) return 0;
    std::vector<std::uint8_t> bytes(size);
    if (!s->callback->cache_read(id, bytes.data(), size)) return 0;

    Reader r(bytes);
    const std::uint8_t* magic = r.span(sizeof entry_magic);
    const bool ours = magic && std::memcmp(magic, entry_magic, sizeof entry_magic) == 0 &&
                      r.number(4) == entry_version && r.number(8) == vs.hash && r.number(8) == fs.hash;
    const std::string driver = driver_key();
    const auto driver_size = std::size_t(r.number(4));
    const std::uint8_t* driver_bytes = ours ? r.span(driver_size) : nullptr;
    const auto format = GLenum(r.number(4));
    const auto binary_size = std::size_t(r.number(4));
    const std::uint8_t* binary = r.span(binary_size);
    const bool usable = ours && driver_bytes && driver_size == driver.size() &&
                        std::memcmp(driver_bytes, driver.data(), driver_size) == 0 && binary && r.whole() &&
                        format_offered(format);
    if (!usable) {
        ++s->program_counts.cache_refused;
        trace("cached program %016llx is not for these shaders on this driver; compiling\n",
              static_cast<unsigned long long>(id));
        return 0;
    }

    const GLuint program = program_from_binary(format, binary, binary_size);
    if (!program) {
        ++s->program_counts.cache_refused;
        trace("the driver refused cached program %016llx; compiling\n", static_cast<unsigned long long>(id));
        return 0;
    }
    ++s->program_counts.programs_from_cache;
    return program;
}

GLuint store_program(std::uint64_t id, GLuint linked, const ShaderRec& vs, const ShaderRec& fs) {
    GLint length = 0;
    glGetProgramiv(linked, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return linked;
    std::vector<std::uint8_t> binary(static_cast<std::size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(linked, length, &written, &format, binary.data());
    if (written <= 0) return linked;

    const std::string driver = driver_key();
    std::string entry(entry_magic, sizeof entry_magic);
    put(entry, entry_version, 4);
    put(entry, vs.hash, 8);
    put(entry, fs.hash, 8);
    put(entry, driver.size(), 4);
    entry += driver;
    put(entry, format, 4);
    put(entry, std::uint64_t(written), 4);
    entry.append(reinterpret_cast<const char*>(binary.data()), std::size_t(written));
    if (entry.size() <= max_entry_size) s->callback->cache_write(id, entry.data(), std::uint32_t(entry.size()));

    // This run goes on with the program made from the binary, as every later
    // run will. A driver may derive more code from a program while drawing
    // (per blend mode, texture formats and so on) and keep it in its own
    // cache; Mesa does not find that code again for the same program made
    // from its binary. Drawing with the linked program would leave the next
    // start to derive it all again before its first frame.
    const GLuint remade = program_from_binary(format, binary.data(), std::size_t(written));
    if (!remade) return linked;
    glDeleteProgram(linked);
    ++s->program_counts.programs_remade;
    return remade;
}

}  // namespace qar::gfx
