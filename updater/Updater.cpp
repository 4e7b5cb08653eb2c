#include "updater/Updater.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "shell/files.hpp"
#include "updater/InstallRecord.hpp"
#include "updater/Signing.hpp"
#include "updater/Tool.hpp"

namespace fs = std::filesystem;

#ifndef QAR_UPDATE_PUBLIC_KEY
#define QAR_UPDATE_PUBLIC_KEY ""
#endif

namespace {

using update_signing::from_hex;

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

}  // namespace

UpdateSystem system_update_system() {
    UpdateSystem s;
    s.log = [](int priority, const std::string& line) {
        static const bool opened = (openlog("Dromquilex", LOG_PID, LOG_USER), true);
        (void)opened;
        syslog(priority, "%s", line.c_str());
    };
    s.exec = [](const char* path, char* const argv[]) { return execv(path, argv); };
    s.exit = [](int status) { std::exit(status); };
    return s;
}

std::array<unsigned char, 32> built_in_update_key() {
    std::array<unsigned char, 32> key{};
    if (!from_hex(QAR_UPDATE_PUBLIC_KEY, key.data(), key.size())) key.fill(0);
    return key;
}

bool is_safe_entry_name(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

namespace {

constexpr std::size_t zip_end_record = 22;
constexpr std::size_t zip_max_comment = 65535;

// Where the end record starts: at the end, after a comment of at most 65535
// bytes; npos when there is none.
std::size_t find_zip_end(const std::string& bytes) {
    if (bytes.size() < zip_end_record) return std::string::npos;
    const std::size_t lowest =
        bytes.size() >= zip_end_record + zip_max_comment ? bytes.size() - zip_end_record - zip_max_comment : 0;
    for (std::size_t at = bytes.size() - zip_end_record + 1; at-- > lowest;)
        if (le(bytes, at, 4) == 0x06054b50) return at;
    return std::string::npos;
}

}  // namespace

bool list_zip(const std::string& bytes, std::vector<ZipEntry>& entries) { return list_zip_tail(bytes, 0, entries); }

bool list_zip_tail(const std::string& bytes, std::uint64_t base, std::vector<ZipEntry>& entries) {
    entries.clear();
    constexpr std::size_t kHeader = 46;
    const std::size_t end = find_zip_end(bytes);
    if (end == std::string::npos) return false;
    const std::uint32_t count = le(bytes, end + 10, 2);
    const std::uint32_t size = le(bytes, end + 12, 4);
    const std::uint32_t offset = le(bytes, end + 16, 4);
    if (count == 0xFFFF || offset == 0xFFFFFFFF || offset < base) return false;
    const std::size_t start = std::size_t(offset - base);
    if (start + size > end) return false;
    std::size_t at = start;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kHeader > end || le(bytes, at, 4) != 0x02014b50) return false;
        const std::uint32_t made_by_host = le(bytes, at + 5, 1);
        const std::size_t name_length = le(bytes, at + 28, 2);
        const std::size_t extra_length = le(bytes, at + 30, 2);
        const std::size_t comment_length = le(bytes, at + 32, 2);
        const std::uint32_t attributes = le(bytes, at + 38, 4);
        if (at + kHeader + name_length > end) return false;
        ZipEntry e;
        e.name = bytes.substr(at + kHeader, name_length);
        e.link = made_by_host == 3 && ((attributes >> 16) & 0170000) == 0120000;
        entries.push_back(std::move(e));
        at += kHeader + name_length + extra_length + comment_length;
    }
    return true;
}

namespace {

// What the feed says an archive must be: its SHA-256 and its signature.
struct Expected {
    unsigned char sha256[crypto_hash_sha256_BYTES];
    unsigned char signature[crypto_sign_BYTES];
};

// False when libsodium cannot start or the feed's hex does not read.
bool read_expected(const std::string& sha256_hex, const std::string& signature_hex, Expected& e) {
    return sodium_init() >= 0 && from_hex(sha256_hex, e.sha256, sizeof e.sha256) &&
           from_hex(signature_hex, e.signature, sizeof e.signature);
}

}  // namespace

