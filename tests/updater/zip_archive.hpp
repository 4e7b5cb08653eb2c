/*
 * Builds test update archives entirely in memory and the signed feed line that announces one.
 * `zip` writes each `Entry` as a stored, uncompressed zip member, and `crc32` and `put` supply its
 * checksums and little-endian fields. It keeps the central directory in a second buffer and
 * appends it, followed by the end record, once every member is written. `feed_line` then takes the
 * finished archive bytes, hashes them with SHA-256 and signs them with libsodium. It emits both
 * results as hex through `hex`.
 */
#pragma once
// Update archives for tests: a stored (uncompressed) zip built in memory, and
// the feed line that offers one, signed with a test key.
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

namespace update_test {

struct Entry {
    std::string name;
    std::string data;
    unsigned mode = 0100644;  // 0120777 for a link, whose data is its target
};

// Reflected CRC-32 over the bytes with the usual 0xEDB88320 polynomial, computed bit by bit. `0u -
// (c & 1)` is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
// without a branch.
inline std::uint32_t crc32(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Appends the low `bytes` bytes of v, least significant first; put(s, 0x1234, 2) appends 0x34 then
// 0x12.
inline void put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string zip(const std::vector<Entry>& entries) {
    std::string out, dir;
    for (const Entry& e : entries) {
        // The local header's position, taken before it is written, so the central directory entry
        // can point back at it.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(e.data), size = static_cast<std::uint32_t>(e.data.size());
        put(out, 0x04034b50, 4);
        put(out, 10, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0x21, 2);
        // Compressed and uncompressed sizes are equal because the data is stored as is.
        put(out, crc, 4), put(out, size, 4), put(out, size, 4);
        put(out, static_cast<std::uint32_t>(e.name.size()), 2), put(out, 0, 2);
        out += e.name + e.data;
        put(dir, 0x02014b50, 4);
        // Central directory record for the same member, built alongside and appended only after
        // all the data.
        put(dir, 0x031e, 2), put(dir, 10, 2), put(dir, 0, 2), put(dir, 0, 2), put(dir, 0, 2), put(dir, 0x21, 2);
        put(dir, crc, 4), put(dir, size, 4), put(dir, size, 4);
        put(dir, static_cast<std::uint32_t>(e.name.size()), 2), put(dir, 0, 2), put(dir, 0, 2);
        // The Unix mode sits in the upper 16 bits of the external attributes, so a link keeps its
        // 0120777 type.
        put(dir, 0, 2), put(dir, 0, 2), put(dir, e.mode << 16, 4), put(dir, offset, 4);
        dir += e.name;
    }
    // Offset of the central directory, which the end record must give.
    const std::uint32_t at = static_cast<std::uint32_t>(out.size());
    out += dir;
    put(out, 0x06054b50, 4), put(out, 0, 2), put(out, 0, 2);
    put(out, static_cast<std::uint32_t>(entries.size()), 2), put(out, static_cast<std::uint32_t>(entries.size()), 2);
    put(out, static_cast<std::uint32_t>(dir.size()), 4), put(out, at, 4), put(out, 0, 2);
    return out;
}

inline std::string hex(const unsigned char* p, std::size_t n) {
    // One byte more than the hex digits, for the terminator sodium_bin2hex writes; pop_back
    // removes it.
    std::string s(2 * n + 1, '\0');
    sodium_bin2hex(s.data(), s.size(), p, n);
    s.pop_back();
    return s;
}

// "version VERSION linux SIZE URL SHA256 SIGNATURE\n" for the archive.
inline std::string feed_line(const std::string& version, const std::string& url, const std::string& archive,
                             const unsigned char* secret_key) {
    unsigned char digest[crypto_hash_sha256_BYTES], sig[crypto_sign_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(archive.data()), archive.size());
    // The detached signature covers the whole archive, not the digest, so a verifier needs the
    // full bytes.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(archive.data()), archive.size(),
                         secret_key);
    return "version " + version + " linux " + std::to_string(archive.size()) + " " + url + " " +
           hex(digest, sizeof digest) + " " + hex(sig, sizeof sig) + "\n";
}

}  // namespace update_test
