// The installer: the new copy is put together beside the installed one, on
// its file system, and only then swapped in. Before each step that a kill or
// a power cut could leave half done, a journal beside the install folder
// says what the install is doing and names every path it made; the next
// start finishes or undoes exactly that, and touches nothing else.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <stdlib.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "updater/InstallJournal.hpp"
#include "updater/Updater.hpp"

namespace fs = std::filesystem;

namespace {

void reach(const UpdateSystem& system, const char* step) {
    if (system.step) system.step(step);
}

std::error_code last_error() { return {errno, std::generic_category()}; }
std::error_code error(int err) { return {err, std::generic_category()}; }

// Swaps two paths in one step: neither is ever missing or half there.
int swap_paths(const fs::path& a, const fs::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int exchange(const UpdateSystem& system, const fs::path& a, const fs::path& b) {
    return system.exchange ? system.exchange(a, b) : swap_paths(a, b);
}

// FAT, exFAT, NFS and most FUSE file systems cannot swap two paths.
bool cannot_exchange(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

void rename_or_throw(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw fs::filesystem_error("Could not rename", from, to, last_error());
}

// Writes what the file system holding `path` has cached to its disk: the
// copy a rename is about to name survives a power cut whole.
void flush(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("Could not open", path, last_error());
    const int synced = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) throw fs::filesystem_error("Could not write to the disk", path, error(synced));
}

// The inode of a folder (not a link to one); 0 when there is none.
std::uint64_t folder_id(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return std::uint64_t(st.st_ino);
}

bool is_there(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The fresh names the install makes beside `path`: ".<name><kind>XXXXXX".
std::string own_prefix(const fs::path& path, const char* kind) { return "." + path.filename().string() + kind; }
constexpr const char* area_kind = ".update-";
constexpr const char* program_kind = ".new-";

// True when `made` is a name of that kind beside `path`: a journal that
// names anything else is not one the install wrote.
bool is_own_name(const fs::path& made, const fs::path& path, const char* kind) {
    const std::string prefix = own_prefix(path, kind), name = made.filename().string();
    return made.parent_path() == path.parent_path() && name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

fs::path make_area(const fs::path& target) {
    std::string name = (target.parent_path() / (own_prefix(target, area_kind) + "XXXXXX")).string();
    if (!::mkdtemp(name.data()))
        throw fs::filesystem_error("Could not make a folder beside the install folder", target.parent_path(), last_error());
    return name;
}

struct File {
    int fd = -1;
    File() = default;
    explicit File(int fd) : fd(fd) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// The staged program: a fresh file beside the program, left open to be filled.
fs::path make_staged_program(const fs::path& program, File& file) {
    std::string name = (program.parent_path() / (own_prefix(program, program_kind) + "XXXXXX")).string();
    file.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (file.fd < 0) throw fs::filesystem_error("Could not make a file beside the program", program, last_error());
    return name;
}

void fill_program(const File& to, const fs::path& from) {
    const File in{::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) throw fs::filesystem_error("Could not read", from, last_error());
    std::string chunk(64 << 10, '\0');
    for (;;) {
        ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fs::filesystem_error("Could not read", from, last_error());
        if (n == 0) break;
        for (const char* p = chunk.data(); n > 0;) {
            const ssize_t w = ::write(to.fd, p, std::size_t(n));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw fs::filesystem_error("Could not write the program", from, w < 0 ? last_error() : error(EIO));
            p += w;
            n -= w;
        }
    }
    if (::fchmod(to.fd, st.st_mode & 07777) != 0 || ::fsync(to.fd) != 0)
        throw fs::filesystem_error("Could not write the program", from, last_error());
}

// A copy of the unpacked update on another file system: folders and plain
// files only (the worker refused anything else).
void copy_tree(const fs::path& from, const fs::path& to, const UpdateSystem& system) {
    fs::create_directory(to, from);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        reach(system, "copy");
        const fs::path dest = to / it->path().lexically_relative(from);
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status))
            fs::create_directory(dest, it->path());
        else if (fs::is_regular_file(status))
            fs::copy_file(it->path(), dest);
        else
            throw fs::filesystem_error("Not a file or folder", it->path(), std::make_error_code(std::errc::invalid_argument));
    }
}

// Puts the whole new copy at `staged`: a rename on the same file system,
// a copy across.
void stage_folder(const fs::path& extracted, const fs::path& staged, const UpdateSystem& system) {
    std::error_code ec;
    fs::rename(extracted, staged, ec);
    if (ec == std::errc::cross_device_link)
        copy_tree(extracted, staged, system);
    else if (ec)
        throw fs::filesystem_error("Could not move the update beside the install folder", extracted, staged, ec);
}

// Whether the file system can swap: tried on two folders of the install's own.
bool can_exchange(const UpdateSystem& system, const fs::path& area, const fs::path& staged) {
    const fs::path probe = area / "probe";
    if (::mkdir(probe.c_str(), 0700) != 0) throw fs::filesystem_error("Could not make", probe, last_error());
    int err = exchange(system, staged, probe);
    if (err == 0 && (err = exchange(system, staged, probe)) != 0)
        throw fs::filesystem_error("Could not swap back", staged, probe, error(err));
    ::rmdir(probe.c_str());
    if (err != 0 && !cannot_exchange(err)) throw fs::filesystem_error("Could not swap", staged, probe, error(err));
    return err == 0;
}

bool is_inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec), d = fs::weakly_canonical(folder, ec);
    const auto [end, _] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return end == d.end();
}

