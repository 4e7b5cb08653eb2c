#pragma once
// The self-updater's worker and installer. The worker (thread "Updater")
// fetches the update feed and, when it lists a higher version, downloads the
// newest full archive, checks its digest and signature, checks every entry,
// unpacks it into a private folder and prepares the install. The installer
// (main thread) swaps the new copy in, keeping the old one until the new one
// is in place, and relaunches the installed program.
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "updater/Appcast.hpp"
#include "updater/Tool.hpp"

// What the worker needs of the network: a blocking GET that only the main
// thread's pump completes, and the pump's cancel and step.
struct UpdateTransport {
    struct Reply {
        int status = 0;  // 0: unreachable, cancelled or network access off
        std::string body;
    };
    using Progress = std::function<void(int received, int total)>;
    // Takes a body's bytes as they arrive; false fails the transfer.
    using Sink = std::function<bool(const char* data, std::size_t n)>;
    // A reply longer than `limit` bytes fails (status 0).
    std::function<Reply(const std::string& url, Progress progress, std::uint64_t limit)> get;
    // As get, the body handed to the sink as it arrives (the reply's body
    // stays empty): an archive is never held in memory. Unset, every
    // download is unreachable.
    std::function<Reply(const std::string& url, Progress progress, std::uint64_t limit, Sink sink)> download;
    std::function<void()> cancel_all;
    std::function<void()> process;
};

// What the installer needs of the system; tests replace it.
struct UpdateSystem {
    std::function<void(int priority, const std::string& line)> log;  // the system log
    std::function<int(const char* path, char* const argv[])> exec;   // replaces the process
    std::function<void(int status)> exit;
    // Unset but in tests: told the name of each step of an install as it is
    // reached ("stage", "copy" before each entry copied across file systems,
    // "stage program", "swap", "place" between the two renames that stand in
    // for a swap, "replace program", "remove old", "remove made" once the
    // folder the install made is removed, "start").
    std::function<void(const char* step)> step;
    // Unset but in tests: swaps two paths in one step, returning 0 or the
    // error number (renameat2 with RENAME_EXCHANGE). Tests fail it as the
    // file systems that cannot swap do.
    std::function<int(const std::filesystem::path& a, const std::filesystem::path& b)> exchange;
};
// syslog, execv and exit.
UpdateSystem system_update_system();

// The public key that update archives are signed with: the build setting
// QAR_UPDATE_PUBLIC_KEY (64 hex digits); all zero when the build has none,
// which no signature matches.
std::array<unsigned char, 32> built_in_update_key();

class Master {
public:
    struct Error {
        int code;  // 1 unreachable, 2 download refused, 3 unpacking, 4 any other
        std::string message;
    };

    Appcast appcast;
    DeltaChain chain;  // kept, never read: every update installs a full archive
    std::thread thread;
    std::mutex mutex;  // guards state, error_code, message, bytes_done, bytes_total
    std::atomic<bool> done{false};
    std::filesystem::path extract_dir;
    std::filesystem::path extracted_app_dir;
    std::filesystem::path install_app_dir;
    std::string current_version;
    std::string appcast_url;
    std::filesystem::path app_dir;   // the install folder
    std::filesystem::path program;   // the running program: in app_dir, or in bin/ beside share/
    std::filesystem::path temp_dir;  // a private download folder
    int state = 0;                   // 1 checking, 2 downloading, 3 installing, 4 ready, 5 up to date, 6 failed
    int error_code = 0;
    int bytes_done = 0;
    int bytes_total = 0;
    std::string message;

    UpdateTransport transport;
    std::array<unsigned char, 32> public_key{};
    std::atomic<bool> stopping{false};  // the page is leaving: no further request
    ToolStop unzip_stop;                 // ends the unzip that runs when the page leaves