bool verify_archive(const std::string& bytes, const std::string& sha256_hex, const std::string& signature_hex,
                    const std::array<unsigned char, 32>& key) {
    Expected want;
    if (!read_expected(sha256_hex, signature_hex, want)) return false;
    unsigned char got[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(got, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (sodium_memcmp(want.sha256, got, sizeof got) != 0) return false;
    return crypto_sign_verify_detached(want.signature, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       key.data()) == 0;
}

namespace {

// Closes the descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_at(int fd, std::uint64_t at, std::size_t n, std::string& out) {
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out.data() + got, n - got, off_t(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += std::size_t(r);
    }
    return true;
}

// Far above the central directory of any install folder.
constexpr std::uint64_t max_zip_directory = 64u << 20;

// An update's signature is a plain Ed25519 signature of the whole archive
// (crypto_sign_detached, as the release tool makes it). Its check hashes the
// message inside libsodium with nothing to feed it piece by piece, and the
// pre-hashed variant (crypto_sign_ed25519ph) does not accept these
// signatures; so the check needs the archive as one block of memory. The
// file is mapped, not read: but every mapped page the check touches counts
// in the resident memory of the process that maps it until the system
// reclaims it. So a child process maps it, checks and exits: the program's
// own memory never holds the archive, whatever its size. The child calls
// only mmap and libsodium's check, which takes no lock and allocates
// nothing: safe after fork in a program with threads.
bool signature_matches(int fd, std::uint64_t size, const unsigned char* signature, const unsigned char* key) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const unsigned char* bytes = nullptr;
        if (size > 0) {
            void* mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped == MAP_FAILED) ::_exit(2);
            ::madvise(mapped, std::size_t(size), MADV_SEQUENTIAL);
            bytes = static_cast<const unsigned char*>(mapped);
        }
        ::_exit(crypto_sign_verify_detached(signature, bytes, size, key) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace {

// The SHA-256 of what the descriptor reads to its end, a chunk at a time.
bool hash_to_end(int fd, unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> chunk(64 << 10);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        crypto_hash_sha256_update(&state, chunk.data(), std::size_t(n));
    }
    crypto_hash_sha256_final(&state, digest);
    return true;
}

}  // namespace

bool verify_archive_file(const fs::path& archive, const std::string& sha256_hex, const std::string& signature_hex,
                         const std::array<unsigned char, 32>& key) {
    Expected want;
    if (!read_expected(sha256_hex, signature_hex, want)) return false;
    const Descriptor file{::open(archive.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    unsigned char got[crypto_hash_sha256_BYTES];
    if (!hash_to_end(file.fd, got) || sodium_memcmp(want.sha256, got, sizeof got) != 0) return false;
    return signature_matches(file.fd, std::uint64_t(st.st_size), want.signature, key.data());
}

std::string file_sha256(const fs::path& file) {
    // Never waits on a pipe put in the file's place.
    const Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || sodium_init() < 0 ||
        !hash_to_end(in.fd, digest))
        return {};
    return update_signing::to_hex(digest, sizeof digest);
}

bool list_zip_file(const fs::path& archive, std::vector<ZipEntry>& entries) {
    entries.clear();
    const Descriptor file{::open(archive.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return false;
    const std::uint64_t size = std::uint64_t(st.st_size);
    const std::uint64_t tail_size = std::min<std::uint64_t>(size, zip_end_record + zip_max_comment);
    std::string tail;
    if (!read_at(file.fd, size - tail_size, std::size_t(tail_size), tail)) return false;
    const std::size_t end = find_zip_end(tail);
    if (end == std::string::npos) return false;
    // From the central directory on: all that the listing reads.
    const std::uint64_t offset = le(tail, end + 16, 4);
    if (offset >= size || size - offset > max_zip_directory) return false;
    std::string rest;
    return read_at(file.fd, offset, std::size_t(size - offset), rest) && list_zip_tail(rest, offset, entries);
}

bool Unzip(const fs::path& archive, const fs::path& folder, ToolStop* stop) {
    return run_tool("/usr/bin/unzip", {"unzip", "-n", "-q", "-d", folder.string(), archive.string()}, "unzip",
                    "Unzip failed", stop);
}

// ---- the worker ---------------------------------------------------------------------

void Master::set_state(int s) {
    std::lock_guard<std::mutex> lock(mutex);
    state = s;
}

void Master::main() {
    pthread_setname_np(pthread_self(), "Updater");
    auto fail = [this](int code, std::string text) {
        std::lock_guard<std::mutex> lock(mutex);
        error_code = code;
        message = std::move(text);
        state = 6;
    };
    remove_leftovers();
    try {
        do_logic();
    } catch (const Error& e) {
        fail(e.code, e.message);
    } catch (int status) {
        char text[32];
        std::snprintf(text, sizeof text, "Download failed (%i)", status);
        fail(2, text);
    } catch (const std::exception& e) {
        fail(4, e.what());
    }
    // A failed update leaves nothing of itself.
    if (state == 6) remove_leftovers();
    done = true;
}

namespace {

// Removes `path` and all it holds, one entry at a time, until `stopping`:
// an unpacked update can hold tens of thousands of files, which take seconds.
void remove_tree(const fs::path& path, const std::atomic<bool>& stopping) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            if (stopping) return;
            remove_tree(it->path(), stopping);
        }
    }
    fs::remove(path, ec);
}

}  // namespace

void Master::remove_leftovers() const {
    std::error_code ec;
    for (fs::directory_iterator it(temp_dir, ec), end; !ec && it != end && !stopping; it.increment(ec))
        remove_tree(it->path(), stopping);
}

void Master::check_stop() const {
    if (stopping) throw Error{1, "Could not contact the server."};
}

void Master::do_logic() {
    download_and_parse_appcast();
    if (!*appcast.latest || !VersionIsHigher(appcast.latest, current_version.c_str())) {
        set_state(5);
        return;
    }
    refuse_installed_entry();
    check_stop();
    chain = DeltaChainFind(appcast.deltas, current_version, appcast.latest);
    check_stop();
    download_and_extract_fullzip();
    check_stop();
    prepare_to_install();
}

void Master::download_and_parse_appcast() {
    set_state(1);
    std::string body;
    try {
        body = download_bytes(appcast_url, max_feed_bytes);
    } catch (int status) {
        if (status == 404) return;  // no feed: nothing newer
        throw;
    }
    check_stop();
    appcast.parse(body.data(), body.size());
}

UpdateTransport::Progress Master::progress() {
    return [this](int received, int total) {
        std::lock_guard<std::mutex> lock(mutex);
        bytes_done = received;
        bytes_total = total;
    };
}

std::string Master::download_bytes(const std::string& url, std::uint64_t limit) {
    check_stop();
    UpdateTransport::Reply reply = transport.get(url, progress(), limit);
    if (reply.status == 0) throw Error{1, "Could not contact the server."};
    if (reply.status < 200 || reply.status > 299) throw reply.status;
    return std::move(reply.body);
}

void Master::download_to_file(const std::string& url, std::uint64_t size, const fs::path& file) {
    check_stop();
    if (!transport.download) throw Error{1, "Could not contact the server."};
    const Descriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0) throw Error{4, "Could not write " + file.string()};
    std::uint64_t written = 0;
    bool write_failed = false;
    // The transport's pump calls the sink while this thread waits for the reply.
    const UpdateTransport::Reply reply =
        transport.download(url, progress(), size, [&](const char* data, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(out.fd, data, n);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    write_failed = true;
                    return false;
                }
                data += w;
                n -= std::size_t(w);
                written += std::uint64_t(w);
            }
            return true;
        });
    if (write_failed) throw Error{4, "Could not write " + file.string()};
    if (reply.status == 0) throw Error{1, "Could not contact the server."};
    if (reply.status < 200 || reply.status > 299) throw reply.status;
    if (written != size) throw Error{2, "Download failed (size)"};
}

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::vector<std::string> Master::installed_archives() const {
    const InstallRecord record = read_install_record(app_dir / g_installed_update);
    // Only while the program is the one installed with them: one put back
    // by hand installed none of them.
    if (record.archives.empty() || record.program != file_sha256(program.empty() ? app_dir / g_update_program : program))
        return {};
    return record.archives;
}

