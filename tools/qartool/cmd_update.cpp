// qartool update keygen|sign|feed: publishing a signed update.
//   update keygen SECRET_KEY_FILE         makes a key pair; the secret half goes to a new file
//                                         readable by its owner only, the public half (the
//                                         build setting QAR_UPDATE_PUBLIC_KEY) is printed
//   update sign ARCHIVE --key FILE        prints the archive's signature
//   update feed VERSION URL ARCHIVE --key FILE
//                                         prints the feed line naming the archive
// Exit status 0 on success, 1 when a file cannot be read or written, 2 on bad arguments.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sodium.h>

#include "qartool.hpp"
#include "updater/Appcast.hpp"
#include "updater/Signing.hpp"

namespace {

using namespace update_signing;

bool read_all(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The key file holds the secret key as 128 hex digits and a line feed.
bool read_secret_key(const std::string& path, SecretKey& key) {
    std::string text;
    if (!read_all(path, text)) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool ok = from_hex(text, key.data(), key.size());
    sodium_memzero(text.data(), text.size());
    return ok;
}

// Reads "--key FILE" out of the arguments; false when it is missing or unreadable.
bool take_key(std::vector<std::string>& args, SecretKey& key) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--key") continue;
        const std::string path = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        if (read_secret_key(path, key)) return true;
        std::cerr << "qartool: cannot read a secret key from " << path << "\n";
        return false;
    }
    std::cerr << "qartool: --key FILE is needed\n";
    return false;
}

int keygen(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: qartool update keygen SECRET_KEY_FILE\n";
        return 2;
    }
    PublicKey public_key{};
    SecretKey secret_key{};
    make_key_pair(public_key, secret_key);
    // A new file only, and only its owner may read it: the secret is never
    // printed and never replaces another key.
    const int fd = ::open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "qartool: cannot create " << args[0] << " (it must not exist yet)\n";
        return 1;
    }
    std::string text = to_hex(secret_key.data(), secret_key.size()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    sodium_memzero(text.data(), text.size());
    sodium_memzero(secret_key.data(), secret_key.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(args[0].c_str());
        std::cerr << "qartool: cannot write " << args[0] << "\n";
        return 1;
    }
    std::cout << to_hex(public_key.data(), public_key.size()) << "\n";
    return 0;
}

int sign(std::vector<std::string> args) {
    SecretKey key{};
    if (!take_key(args, key)) return args.size() == 1 ? 1 : 2;
    if (args.size() != 1) {
        std::cerr << "usage: qartool update sign ARCHIVE --key FILE\n";
        return 2;
    }
    std::string archive;
    if (!read_all(args[0], archive)) {
        std::cerr << "qartool: cannot read " << args[0] << "\n";
        return 1;
    }
    std::cout << sign_hex(archive, key) << "\n";
    return 0;
}

int feed(std::vector<std::string> args) {
    SecretKey key{};
    if (!take_key(args, key)) return args.size() == 3 ? 1 : 2;
    if (args.size() != 3 || !is_plain_version(args[0])) {
        std::cerr << "usage: qartool update feed VERSION URL ARCHIVE --key FILE (VERSION as N.N.N)\n";
        return 2;
    }
    std::string archive;
    if (!read_all(args[2], archive)) {
        std::cerr << "qartool: cannot read " << args[2] << "\n";
        return 1;
    }
    std::cout << feed_line(args[0], args[1], archive, key) << "\n";
    return 0;
}

qartool::Registration reg_keygen{"update keygen", "update keygen SECRET_KEY_FILE", keygen};
qartool::Registration reg_sign{"update sign", "update sign ARCHIVE --key FILE", sign};
qartool::Registration reg_feed{"update feed", "update feed VERSION URL ARCHIVE --key FILE", feed};

}  // namespace
