/*
 * Keeps two string-keyed stores in files between runs. Storage writes each entry as a text line
 * "key value" and reads lines back through read_user_text, which sets damaged files aside.
 * SecretStorage writes a magic, a version byte, a two-byte entry count and then each key and value
 * as a length-prefixed string with XOR-masked bytes, and load takes whatever whole records it
 * finds. Both loads merge into the map already held, so earlier entries stay unless the file names
 * the same key. Both saves rewrite the whole file from the map through write_players_file.
 */
#include "shell/Storage.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "shell/files.hpp"
#include "shell/log.hpp"

namespace qar {

namespace {

// Compared with a file's first six bytes; the version follows at byte 6, the entry count low byte
// first at bytes 7 and 8, and entries from byte 9.
constexpr char kfile_magic[] = {'Q', 'A', 'R', 'D', 'Q', 'K'};
constexpr unsigned char kfile_version = 1;
// Scrambles the text bytes of the secret store; files are read by builds
// that share it.
constexpr unsigned char kfile_mask = 0x5A;
// The largest value the two-byte length and count fields can hold.
constexpr std::size_t short_string_max = 0xFFFF;

// Refuses every blank that operator>> in load would split on, so each key reads back as one word.
bool valid_key(const std::string& key) {
    if (key.empty()) return false;
    for (unsigned char c : key)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
    return true;
}

// Lengths below 255 take one byte; longer ones take a 255 marker and two bytes, low first, so 300
// is written 255, 0x2C, 0x01. The same XOR in get_short_string undoes the mask.
void put_short_string(std::string& out, const std::string& s) {
    if (s.size() < 255) {
        out.push_back(char(s.size()));
    } else {
        out.push_back(char(255));
        out.push_back(char(s.size() & 0xFF));
        out.push_back(char((s.size() >> 8) & 0xFF));
    }
    for (char c : s) out.push_back(char(static_cast<unsigned char>(c) ^ kfile_mask));
}

// Reads one short string at `pos`; false when the data ends inside it.
bool get_short_string(const std::string& in, std::size_t& pos, std::string& s) {
    if (pos >= in.size()) return false;
    std::size_t len = static_cast<unsigned char>(in[pos++]);
    if (len == 255) {
        // pos was below size before its increment, so this subtraction cannot wrap.
        if (in.size() - pos < 2) return false;
        len = std::size_t(static_cast<unsigned char>(in[pos])) |
              std::size_t(static_cast<unsigned char>(in[pos + 1])) << 8;
        pos += 2;
    }
    if (in.size() - pos < len) return false;
    s.assign(in, pos, len);
    for (char& c : s) c = char(static_cast<unsigned char>(c) ^ kfile_mask);
    pos += len;
    return true;
}

}  // namespace

bool Storage::set(const std::string& key, const std::string& value) {
    if (!valid_key(key) || value.find('\n') != std::string::npos) {
        log << "[ERROR] Refused store entry with a blank or line end: " << path_ << "\n";
        return false;
    }
    values_[key] = value;
    return true;
}

std::string Storage::get_string(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void Storage::load() {
    std::istringstream in(read_user_text(path_));
    std::string key;
    // operator>> skips blank lines and leading blanks, then takes the key up to the first blank;
    // getline takes the rest of the line as the value.
    while (in >> key) {
        while (in.peek() == ' ' || in.peek() == '\t') in.get();
        std::string value;
        std::getline(in, value);
        values_[key] = value;
    }
}

void Storage::save() const {
    std::string text;
    // std::map iterates in key order, so the lines come out sorted by key.
    for (const auto& [key, value] : values_) text += key + " " + value + "\n";
    write_players_file(path_, text, settings_lost);
}

bool SecretStorage::set(const std::string& key, const std::string& text) {
    if (key.size() > short_string_max || text.size() > short_string_max) {
        log << "[ERROR] Refused store entry longer than 65535 bytes: " << path_() << "\n";
        return false;
    }
    values_[key] = text;
    return true;
}

// Stored as decimal text, so get_int and get_string read the same entry.
bool SecretStorage::set(const std::string& key, int n) { return set(key, std::to_string(n)); }

std::string SecretStorage::get_string(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int SecretStorage::get_int(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    std::istringstream in(it->second);
    long long n = 0;
    in >> n;  // skips leading white space; stops at the first character that cannot continue
    // Text with no leading number, such as "abc", gives 0; "12abc" gives 12.
    if (in.fail()) return 0;
    return int(n);
}

void SecretStorage::load() {
    log << "Load S\n";
    const std::string path = path_();
    UserFile file = read_user_file(path);
    if (file.status == UserFile::Missing) return;
    if (file.status == UserFile::Damaged) {
        set_aside(path, file.problem);
        return;
    }
    const std::string& data = file.bytes;
    // A file shorter than six bytes or with another magic is set aside whole, and nothing from it
    // is taken.
    if (data.size() < 6 || data.compare(0, 6, kfile_magic, 6) != 0) {
        log << "Corrupt kfile: " << path << "\n";
        set_aside(path, "not a store");
        return;
    }
    // A file of exactly six matching bytes has no version byte and is logged as version 0.
    if (data.size() < 7 || static_cast<unsigned char>(data[6]) != kfile_version) {
        log << "Unknown kfile version '" << (data.size() < 7 ? 0 : int(static_cast<unsigned char>(data[6])))
            << "': " << path << "\n";
        // Perhaps a newer build's: kept for it rather than written over.
        set_aside(path, "unknown version");
        return;
    }
    std::size_t pos = 9;
    // A 7- or 8-byte file has no room for the count: count stays 0 and whole false, so it reaches
    // the damage path as cut short.
    const unsigned count = data.size() >= 9 ? unsigned(static_cast<unsigned char>(data[7])) |
                                                  unsigned(static_cast<unsigned char>(data[8])) << 8
                                            : 0;
    unsigned kept = 0;
    bool whole = data.size() >= 9;
    for (; whole && kept < count; ++kept) {
        std::string key, value;
        whole = get_short_string(data, pos, key) && get_short_string(data, pos, value);
        if (!whole) break;
        values_[key] = std::move(value);
    }
    // Success needs every counted record and no byte left over. For example, 2 counted entries
    // followed by 3 spare bytes are kept, but the file is set aside for the bytes after them.
    if (whole && pos == data.size()) return;
    // The entries before the damage are whole records and are taken; the
    // file is kept aside before the next save writes over it.
    log << "Corrupt kfile: " << path << "\n";
    log << "Kept " << kept << " of " << count << " entries of " << path << "; lost "
        << (whole ? "nothing but " + std::to_string(data.size() - pos) + " bytes after them"
                  : std::to_string(count - kept) + " entries")
        << "\n";
    set_aside(path, whole ? "bytes after the last entry" : "cut short");
}

void SecretStorage::save() const {
    if (in_memory_) return;
    // Only the count needs this check: set refuses longer strings, and load cannot decode one past
    // 65535.
    if (values_.size() > short_string_max) {
        log << "[ERROR] Could not write " << path_() << ": more than 65535 entries\n";
        return;
    }
    std::string out(kfile_magic, 6);
    out.push_back(char(kfile_version));
    out.push_back(char(values_.size() & 0xFF));
    out.push_back(char((values_.size() >> 8) & 0xFF));
    for (const auto& [key, value] : values_) {
        put_short_string(out, key);
        put_short_string(out, value);
    }
    // The campaign's progress: a win that cannot be kept is told at that
    // win, not only logged, though the same loss was told before.
    write_players_file(path_(), out, "Your progress is not saved.", Telling::OncePerOccasion);
}

std::string generate_random_name(int n) {
    static const char chars[] = "0123456789DROMQUILEX";
    std::string name;
    // rand() % 20 picks one of the twenty characters, never the array's closing zero.
    for (int i = 0; i < n; ++i) name.push_back(chars[std::rand() % 20]);
    return name;
}

void seed_random_names() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds, nanoseconds and the process id are each scaled or shifted apart and then XORed, so
    // a change in any of them changes the mix.
    const unsigned long long mix = (unsigned long long)now.tv_sec * 1000003ULL ^
                                   (unsigned long long)now.tv_nsec * 2654435761ULL ^
                                   (unsigned long long)::getpid() << 20;
    // Folds the high 32 bits into the low ones, since the cast keeps only the low bits.
    std::srand(unsigned(mix ^ (mix >> 32)));
}

}  // namespace qar
