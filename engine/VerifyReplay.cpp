/*
 * Reads a replay file, checks its six-byte magic and its version byte, reads the key/value header,
 * and checks that the claimed outcome "OU" agrees with the last location "LL". It then plays the
 * records through the game's controller and compares the result it gets with that claim. Every
 * refusal is a Refused thrown inside VerifyReplay and caught at its end, so the verdict carries
 * the error text. UpdateProof changes only the header's "IN" value and copies the record bytes
 * after it unchanged. verify_files builds a game on a FileLevel, runs VerifyReplay and prints the
 * verdict.
 */
#include "engine/VerifyReplay.hpp"

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/SaveState.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

// Compared and written as exactly six bytes; the array's terminating zero is never stored.
constexpr char magic[] = "QARDQR";

std::string square_text(GridRef g) {
    std::ostringstream s;
    s << g;
    return s.str();
}

// Kept apart from std::exception so that the refusal text becomes the error exactly as written.
struct Refused {
    std::string error;
};

}  // namespace

ReplayVerdict VerifyReplay(Game& game, const std::filesystem::path& path) {
    ReplayVerdict v;
    try {
        const UserFile file = read_user_file(path);
        if (file.status != UserFile::Read) throw Refused{"Bad file"};
        std::istringstream in(file.bytes);
        char m[6];
        if (!in.read(m, 6) || std::string(m, 6) != magic) throw Refused{"Not a replay"};
        const int byte = in.get();
        if (byte == EOF) throw Refused{"Unknown replay version"};
        // Sign-extended, so a byte of 200 becomes -56 and fails the range check below; only bytes
        // 0 to 2 are accepted.
        v.file_version = static_cast<signed char>(byte);
        if (v.file_version < 0 || v.file_version > 2) throw Refused{"Unknown replay version"};
        // Set before the header is read, so it changes even when the replay is refused later.
        g_play_version = v.file_version;

        KeyVal header;
        // read_keyval does not check the stream, so a truncated header throws here instead;
        // exceptions are switched off again afterwards, so reading the records below raises no
        // stream failures.
        in.exceptions(std::ios::failbit | std::ios::badbit);
        try {
            header = read_keyval(in);
        } catch (const std::ios_base::failure&) {
            throw Refused{"Corrupt replay"};
        }
        in.exceptions(std::ios::goodbit);
        // A missing key gives an empty claim, which is then refused as a garbage outcome.
        v.claimed = header.count("OU") ? header["OU"] : "";
        const std::string claimed_ll = header.count("LL") ? header["LL"] : "";
        if (v.claimed != "W" && v.claimed != "L") throw Refused{"Garbage outcome"};
        // A loss must name a last location and a win must not: "L" with an empty LL, or "W" with
        // any LL, is refused.
        if ((v.claimed == "L") == claimed_ll.empty()) throw Refused{"Inconsistent"};

        Replay records;
        in >> records;
        // Checked before the records reach the game, so an overlong replay costs no play.
        if (records.count_frames() > max_verified_ticks) throw Refused{"Replay too long"};

        game.replay = records;
        game.controller.play(&game.replay);
        // The count bounds the play: the controller finishes once the
        // records are used up.
        for (std::int64_t t = 0; !game.controller.is_finished() && t <= max_verified_ticks; ++t) game.process(0);
        // The loop above stops after at most max_verified_ticks + 1 ticks even if the controller
        // never finishes; one more tick runs before the result is read.
        game.process(0);

        // Won is tested first, so a result with both Won and Ended counts as a win.
        const std::uint16_t flags = game.result.flags;
        std::string outcome;
        if (flags & LevelResult::Won)
            outcome = "W";
        else if (flags & LevelResult::Ended)
            outcome = "L";
        else
            throw Refused{"Replay ends before win/loss with player at " + square_text(game.get_last_square())};

        std::cerr << "Outcome = " << outcome << "; pp = " << v.claimed << "\n";
        if (outcome != v.claimed) {
            std::cerr << "Replay claims outcome " << v.claimed << " but gives " << outcome << ".\n";
            std::cerr << "Last location is " << square_text(game.get_last_square()) << ".\n";
            throw Refused{"Outcome mismatch"};
        }
        if (outcome == "L") {
            const GridRef last = game.get_last_square();
            // Compared as text: a last square of (3, -2) gives "3/-2", and any other spelling such
            // as "03/-2" is refused.
            const std::string text = std::to_string(last.x) + "/" + std::to_string(last.y);
            if (text != claimed_ll) throw Refused{"Claimed LL (" + claimed_ll + ") is divergent from " + text};
            v.last = last;
            v.last_text = text;
        }
        v.ok = true;
        v.outcome = outcome[0];
        v.no_player = game.get_map()->player == nullptr;
        v.ticks = game.controller.get_tick() - 1;
    } catch (const Refused& r) {
        v.error = r.error;
    } catch (const std::exception& e) {
        // Any other failure, such as one while reading or playing the records, becomes a refusal
        // with the exception's text.
        v.error = e.what();
    }
    return v;
}

