// Publishing an update: a key pair, a signed feed line, and the updater's
// own checks accepting exactly that archive; the release tool end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "updater/Appcast.hpp"
#include "updater/Signing.hpp"
#include "updater/Updater.hpp"

namespace fs = std::filesystem;

namespace {

using namespace update_signing;

// Reads a feed line back the way the updater does.
Appcast::Fullzip parse_line(const std::string& line) {
    Appcast feed;
    ::testing::internal::CaptureStdout();
    // Whatever the parser prints to stdout while reading the line is captured by the surrounding
    // calls and thrown away, so it stays out of the test log.
    feed.parse(line.data(), line.size());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(feed.fullzips.size(), 1u);
    // When the line yields no entry, a default Fullzip is returned, so the caller's field checks
    // fail instead of reading an empty vector.
    return feed.fullzips.empty() ? Appcast::Fullzip{} : feed.fullzips.front();
}

TEST(Signing, AFeedLineIsAcceptedForItsArchiveAndRefusedForAnyOther) {
    PublicKey pk{};
    SecretKey sk{};
    make_key_pair(pk, sk);
    // The public half derived from the secret key must match the one made with it.
    EXPECT_EQ(public_half(sk), pk);
    const std::string archive = "PK an archive's bytes";
    const Appcast::Fullzip z = parse_line(feed_line("2.3.0", "https://u/2.3.0.zip", archive, sk));
    EXPECT_EQ(z.version, "2.3.0");
    EXPECT_EQ(z.url, "https://u/2.3.0.zip");
    EXPECT_EQ(z.size, archive.size());
    EXPECT_TRUE(verify_archive(archive, z.sha256, z.signature, pk));

    std::string changed = archive;
    // Flipping the low bit of one byte changes the archive by a single bit, which must be enough
    // for verification to refuse it.
    changed[3] ^= 1;
    EXPECT_FALSE(verify_archive(changed, z.sha256, z.signature, pk));
    PublicKey other_pk{};
    SecretKey other_sk{};
    make_key_pair(other_pk, other_sk);
    // A second, unrelated key pair: the signature made with sk must not verify under its public
    // key.
    EXPECT_FALSE(verify_archive(archive, z.sha256, z.signature, other_pk));
}

#ifdef QARTOOL_PATH
// Collects the command's stdout line by line; status gets pclose's wait status, which is 0 only
// for a clean exit, or -1 when popen fails.
std::string run(const std::string& command, int& status) {
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (p && std::fgets(buffer, sizeof buffer, p)) out += buffer;
    status = p ? ::pclose(p) : -1;
    return out;
}

TEST(Signing, TheReleaseToolMakesAKeySignsAndWritesTheFeedLine) {
    const fs::path dir = fs::path(std::getenv("HOME")) / "release";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string tool = QARTOOL_PATH, key = (dir / "update.key").string(), zip = (dir / "u.zip").string();
    std::ofstream(zip, std::ios::binary) << "PK the release archive";

    int status = 0;
    std::string public_hex = run(tool + " update keygen " + key, status);
    ASSERT_EQ(status, 0);
    // keygen prints the public key as 64 hex characters and a newline; the newline is dropped so
    // from_hex can read the rest.
    ASSERT_EQ(public_hex.size(), 65u);
    public_hex.pop_back();
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, without the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the secret key is its owner's only";
    run(tool + " update keygen " + key + " 2>/dev/null", status);
    EXPECT_NE(status, 0) << "an existing key is never replaced";

    const std::string line = run(tool + " update feed 2.3.0 https://u/u.zip " + zip + " --key " + key, status);
    ASSERT_EQ(status, 0);
    const Appcast::Fullzip z = parse_line(line);
    PublicKey pk{};
    ASSERT_TRUE(from_hex(public_hex, pk.data(), pk.size()));
    std::ifstream in(zip, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(verify_archive(bytes.str(), z.sha256, z.signature, pk));
    std::string changed = bytes.str();
    changed.back() ^= 1;
    EXPECT_FALSE(verify_archive(changed, z.sha256, z.signature, pk));
    // The sign command must print exactly the signature carried in the feed line for the same
    // archive and key.
    EXPECT_EQ(run(tool + " update sign " + zip + " --key " + key, status), z.signature + "\n");
    EXPECT_EQ(status, 0);
    // "../x" is refused as a version, so the tool must exit with an error.
    run(tool + " update feed ../x https://u/u.zip " + zip + " --key " + key + " 2>/dev/null", status);
    EXPECT_NE(status, 0) << "a version that is not plain";
}
#endif

}  // namespace
