// Publishing: a level reaches the service only together with its proof, a
// replay in which the player won the level in its current version. The map
// file goes first; once the service has answered with the level's numbers,
// the proof follows, reduced to its body and its outcome.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/LocalLevel.hpp"
#include "engine/grid.hpp"
#include "service/Gorvale.hpp"
#include "service/JSON.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

void StripReplay(std::istream& in, std::ostream& out) {
    if (!in.good()) throw std::runtime_error("Bad file");
    char magic[6];
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, "QARDQR", sizeof magic) != 0)
        throw std::runtime_error("Not a replay");
    const int version = in.get();
    // Only the versions this program plays (0 to 2) are sent.
    if (version < 0 || version >= 3) throw std::runtime_error(version < 0 ? "Not a replay" : "Unknown replay version");
    KeyVal header;
    try {
        in.exceptions(std::ios::failbit | std::ios::badbit);
        header = read_keyval(in);
        in.exceptions(std::ios::goodbit);
    } catch (const std::exception&) {
        throw std::runtime_error("Corrupt replay");
    }
    // Only the claimed outcome and last location travel: the level's own
    // identity and instance names stay on this machine.
    KeyVal kept;
    for (const char* key : {"LL", "OU"})
        if (auto it = header.find(key); it != header.end()) kept.insert(*it);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.write("QARDQR", 6);
    out.put(char(version));
    write(out, kept);
    out.write(body.data(), std::streamsize(body.size()));
}

namespace Gorvale {

namespace {

std::string url256(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The proof reduced for sending, or nothing when it cannot be read; the
// reason goes to the log.
bool strip_proof(const std::filesystem::path& path, std::string& stripped) {
    try {
        const UserFile file = read_user_file(path);
        if (file.status == UserFile::Damaged) set_aside(path, file.problem);
        if (file.status != UserFile::Read) throw std::runtime_error("Bad file");
        std::istringstream in(file.bytes);
        std::ostringstream out;
        StripReplay(in, out);
        stripped = out.str();
        return true;
    } catch (const std::exception& e) {
        log << "Cannot publish without a proof: " << e.what() << "\n";
        return false;
    }
}

struct Messages {
    const char* level;  // "%i" of the map upload's status
    const char* proof;  // "%i" of the proof upload's status
};

void proof_reply(const HTTP::Request& r, const Messages& m, std::int32_t identity, std::int32_t instance,
                 const std::function<void(PublishResult)>& done) {
    std::printf(m.proof, r.status);
    PublishResult result{identity, instance, 0};
    JSONObjectDecoder decoder;
    decoder.declare_int("play_id", &result.play_id);
    // Ids name files and pages: only positive ones are taken.
    if (!decoder.parse(r.body.c_str()) || result.play_id <= 0) {
        std::printf("Parse fail: play");
        handle_failure(r);
        return;
    }
    done(result);
}

// The completion of the map upload: with the level's numbers decoded, the
// proof goes to the new instance.
HTTP::Callback level_reply(std::shared_ptr<const std::string> proof, Messages m,
                           std::function<void(PublishResult)> done) {
    return [proof, m, done](const HTTP::Request& r) {
        std::printf(m.level, r.status);
        std::int32_t identity = 0, instance = 0;
        JSONObjectDecoder decoder;
        decoder.declare_int("identity", &identity);
        decoder.declare_int("instance", &instance);
        if (!decoder.parse(r.body.c_str()) || identity <= 0 || instance <= 0) {
            std::printf("Parse fail: level");
            handle_failure(r);
            return;
        }
        HTTP::post(url256("%sinstances/%i/plays", get_base(), instance).c_str(),
                   "Content-Type: application/x-dq-replay", proof->data(), proof->size(),
                   [m, identity, instance, done](const HTTP::Request& reply) {
                       proof_reply(reply, m, identity, instance, done);
                   });
    };
}

}  // namespace

bool publish_level(LocalLevel& level, std::function<void(PublishResult)> done) {
    static std::vector<unsigned char> buffer;
    std::filesystem::path map_path, proof_path;
    try {
        map_path = level.get_path();
        proof_path = level.get_proof_path();
    } catch (const std::exception& e) {
        log << "Cannot publish: " << e.what() << "\n";
        return false;
    }
    if (!read_file(map_path, buffer)) return false;
    auto proof = std::make_shared<std::string>();
    if (!strip_proof(proof_path, *proof)) return false;

    char encoded[128];
    URLEncode(encoded, sizeof encoded, level.title.c_str());
    std::printf("Encoded title to %s\n", encoded);
    char header[256];
    std::snprintf(header, sizeof header, "X-DQ-Title-Encoded: %s", encoded);
    HTTP::post(url256("%slevels", get_base()).c_str(), header, buffer.data(), buffer.size(),
               level_reply(proof, {"Level submitted: HTTP %i\n", "Proof submitted: HTTP %i\n"}, std::move(done)));
    return true;
}

bool publish_changes(LocalEdit& edit, std::function<void(PublishResult)> done) {
    static std::vector<unsigned char> buffer;
    std::filesystem::path map_path, proof_path;
    try {
        map_path = edit.get_path();
        proof_path = edit.get_proof_path();
    } catch (const std::exception& e) {
        log << "Cannot publish: " << e.what() << "\n";
        return false;
    }
    if (!read_file(map_path, buffer)) {
        std::printf("Bad file\n");
        return false;
    }
    auto proof = std::make_shared<std::string>();
    if (!strip_proof(proof_path, *proof)) return false;
    HTTP::post(url256("%slevels/%i", get_base(), edit.gorvale_id).c_str(), "Content-Type: x-dq-map", buffer.data(),
               buffer.size(),
               level_reply(proof, {"Edit submitted: HTTP %i\n", "Proof (for edit) submitted: HTTP %i\n"},
                           std::move(done)));
    return true;
}

}  // namespace Gorvale
}  // namespace qar