void UpdateProof(const std::filesystem::path& path, const char* instance) {
    // Every problem is only logged; a failure before the final write leaves the file as it was.
    auto report = [](const char* text) { log << text << "\n"; };
    UserFile file = read_user_file(path);
    if (file.status != UserFile::Read) return report("Bad file");
    const std::string bytes = std::move(file.bytes);
    std::istringstream in(bytes);
    char m[6];
    if (!in.read(m, 6) || std::string(m, 6) != magic) return report("Not a replay");
    const int version = in.get();
    // Read unsigned here, so versions 0 to 2 pass and bytes 3 to 255 are refused.
    if (version == EOF || version >= 3) return report("Unknown replay version");
    KeyVal header;
    in.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        header = read_keyval(in);
    } catch (const std::ios_base::failure&) {
        return report("Corrupt replay");
    }
    // Everything after the header is kept byte for byte, starting where the header read stopped.
    const std::string records = bytes.substr(static_cast<std::size_t>(in.tellg()));
    // Added or replaced; a header that already holds 255 pairs without "IN" grows to 256, and the
    // write below refuses it.
    header["IN"] = instance;

    std::ostringstream out;
    out.write(magic, 6);
    write_u8(out, static_cast<unsigned>(version));
    try {
        write(out, header);
    } catch (const std::length_error&) {
        return report("Bad file (writing)");
    }
    out << records;
    // Written whole: a failed write leaves the proof as it was.
    if (!write_file_whole(path, out.str())) return report("Bad file (writing)");
    log << "Updated proof " << path << "\n";
}

namespace {

// The map file given on the command line, as a level of its own. Its save
// point has no file: a won verification has nothing to delete.
class FileLevel : public Level::LevelObject {
public:
    explicit FileLevel(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path get_path() const override { return path_; }
    std::unique_ptr<Map> load() const override {
        std::ifstream in(path_, std::ios::binary);
        // A map path that cannot be opened is reported as a CorruptFile.
        if (!in) throw CorruptFile();
        return load_map(in);
    }
    SaveState get_save_state() const override { return SaveState(std::filesystem::path()); }

private:
    std::filesystem::path path_;
};

// These are the refusals given before or while reading the header, meaning that the replay could
// not be read; they must match those texts exactly.
bool unreadable(const std::string& error) {
    return error == "Bad file" || error == "Not a replay" || error == "Unknown replay version" ||
           error == "Corrupt replay";
}

}  // namespace

int verify_files(const std::filesystem::path& map, const std::filesystem::path& replay, std::ostream& out) {
    FileLevel level(map);
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>();
        // A failure while building the game or setting its level is reported against the map path
        // with exit code 2.
        game->set_level(Level::object(&level), false);
    } catch (const std::exception& e) {
        out << "error: " << map.string() << ": " << e.what() << "\n";
        return 2;
    }
    const ReplayVerdict v = VerifyReplay(*game, replay);
    out << "verdict: " << (v.ok ? "proved" : "refused") << "\n";
    out << "version: " << v.file_version << "\n";
    out << "claimed: " << v.claimed << "\n";
    if (v.ok) {
        out << "outcome: " << v.outcome << "\n";
        // The last location is printed only for a loss, the only case in which VerifyReplay sets
        // it.
        if (v.outcome == 'L') out << "last: " << v.last_text << "\n";
        out << "ticks: " << v.ticks << "\n";
        out << "player: " << (v.no_player ? "none" : "present") << "\n";
        return 0;
    }
    out << "error: " << v.error << "\n";
    return unreadable(v.error) ? 2 : 1;
}

}  // namespace qar
