#pragma once
// Publishing an update: the Ed25519 key pair that archives are signed with,
// and the feed line that names an archive with its size, digest and
// signature. The game only verifies (verify_archive); these are for the
// release tool.
#include <array>
#include <string>

namespace update_signing {

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;

void make_key_pair(PublicKey& public_key, SecretKey& secret_key);
// The public half of a secret key.
PublicKey public_half(const SecretKey& secret_key);

std::string to_hex(const unsigned char* bytes, std::size_t n);
// False unless the text is exactly 2 * n hex digits.
bool from_hex(const std::string& hex, unsigned char* out, std::size_t n);

// Lower-case hex SHA-256 digest of the bytes.
std::string sha256_hex(const std::string& bytes);
// Hex detached Ed25519 signature of the bytes.
std::string sign_hex(const std::string& bytes, const SecretKey& secret_key);

// "version VERSION linux SIZE URL SHA256 SIGNATURE": the line the feed
// lists for a full archive.
std::string feed_line(const std::string& version, const std::string& url, const std::string& archive,
                      const SecretKey& secret_key);

}  // namespace update_signing
