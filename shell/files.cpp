/*
 * Implements the user-file layer on POSIX calls and std::filesystem. A write goes to a mkstemp
 * temporary beside the target, is written, fsynced, closed and then renamed over the target. Any
 * failure logs, unlinks the temporary and returns the errno, which write_players_file turns into a
 * message for the player. A read goes through open_plain_file, which looks at the path before and
 * after opening it, and read_user_file sorts the result into Missing, Read or Damaged. Damaged
 * files go to set_aside, which renames them to "<name>.corrupt" or removes them.
 */
#include "shell/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "shell/log.hpp"
#include "shell/notices.hpp"

namespace qar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t temporary_suffix = 7;  // ".XXXXXX"

// Logs the failed step with the system's reason and returns the errno, so callers can pass it on
// as it is.
int fail(const fs::path& path, const char* what, int err) {
    log << "[ERROR] Could not write " << path << ": " << what << ": " << std::strerror(err) << "\n";
    return err;
}

UserFile damaged(std::string problem) { return UserFile{UserFile::Damaged, {}, std::move(problem)}; }

constexpr std::string_view unreadable = "unreadable: ";

UserFile unreadable_file(int err) { return damaged(std::string(unreadable) + std::strerror(err)); }

constexpr std::string_view not_plain = "unreadable: not a plain file";

// Why a file of this kind is no player's file; empty for a plain file.
std::string wrong_kind(const struct stat& st) {
    // A folder gets its own wording; every other non-regular kind shares not_plain.
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (!S_ISREG(st.st_mode)) return std::string(not_plain);
    return {};
}

// write_file_whole: 0, or the cause of the failure (logged).
int write_whole(const fs::path& path, std::string_view bytes) {
    // mkstemp replaces the six X's in place, so afterwards tmp holds the real name for unlink and
    // rename.
    std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail(path, "create", errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A partial write moves p on and writes the rest; an interrupted one is retried as it was.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes would loop forever, so it is taken as EIO.
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(path, "write", err);
        }
        p += n;
        left -= std::size_t(n);
    }
    // The data reaches the disk before the rename, so the name never points at content held only
    // in memory. Both fsync and close are tried, and the first error is reported.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed) {
        ::unlink(tmp.c_str());
        return fail(path, "flush", synced ? synced : closed);
    }
    // rename replaces the target in one step, so readers see either the old file or the new one.
    int renamed = ::rename(tmp.c_str(), path.c_str());
    // rename cannot put a file over a folder, so the folder is set aside and the rename is tried
    // once more.
    if (renamed != 0 && errno == EISDIR) {
        // A folder in the file's place is damage like any other: kept aside,
        // so the player's data can be written at all.
        set_aside(path, "a folder");
        renamed = ::rename(tmp.c_str(), path.c_str());
    }
    if (renamed != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(path, "rename", err);
    }
    return 0;
}

}  // namespace

bool write_file_whole(const fs::path& path, std::string_view bytes) { return write_whole(path, bytes) == 0; }

bool write_players_file(const fs::path& path, std::string_view bytes, std::string_view lost, Telling telling) {
    const int err = write_whole(path, bytes);
    if (err == 0) return true;
    // The folder is made or checked first. When that fails, make_user_folder has already told the
    // player, so only a failure with the folder in place is told here, with the write's errno.
    const fs::path dir = path.parent_path();
    // A folder that cannot be made is told of in its place, in the same words.
    if (make_user_folder(dir, lost, telling))
        tell_player("The game could not save in its folder \"" + dir.filename().string() + "\" (" +
                        std::strerror(err) + "). " + std::string(lost),
                    telling);
    return false;
}

std::string not_plain_file(const fs::path& path) {
    struct stat st {};
    // A failed stat, whatever its cause, counts as nothing wrong here.
    if (::stat(path.c_str(), &st) != 0) return {};
    return wrong_kind(st);
}