void Master::refuse_installed_entry() const {
    const std::vector<std::string> installed = installed_archives();
    if (std::find(installed.begin(), installed.end(), lower(appcast.fullzips.front().sha256)) == installed.end()) return;
    throw Error{4, "Update " + std::string(appcast.latest) + " is installed but runs as " + current_version};
}

void Master::download_and_extract_fullzip() {
    std::printf("download_and_extract_fullzip\n");
    set_state(2);
    const Appcast::Fullzip& zip = appcast.fullzips.front();
    // The version names files and folders: only a plain one may.
    if (!is_plain_version(zip.version)) throw Error{4, "Bad version in the update feed"};
    const fs::path archive = temp_dir / (zip.version + ".zip");
    // The feed's size word bounds the download: a server cannot feed more.
    if (zip.size == 0 || zip.size > max_archive_bytes) throw Error{4, "Bad size in the update feed"};

    // Streamed to a file and checked there: the program never holds the
    // archive in memory. What fails from here is removed (main).
    fs::create_directories(temp_dir);
    download_to_file(zip.url, zip.size, archive);
    check_stop();
    if (!verify_archive_file(archive, zip.sha256, zip.signature, public_key))
        throw Error{4, "The update failed its signature check"};
    std::vector<ZipEntry> entries;
    if (!list_zip_file(archive, entries)) throw Error{3, "Unzip failed"};
    for (const ZipEntry& e : entries) {
        if (e.link || !is_safe_entry_name(e.name)) throw Error{3, "Unsafe entry in the update: " + e.name};
    }
    check_stop();

    set_state(3);
    extract_dir = temp_dir / archive.stem();
    std::printf("extract_dir is %s\n", extract_dir.c_str());
    fs::remove_all(extract_dir);
    fs::create_directories(extract_dir);
    // The tool refuses an archive without entries; there is nothing to unpack.
    // Leaving kills it: what it unpacked stays for the next start to remove.
    if (!entries.empty() && !Unzip(archive, extract_dir, &unzip_stop)) {
        check_stop();
        throw Error{3, "Unzip failed"};
    }
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(extract_dir)) {
        check_stop();
        if (e.is_symlink()) throw Error{3, "Unsafe entry in the update: " + e.path().filename().string()};
    }
    // Unpacked, the archive has served.
    fs::remove(archive);
}

