/*
 * Loads a delta file into memory and applies its records to a folder in order. The constructor
 * keeps the whole file plus a trailing zero. apply_to checks the header, then walks the fixed-size
 * records, checking each path offset, path and data range against the file before calling
 * check_crc, delete_, store or diff on the target.
 */
#include "updater/DeltaFile.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Values of a record's first byte; any other value stops apply_to with "Bad delta (op)".
enum Operation { Keep = 1, Delete = 2, Store = 3, Diff = 4 };

// Six magic bytes, the version byte and the u32 record count: 6 + 1 + 4 = 11.
constexpr std::size_t kHeaderSize = 11;
// One operation byte, a u32 path offset and a u32 checksum: 1 + 4 + 4 = 9; Store and Diff add a
// u32 start and end, so 9 + 8 = 17.
constexpr std::size_t kShortRecord = 9;
constexpr std::size_t kLongRecord = 17;

// A path inside the folder: relative, and never climbing out of it.
bool is_inside(const std::string& p) {
    // Rejects any absolute path and any path holding "..", even inside a name such as "a..b".
    return !p.empty() && p.front() != '/' && p.find("..") == std::string::npos;
}

}  // namespace

DeltaFile::DeltaFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("Cannot read delta " + path.string());
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw Failure("Cannot read delta " + path.string());
    size_ = data_.size();
    // The extra zero lets a path that runs to the very end of the file be read as a C string
    // without leaving the buffer; size_ does not count it.
    data_.push_back('\0');
}

void DeltaFile::apply_to(const fs::path& folder) {
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Little-endian: bytes 01 02 00 00 give 0x0201 = 513; each caller has checked that at + 4
        // <= size_.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data_[at + i]);
        return v;
    };
    if (size_ < 7 || std::memcmp(data_.data(), "QARDQD", 6) != 0) throw Failure("Corrupt delta (magic)");
    if (data_[6] != 0) throw Failure("Unreadable delta (too new)");
    if (size_ < kHeaderSize) throw Failure("Bad delta (r)");
    const std::uint32_t count = u32(7);
    std::printf("Delta: Applying %i records\n", static_cast<int>(count));

    std::size_t at = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // at never exceeds size_: it starts at 11 after the header check and only moves past
        // ranges already checked, so this subtraction cannot wrap.
        if (size_ - at < kShortRecord) throw Failure("Bad delta (r)");
        const int op = static_cast<unsigned char>(data_[at]);
        const std::uint32_t path_at = u32(at + 1);
        if (path_at >= size_) throw Failure("Bad delta (p)");
        const std::string rel(data_.c_str() + path_at);  // ends at the latest at the added zero
        if (!is_inside(rel)) throw Failure("Bad delta (p)");
        const fs::path target = folder / rel;

        const char* bytes = nullptr;
        std::size_t length = 0;
        if (op == Store || op == Diff) {
            if (size_ - at < kLongRecord) throw Failure("Bad delta (r)");
            const std::uint32_t start = u32(at + 9);
            const std::uint32_t end = u32(at + 13);
            if (start > end || end > size_) throw Failure("Bad delta (r)");
            bytes = data_.data() + start;
            length = end - start;
            at += kLongRecord;
        } else {
            at += kShortRecord;
        }

        switch (op) {
        case Keep:
            std::printf("Keep %s\n", rel.c_str());
            check_crc(target, 0);
            break;
        case Delete:
            std::printf("Delete %s\n", rel.c_str());
            // Existence is checked before removal, so deleting a file that is already gone stops
            // the whole apply.
            check_crc(target, 0);
            delete_(target);
            break;
        case Store:
            std::printf("Store %s\n", rel.c_str());
            store(target, bytes, length);
            check_crc(target, 0);
            break;
        case Diff:
            std::printf("Diff %s\n", rel.c_str());
            diff(target, bytes, length);
            check_crc(target, 0);
            break;
        default: throw Failure("Bad delta (op)");
        }
    }
}

void DeltaFile::check_crc(const fs::path& path, unsigned) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw Failure("File missing: " + path.string() + "\n");
}

void DeltaFile::delete_(const fs::path& path) { fs::remove(path); }

void DeltaFile::store(const fs::path& path, const char* bytes, std::size_t length) {
    fs::path temp = path;
    temp += ".part";
    {
        // The bytes go to "<path>.part" and are renamed over the target only after the close
        // succeeded, so a failed write never leaves a half-written target.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(length));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw Failure("Cannot write " + path.string());
        }
    }
    fs::rename(temp, path);
}

void DeltaFile::diff(const fs::path&, const char*, std::size_t) {}