int open_plain_file(const fs::path& path, int flags, std::string& problem) {
    problem.clear();
    struct stat st {};
    // A path that exists must be plain before it is opened; a missing one passes only when the
    // flags would create it.
    if (::stat(path.c_str(), &st) == 0) {
        problem = wrong_kind(st);
        if (!problem.empty()) return -1;
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        // ENOENT and ENOTDIR mean nothing is there, and the empty problem reads as Missing; other
        // stat errors are reported as unreadable.
        if (errno != ENOENT && errno != ENOTDIR) problem = std::string(unreadable) + std::strerror(errno);
        return -1;
    }
    // Without waiting: what took the plain file's place since is found below
    // and closed again, never read or written.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENXIO)
            problem = std::string(not_plain);  // a pipe with nobody reading, or a socket
        else if (errno != ENOENT && errno != ENOTDIR)
            problem = std::string(unreadable) + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        problem = std::string(unreadable) + std::strerror(errno);
    else
        problem = wrong_kind(st);
    if (!problem.empty()) {
        ::close(fd);
        return -1;
    }
    // Reads and writes wait again, as they do on any plain file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UserFile read_user_file(const fs::path& path, std::uintmax_t limit, int open_flags) {
    std::string problem;
    const int fd = open_plain_file(path, O_RDONLY | open_flags, problem);
    // An empty problem means a missing file and gives the default Missing UserFile.
    if (fd < 0) return problem.empty() ? UserFile{} : damaged(std::move(problem));
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return unreadable_file(errno);
    // The fstat size is checked first, so a huge file is refused without allocating.
    if (std::uintmax_t(st.st_size) > limit) return damaged("too large");
    UserFile file{UserFile::Read, {}, {}};
    file.bytes.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    // Reads up to one byte past the size the file had, so a file that grew
    // past the limit meanwhile is still caught.
    for (;;) {
        // The buffer starts at the fstat size and grows by at most 4096 bytes, never past limit +
        // 1. With limit 10 and an empty file at fstat, it grows to 11. If 11 bytes are read, got
        // >= limit ends the loop, and 11 > 10 makes the file too large.
        if (got == file.bytes.size()) {
            if (got >= limit) break;
            file.bytes.resize(std::min<std::uintmax_t>(limit + 1, got + 4096));
        }
        const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable_file(errno);
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (got > limit) return damaged("too large");
    file.bytes.resize(got);
    return file;
}

fs::path set_aside(const fs::path& path, std::string_view why) {
    fs::path aside = path;
    aside += ".corrupt";
    std::error_code ec;
    // rename replaces an older file by itself, but neither a folder nor a
    // file by a folder. Looked at, never opened nor followed: it may be a pipe.
    if (fs::is_directory(fs::symlink_status(aside, ec)) || fs::is_directory(fs::symlink_status(path, ec)))
        fs::remove_all(aside, ec);
    // rename clears ec on success, so the test below sees only rename's result.
    fs::rename(path, aside, ec);
    if (!ec) {
        log << "Damaged file " << path << " (" << std::string(why) << ") kept as " << aside << "\n";
        // Only reasons starting with "unreadable: " are told to the player, with that prefix cut
        // off; every other reason is only logged.
        if (why.substr(0, unreadable.size()) == unreadable)
            tell_player("Your file \"" + path.filename().string() + "\" could not be read (" +
                        std::string(why.substr(unreadable.size())) + "). It is kept as \"" +
                        aside.filename().string() + "\" in the same folder; the game goes on without it.");
        return aside;
    }
    log << "[ERROR] Damaged file " << path << " (" << std::string(why) << ") could not be kept aside ("
        << ec.message() << ")";
    // Where its folder may not be changed, it stays as it is.
    std::error_code removed;
    // remove_all returns how many entries it removed, so 0 with no error means the path had
    // already gone.
    const std::uintmax_t gone = fs::remove_all(path, removed);
    if (removed)
        log << " nor removed (" << removed.message() << "): left as it is\n";
    else
        log << (gone ? "; removed\n" : "; it is no longer there\n");
    return {};
}

bool make_user_folder(const fs::path& dir, std::string_view lost, Telling telling) {
    std::error_code ec;
    // is_directory follows links, so a link to a folder counts as the folder.
    if (fs::is_directory(dir, ec)) return true;
    // symlink_status looks at a link itself, so anything else there, even a dangling link, is
    // moved aside.
    if (fs::exists(fs::symlink_status(dir, ec))) set_aside(dir, "a file where a folder should be");
    fs::create_directories(dir, ec);
    std::error_code made;
    // Whether the folder exists decides the result; create_directories' error only words the
    // message.
    if (fs::is_directory(dir, made)) return true;
    tell_player("The game could not make its folder \"" + dir.filename().string() + "\" (" +
                    (ec ? ec.message() : std::string("not a folder")) + "). " + std::string(lost),
                telling);
    return false;
}

std::string read_user_text(const fs::path& path) {
    UserFile file = read_user_file(path);
    if (file.status == UserFile::Missing) return {};
    if (file.status == UserFile::Damaged) {
        set_aside(path, file.problem);
        return {};
    }
    std::string& text = file.bytes;
    // The text is cut after the last line end before the first zero byte. For example, "a 1\nb
    // 2\nc" keeps 8 bytes and 2 lines, and 1 byte is lost.
    const std::size_t zero = text.find('\0');
    std::size_t whole = text.rfind('\n', zero == std::string::npos ? std::string::npos : zero);
    whole = whole == std::string::npos ? 0 : whole + 1;
    // An empty file gives whole 0, equal to its size, and is returned as it is.
    if (whole == text.size()) return text;
    const long lines = long(std::count(text.begin(), text.begin() + long(whole), '\n'));
    set_aside(path, zero != std::string::npos ? "a zero byte" : "cut short");
    log << "Kept the first " << lines << " lines of " << path << "; lost " << (text.size() - whole) << " bytes\n";
    text.resize(whole);
    return text;
}

bool is_temporary_name(const std::string& name) {
    // ".Progress.a1B2c3" passes; the shortest name accepted is 9 characters, such as ".x.abcdef".
    if (name.size() < temporary_suffix + 2 || name[0] != '.' || name[name.size() - temporary_suffix] != '.')
        return false;
    for (std::size_t i = name.size() - temporary_suffix + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

int remove_stale_temporaries(const fs::path& dir) {
    int removed = 0;
    std::error_code ec;
    // An iteration error ends the walk with no message. A file that is not regular, or cannot be
    // removed, is skipped and not counted.
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!is_temporary_name(it->path().filename().string())) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::error_code rm_ec;
        if (fs::remove(it->path(), rm_ec)) {
            log << "Removed an unfinished write: " << it->path() << "\n";
            ++removed;
        }
    }
    return removed;
}

}  // namespace qar