// Removes what the journal names as the install's own, then the journal.
void remove_made(const InstallJournal& j, const fs::path& file, const UpdateSystem& system = {}) {
    std::error_code ec;
    fs::remove_all(j.area, ec);
    reach(system, "remove made");
    if (!j.staged_program.empty()) fs::remove(j.staged_program, ec);
    fs::remove(file, ec);
}

std::string plain_reason(const std::exception& e) {
    if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&e)) return f->code().message();
    return e.what();
}

}  // namespace

std::string Install(const fs::path& extracted, const fs::path& target, const fs::path& program,
                    const UpdateSystem& system) {
    const bool outside = !program.empty() && !is_inside(program, target);
    const fs::path file = install_journal_path(target);
    InstallJournal j;
    j.step = "stage";
    j.folder = target;
    if (outside) j.program = program;
    fs::path staged, aside;
    File staged_program;
    bool journaled = false, exchanged = false, moved_aside = false, placed = false;
    try {
        j.area = make_area(target);
        staged = j.area / target.filename();
        aside = j.area / "old";
        if (outside) j.staged_program = make_staged_program(program, staged_program);
        write_install_journal(file, j);
        journaled = true;
        reach(system, "stage");
        stage_folder(extracted, staged, system);
        flush(staged);
        if (outside) {
            reach(system, "stage program");
            fill_program(staged_program, staged / g_update_program);
            // A program still open for writing cannot be started.
            staged_program.close();
        }
        j.exchange = can_exchange(system, j.area, staged);
        j.staged_id = folder_id(staged);
        j.old_id = folder_id(target);
        if (!j.staged_id || !j.old_id)
            throw fs::filesystem_error("Not a folder", j.old_id ? staged : target, error(ENOTDIR));
        j.step = "swap";
        write_install_journal(file, j);
        reach(system, "swap");
        if (j.exchange) {
            if (const int err = exchange(system, staged, target))
                throw fs::filesystem_error("Could not swap the update into place", staged, target, error(err));
            exchanged = true;
        } else {
            // No program to start between these two renames when it lies in
            // the folder: nothing else is done between them.
            rename_or_throw(target, aside);
            moved_aside = true;
            reach(system, "place");
            rename_or_throw(staged, target);
            placed = true;
        }
        if (const std::error_code ec = sync_folder(target.parent_path()))
            system.log(LOG_ERR, "Updater: Could not write " + target.parent_path().string() + " to the disk: " + ec.message());
        if (outside) {
            reach(system, "replace program");
            rename_or_throw(j.staged_program, program);
        }
    } catch (const std::exception& e) {
        system.log(LOG_ERR, std::string("Updater: Install failed: ") + e.what());
        const std::string reason = "The update could not be installed (" + plain_reason(e) + ")";
        int undo = 0;
        if (exchanged)
            undo = exchange(system, staged, target);
        else {
            if (placed && ::rename(target.c_str(), staged.c_str()) != 0) undo = errno;
            if (!undo && moved_aside && ::rename(aside.c_str(), target.c_str()) != 0) undo = errno;
        }
        if (undo) {
            // The journal still names the swap: the next start sets it right.
            system.log(LOG_ERR, "Updater: Could not put the old copy back: " + error(undo).message());
            return reason + "; the next start sets it right.";
        }
        if (!journaled) {
            std::error_code ec;
            if (!j.area.empty()) fs::remove_all(j.area, ec);
            if (!j.staged_program.empty()) fs::remove(j.staged_program, ec);
            return reason + ".";
        }
        // Once what the install made goes, nothing would tell the copies
        // apart: the journal first says that nothing of it is in place.
        try {
            if (j.step != "stage") {
                j.step = "stage";
                write_install_journal(file, j);
            }
            remove_made(j, file, system);
        } catch (const std::exception& e) {
            system.log(LOG_ERR, std::string("Updater: ") + e.what());
        }
        return reason + ".";
    }
    // The new copy is in place: what is left cannot undo it.
    std::error_code ec;
    if (outside) {
        if ((ec = sync_folder(program.parent_path())))
            system.log(LOG_ERR, "Updater: Could not write " + program.parent_path().string() + " to the disk: " + ec.message());
    }
    reach(system, "remove old");
    remove_made(j, file, system);
    fs::remove_all(extracted, ec);            // the unpacked copy, when it was copied across
    fs::remove(extracted.parent_path(), ec);  // only when empty

    reach(system, "start");
    system.log(LOG_INFO, "Updater: Restarting to finish update");
    // The new process inherits no descriptor of this one.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    const std::string started = outside ? program.string() : (target / g_update_program).string();
    system.log(LOG_INFO, "Updater: About to open " + (outside ? program : target).string());
    char name[] = "dromquilex";
    char* const argv[] = {name, nullptr};
    system.exec(started.c_str(), argv);
    const int err = errno;
    system.log(LOG_ERR, std::string("Updater: Failed to restart: failed to launch extracted app: ") + std::strerror(err));
    system.exit(1);
    return "The update was installed, but the game could not be started again (" + std::string(std::strerror(err)) + ").";
}

