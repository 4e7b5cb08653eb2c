/*
 * Wraps libsodium for the release side: key pairs, hex conversion, SHA-256 digests and detached
 * Ed25519 signatures, which feed_line puts together into one feed entry. Each call that uses
 * libsodium first runs sodium_init through need_sodium, which throws if the library cannot start.
 */
#include "updater/Signing.hpp"

#include <sodium.h>

#include <stdexcept>

#include "updater/Appcast.hpp"

namespace update_signing {

namespace {

void need_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

void make_key_pair(PublicKey& public_key, SecretKey& secret_key) {
    need_sodium();
    crypto_sign_keypair(public_key.data(), secret_key.data());
}

PublicKey public_half(const SecretKey& secret_key) {
    need_sodium();
    PublicKey key{};
    // The 64-byte libsodium secret key holds the public key in its second half, so this derives
    // nothing new.
    crypto_sign_ed25519_sk_to_pk(key.data(), secret_key.data());
    return key;
}

std::string to_hex(const unsigned char* bytes, std::size_t n) {
    // sodium_bin2hex writes a terminating NUL, so the buffer gets one extra byte that pop_back
    // removes. For 32 bytes, that is 65 characters down to 64.
    std::string hex(2 * n + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, n);
    hex.pop_back();
    return hex;
}

bool from_hex(const std::string& hex, unsigned char* out, std::size_t n) {
    // Checking the length first and then requiring written == n means a non-hex character rejects
    // the text instead of yielding a short decode.
    if (hex.size() != 2 * n) return false;
    std::size_t written = 0;
    return sodium_hex2bin(out, n, hex.c_str(), hex.size(), nullptr, &written, nullptr) == 0 && written == n;
}

std::string sha256_hex(const std::string& bytes) {
    need_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes_of(bytes), bytes.size());
    return to_hex(digest, sizeof digest);
}

std::string sign_hex(const std::string& bytes, const SecretKey& secret_key) {
    need_sodium();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, bytes_of(bytes), bytes.size(), secret_key.data());
    return to_hex(signature, sizeof signature);
}

std::string feed_line(const std::string& version, const std::string& url, const std::string& archive,
                      const SecretKey& secret_key) {
    // SIZE is the archive's byte count. The digest and the signature both cover the whole archive,
    // and the fields follow the order given in the header.
    return std::string("version ") + version + " " + g_appcast_platform + " " + std::to_string(archive.size()) + " " +
           url + " " + sha256_hex(archive) + " " + sign_hex(archive, secret_key);
}

}  // namespace update_signing
