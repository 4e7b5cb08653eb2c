#include "shell/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/log.hpp"

namespace qar {

namespace {

bool fail(const std::filesystem::path& path, const char* what, int err) {
    log << "[ERROR] Could not write " << path << ": " << what << ": " << std::strerror(err) << "\n";
    return false;
}

}  // namespace

bool write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail(path, "create", errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(path, "write", err);
        }
        p += n;
        left -= std::size_t(n);
    }
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed) {
        ::unlink(tmp.c_str());
        return fail(path, "flush", synced ? synced : closed);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(path, "rename", err);
    }
    return true;
}

}  // namespace qar