    void main();
    void do_logic();
    void download_and_parse_appcast();
    std::string download_bytes(const std::string& url, std::uint64_t limit);
    // Streams the archive to `file` (made anew); its size must be `size`.
    void download_to_file(const std::string& url, std::uint64_t size, const std::filesystem::path& file);
    // Ends the work with code 1 once the page has asked it to stop.
    void check_stop() const;
    // The archives installed into app_dir (their digests), as its record
    // says while the program is the one they were installed with.
    std::vector<std::string> installed_archives() const;
    // Refuses the feed's newest archive when this install came from it once:
    // it did not give the version it is listed as.
    void refuse_installed_entry() const;
    void download_and_extract_fullzip();
    void prepare_to_install();
    // Empties the download folder of what an earlier run left (a download cut
    // short, an archive or unpacked copy of an update that was installed or
    // given up). Once the page is leaving it stops where it is: the next
    // start removes the rest.
    void remove_leftovers() const;

protected:
    void set_state(int s);
    // Keeps bytes_done and bytes_total up to date.
    UpdateTransport::Progress progress();
};

class Updater : public Master {
public:
    Updater();
    // Stops the worker: cancels its transfer and pumps until it has ended.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void start();
    bool busy() const { return !done; }
    // Joins the worker, installs and relaunches; on success it does not
    // return. When the install fails, the old copy is back in place (or the
    // next start sets the install right), the failure is in the system log,
    // the state is 6 with code 4 and the failure in plain words as the
    // message, and it returns so the program can go on.
    void install_and_restart_noreturn(const UpdateSystem& system = system_update_system());
};

// The name of the program in the install folder, started after an install.
inline constexpr const char* g_update_program = "dromquilex";
// The file in the install folder that names the archives installed into it
// and the program they gave (updater/InstallRecord.hpp).
inline constexpr const char* g_installed_update = "Installed update";
// The largest feed and the largest archive that are downloaded.
inline constexpr std::uint64_t max_feed_bytes = 64u << 10;
inline constexpr std::uint64_t max_archive_bytes = 512u << 20;

// Unpacks with /usr/bin/unzip, never overwriting and never asking; a request
// to `stop` kills the tool.
bool Unzip(const std::filesystem::path& archive, const std::filesystem::path& folder, ToolStop* stop = nullptr);
// Replaces `target` with `extracted` and relaunches; returns only when the
// install failed and was rolled back, or the relaunch failed after system.exit,
// with what failed in plain words.
// The whole new copy is put beside `target` first and then swapped in, or
// renamed in where the file system cannot swap (updater/Install.cpp). The folder `extracted` was unpacked in goes too
// once nothing else is in it. When `program` (the running program) lies
// outside `target`, as in a bin/ + share/ install, it is replaced by the new
// copy's program too, and it is what is started; otherwise the program in
// `target` is.
std::string Install(const std::filesystem::path& extracted, const std::filesystem::path& target,
                    const std::filesystem::path& program, const UpdateSystem& system);
// Run at start, before anything reads the install folder: finishes or undoes
// the install that a kill or a power cut left half done beside `app_dir` and
// `program` (as given to Install), as its journal says (InstallJournal.hpp),
// touching only what the journal names. Returns a line for the log, empty
// when there was no journal.
std::string finish_interrupted_install(const std::filesystem::path& app_dir, const std::filesystem::path& program);

// The entries of a zip archive as its central directory lists them; false
// for a damaged or zip64 archive. `link` is set for symbolic links.
struct ZipEntry {
    std::string name;
    bool link = false;
};
bool list_zip(const std::string& bytes, std::vector<ZipEntry>& entries);
// The same for the archive's last bytes, from file offset `base` to its end
// (the central directory and the end record need no more).
bool list_zip_tail(const std::string& tail, std::uint64_t base, std::vector<ZipEntry>& entries);
// The same for an archive file; only its central directory is read.
bool list_zip_file(const std::filesystem::path& archive, std::vector<ZipEntry>& entries);
// A name that stays inside the folder it is unpacked into: relative, no
// "..", no backslash, no zero byte.
bool is_safe_entry_name(const std::string& name);
// True when the archive matches the lower-case hex SHA-256 digest and the hex
// Ed25519 signature made with the key.
bool verify_archive(const std::string& bytes, const std::string& sha256_hex, const std::string& signature_hex,
                    const std::array<unsigned char, 32>& key);
// The same for an archive file, with no more than a few pages of the
// program's memory whatever its size (see Updater.cpp).
bool verify_archive_file(const std::filesystem::path& archive, const std::string& sha256_hex,
                         const std::string& signature_hex, const std::array<unsigned char, 32>& key);
// The lower-case hex SHA-256 of a plain file; empty when it cannot be read.
std::string file_sha256(const std::filesystem::path& file);