void Master::prepare_to_install() {
    std::printf("prepare_to_install\n");
    for (const fs::directory_entry& e : fs::directory_iterator(extract_dir)) {
        if (!extracted_app_dir.empty()) throw Error{3, "Several files in extracted dir"};
        extracted_app_dir = e.path();
    }
    if (extracted_app_dir.empty()) throw Error{3, "No files were extracted!"};
    install_app_dir = app_dir.parent_path() / extracted_app_dir.filename();
    // Only the running install folder is ever replaced, and only by a copy
    // that holds the program to start afterwards.
    std::error_code ec;
    if (fs::weakly_canonical(install_app_dir, ec) != fs::weakly_canonical(app_dir, ec))
        throw Error{4, "The update does not match the install folder"};
    if (!fs::is_regular_file(extracted_app_dir / g_update_program, ec))
        throw Error{3, "No program in the update"};
    // Goes into place with the copy it describes: names the program that
    // copy holds, and this archive after those installed into the folder
    // before (as far as the record speaks for the program that runs).
    InstallRecord record;
    record.archives = installed_archives();
    add_installed_archive(record, lower(appcast.fullzips.front().sha256));
    record.program = file_sha256(extracted_app_dir / g_update_program);
    const fs::path file = extracted_app_dir / g_installed_update;
    if (record.program.empty() || !qar::write_file_whole(file, format_install_record(record)))
        throw Error{4, "Could not write " + file.string()};
    set_state(4);
}

// ---- the page's half ----------------------------------------------------------------

Updater::Updater() { public_key = built_in_update_key(); }

Updater::~Updater() {
    stopping = true;
    unzip_stop.request();
    if (!thread.joinable()) return;
    // A transfer the worker is blocked in completes with status 0 in the
    // next pump; one it queues after that is cancelled by a later one.
    while (!done) {
        if (transport.cancel_all) transport.cancel_all();
        if (transport.process) transport.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
}

void Updater::start() {
    state = 1;
    done = false;
    thread = std::thread([this] { main(); });
}

void Updater::install_and_restart_noreturn(const UpdateSystem& system) {
    if (thread.joinable()) thread.join();
    if (state != 4) {
        system.log(LOG_ERR, "Updater: Nothing ready to install");
        return;
    }
    std::printf("Installing\n");
    std::printf("  extracted_app_dir: %s\n", extracted_app_dir.c_str());
    std::printf("  install_app_dir: %s\n", install_app_dir.c_str());
    const std::string failure = Install(extracted_app_dir, install_app_dir, program, system);
    // Only a failed install returns: the page tells the player.
    std::lock_guard<std::mutex> lock(mutex);
    error_code = 4;
    message = failure;
    state = 6;
}
