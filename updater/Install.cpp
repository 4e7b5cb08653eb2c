// The installer: the new copy is put together beside the installed one, on
// its file system, and only then swapped in by renames. Whatever state a
// kill or a power cut leaves, the install folder holds a whole copy, and the
// start-up step below leaves the program that runs matching it.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <syslog.h>
#include <unistd.h>
#include <linux/close_range.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "updater/Updater.hpp"

namespace fs = std::filesystem;

namespace {

// Where the new copy of `path` is put together: ".<name>.new" beside it.
// After the swap the old copy lies there until it is removed.
fs::path staging_path(const fs::path& path) {
    std::string name = ".";
    name += path.filename().string();
    name += ".new";
    return path.parent_path() / name;
}

void reach(const UpdateSystem& system, const char* step) {
    if (system.step) system.step(step);
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// Swaps two paths in one step: neither is ever missing or half there. A file
// system that cannot do it gets no install.
std::error_code exchange(const fs::path& a, const fs::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) return last_error();
    return {};
}

// Writes what the file system holding `path` has cached to its disk: the
// copy a rename is about to name survives a power cut whole.
void flush(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("Could not open", path, last_error());
    const int synced = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) throw fs::filesystem_error("Could not write to the disk", path, std::error_code(synced, std::generic_category()));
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
    fs::remove_all(staged);
    std::error_code ec;
    fs::rename(extracted, staged, ec);
    if (ec == std::errc::cross_device_link)
        copy_tree(extracted, staged, system);
    else if (ec)
        throw fs::filesystem_error("Could not move the update beside the install folder", extracted, staged, ec);
    flush(staged);
}

void stage_program(const fs::path& from, const fs::path& staged) {
    fs::copy_file(from, staged, fs::copy_options::overwrite_existing);
    fs::permissions(staged, fs::status(from).permissions());
    flush(staged);
}

bool is_inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec), d = fs::weakly_canonical(folder, ec);
    const auto [end, _] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return end == d.end();
}

// Both are plain files with the same bytes.
bool same_bytes(const fs::path& a, const fs::path& b) {
    const std::string digest = file_sha256(a);
    return !digest.empty() && digest == file_sha256(b);
}

}  // namespace

void Install(const fs::path& extracted, const fs::path& target, const fs::path& program, const UpdateSystem& system) {
    const bool outside = !program.empty() && !is_inside(program, target);
    const fs::path staged = staging_path(target);
    const fs::path staged_program = outside ? staging_path(program) : fs::path();
    bool swapped = false;
    try {
        reach(system, "stage");
        stage_folder(extracted, staged, system);
        if (outside) {
            reach(system, "stage program");
            stage_program(staged / g_update_program, staged_program);
        }
        reach(system, "swap");
        if (const std::error_code ec = exchange(staged, target))
            throw fs::filesystem_error("Could not swap the update into place", staged, target, ec);
        swapped = true;
        flush(target);
        if (outside) {
            // Until this rename the program is the old one and the folder the
            // new: a kill here is undone at the next start.
            reach(system, "replace program");
            fs::rename(staged_program, program);
        }
    } catch (const std::exception& e) {
        std::error_code ec;
        // Once swapped, the old copy lies at `staged`. When it cannot go back
        // it stays there for the next start to put back.
        if (!swapped || !exchange(staged, target)) fs::remove_all(staged, ec);
        if (outside) fs::remove(staged_program, ec);
        system.log(LOG_ERR, std::string("Updater: Install failed: ") + e.what());
        return;
    }
    // The new copy is in place: what is left cannot undo it.
    std::error_code ec;
    if (outside) {
        try {
            flush(program);
        } catch (const std::exception& e) {
            system.log(LOG_ERR, std::string("Updater: ") + e.what());
        }
    }
    reach(system, "remove old");
    fs::remove_all(staged, ec);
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
}

std::string finish_interrupted_install(const fs::path& app_dir, const fs::path& program) {
    const fs::path staged = staging_path(app_dir);
    const bool outside = !program.empty() && !is_inside(program, app_dir);
    const fs::path staged_program = outside ? staging_path(program) : fs::path();
    std::error_code ec;
    const bool folder_left = fs::exists(fs::symlink_status(staged, ec));
    const bool program_left = outside && fs::exists(fs::symlink_status(staged_program, ec));
    if (!folder_left && !program_left) return {};
    std::string what = "Updater: An install was cut short";
    // Swapped, but the program outside the folder was not replaced: the old
    // copy, which matches the program that runs, goes back.
    if (folder_left && outside && !same_bytes(program, app_dir / g_update_program) &&
        same_bytes(program, staged / g_update_program)) {
        if (const std::error_code failed = exchange(staged, app_dir))
            return what + "; could not put the old copy back: " + failed.message();
        what += "; the old copy is back";
    }
    fs::remove_all(staged, ec);
    if (outside) fs::remove(staged_program, ec);
    return what + "; what it left is removed";
}