namespace {

// Where the journal of the install that `app_dir` and `program` belong to
// lies. In a bin/ + share/ install whose two renames were cut between, the
// data folder is missing and the program's own folder stands in for it: its
// journal lies beside share/<program's name>.
fs::path find_journal(const fs::path& app_dir, const fs::path& program) {
    const fs::path file = install_journal_path(app_dir);
    if (is_there(file) || program.parent_path() != app_dir || program.parent_path().filename() != "bin") return file;
    return install_journal_path(program.parent_path().parent_path() / "share" / program.filename());
}

bool same_path(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::string finish_interrupted_install(const fs::path& app_dir, const fs::path& program) {
    const fs::path file = find_journal(app_dir, program);
    InstallJournal j;
    std::string problem;
    const JournalRead read = read_install_journal(file, j, problem);
    if (read == JournalRead::None) return {};
    const std::string what = "Updater: An install was cut short (" + file.string() + ")";
    if (read == JournalRead::Bad) return what + "; its journal is " + problem + ": nothing is touched";
    // Only a journal of this install, naming only what an install makes.
    if (install_journal_path(j.folder) != file || !is_own_name(j.area, j.folder, area_kind) ||
        (j.program.empty() ? !is_inside(program, j.folder)
                           : !same_path(j.program, program) || !is_own_name(j.staged_program, j.program, program_kind)))
        return what + "; its journal is not this install's: nothing is touched";
    const fs::path staged = j.area / j.folder.filename(), aside = j.area / "old";
    // Where the new copy is: not in, between the two renames, or in the folder.
    enum class Place { Out, Between, In } place = Place::Out;
    if (j.step == "swap" && j.exchange) {
        const std::uint64_t id = folder_id(j.folder);
        if (id != j.staged_id && id != j.old_id) return what + "; the install folder is neither copy: nothing is touched";
        place = id == j.staged_id ? Place::In : Place::Out;
    } else if (j.step == "swap") {
        place = !is_there(staged) ? Place::In : is_there(aside) ? Place::Between : Place::Out;
    }
    // The program in bin/ is replaced last: until then the old one runs, and
    // its copy goes back. A program in the folder goes with it.
    const bool program_replaced = !j.program.empty() && !is_there(j.staged_program);
    if (j.step == "swap" && place == Place::Out && program_replaced)
        return what + "; the program is new but the folder old: nothing is touched";
    if (place != Place::Out && (j.program.empty() || program_replaced)) {
        // The new copy is whole and on the disk: its install is finished.
        if (place == Place::Between && ::rename(staged.c_str(), j.folder.c_str()) != 0)
            return what + "; could not put the new copy in place: " + last_error().message();
        sync_folder(j.folder.parent_path());
        remove_made(j, file);
        return what + "; the new copy is in place";
    }
    if (place != Place::Out) {
        int err = 0;
        if (j.exchange)
            err = swap_paths(staged, j.folder);
        else {
            if (place == Place::In && ::rename(j.folder.c_str(), staged.c_str()) != 0) err = errno;
            if (!err && ::rename(aside.c_str(), j.folder.c_str()) != 0) err = errno;
        }
        if (err) return what + "; could not put the old copy back: " + error(err).message();
        sync_folder(j.folder.parent_path());
        j.step = "stage";
        try {
            write_install_journal(file, j);
        } catch (const std::exception& e) {
            return what + "; the old copy is back, what the install made stays: " + e.what();
        }
    }
    remove_made(j, file);
    return what + "; the old copy is in place, what the install made is removed";
}
