/*
 * Encodes replay records as bytes and decodes them again. It also frames the byte stream as a
 * file: a six-byte magic, a signed version byte, a key/value header, then the records. append
 * writes each record as a tick count and an action byte, and read decodes one record at pos_,
 * which operator= and count_frames set back to the start. The file functions use the stream
 * operators, which write the whole byte string or take the rest of the stream as records.
 */
#include "engine/Replay.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/files.hpp"

namespace qar {

namespace {
// The array ends in a null, but only its first 6 bytes are written and compared.
constexpr char magic[] = "QARDQR";
}

Replay& Replay::operator=(const Replay& o) {
    bytes_ = o.bytes_;
    pos_ = 0;
    return *this;
}

void Replay::append(int ticks, int action) {
    if (ticks < 0 || action < 0 || action > 255) throw std::invalid_argument("Bad replay record");
    // Counts 0 to 254 take one byte; 255 marks a two-byte little-endian count, so 300 becomes FF
    // 2C 01 followed by the action byte.
    if (ticks < 255) {
        bytes_ += static_cast<char>(ticks);
    } else {
        // Each filler is a record of 65535 ticks with action 0. For 70000, one filler is written,
        // then 4465 as FF 71 11.
        while (ticks > 65535) {
            bytes_ += std::string("\xFF\xFF\xFF\x00", 4);
            ticks -= 65535;
        }
        bytes_ += '\xFF';
        bytes_ += static_cast<char>(ticks & 0xff);
        bytes_ += static_cast<char>(ticks >> 8);
    }
    bytes_ += static_cast<char>(action);
}

void Replay::append(const Replay& other) { bytes_ += other.bytes_; }

void Replay::read(int& action, int& ticks, bool& end) {
    if (pos_ >= bytes_.size()) {
        end = true;
        return;
    }
    end = false;
    auto byte = [&]() -> unsigned {
        // A record cut short throws instead of reading past the end.
        if (pos_ >= bytes_.size()) throw ReplayError("Corrupt replay");
        return static_cast<unsigned char>(bytes_[pos_++]);
    };
    // The 255 escape mirrors append: the next two bytes are the low and then the high byte of the
    // count.
    unsigned count = byte();
    if (count == 255) {
        const unsigned lo = byte();
        count = lo | (byte() << 8);
    }
    const int code = static_cast<int>(byte());
    ticks = static_cast<int>(count);
    action = code;
}

std::int64_t Replay::count_frames() {
    std::int64_t total = 0;
    int action = 0, ticks = 0;
    bool end = false;
    try {
        for (;;) {
            read(action, ticks, end);
            if (end) break;
            total += ticks;
        }
    } catch (...) {
        pos_ = 0;
        throw;
    }
    pos_ = 0;
    return total;
}

void Replay::reset() {
    bytes_.clear();
    pos_ = 0;
}

std::ostream& operator<<(std::ostream& os, const Replay& r) {
    return os.write(r.bytes_.data(), static_cast<std::streamsize>(r.bytes_.size()));
}

std::istream& operator>>(std::istream& is, Replay& r) {
    r.reset();
    // The records are everything left in the stream, up to its end.
    r.bytes_.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    return is;
}

ReplayFile read_replay_file(std::istream& is) {
    char m[6];
    // The six bytes read carry no terminator, so they are wrapped in a string of exactly six
    // before the comparison.
    if (!is.read(m, 6) || std::string(m, 6) != magic) throw ReplayError("Not a replay");
    ReplayFile f;
    // The cast to signed char makes bytes 128 to 255 negative, so they fail as unknown versions.
    const int version = static_cast<signed char>(is.get());
    if (!is || version < 0 || version > current_replay_version) throw ReplayError("Unknown replay version");
    f.version = version;
    f.header = read_keyval(is);
    if (!is) throw ReplayError("Corrupt replay");
    is >> f.records;
    return f;
}

ReplayFile read_replay_file(const std::filesystem::path& path) {
    // Read whole first: a folder or an unreadable file is a bad file, never
    // a stream error that nobody expects.
    const UserFile file = read_user_file(path);
    if (file.status != UserFile::Read) throw ReplayError("Bad file");
    std::istringstream in(file.bytes);
    return read_replay_file(in);
}

std::string replay_file_bytes(const ReplayFile& file) {
    std::ostringstream out;
    out.write(magic, 6);
    // The version is stored as a single byte, the one that reading checks.
    write_u8(out, static_cast<unsigned>(file.version) & 0xff);
    write(out, file.header);
    out << file.records;
    return out.str();
}

bool write_replay_file(const std::filesystem::path& path, const ReplayFile& file) {
    return write_file_whole(path, replay_file_bytes(file));
}

}  // namespace qar
