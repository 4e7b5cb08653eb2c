#include "shell/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iomanip>
#include <sstream>
#include <string>

#include "shell/files.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

// The log file's descriptor as a stream. Its stream flushes after each
// output (unitbuf), so what is written is in the file at once and a crash
// loses none, in one write rather than one for each character of a number.
class LogFile final : public std::streambuf {
public:
    LogFile() { setp(buffer_, buffer_ + sizeof buffer_); }
    ~LogFile() override { close(); }
    void open(int fd) {
        close();
        fd_ = fd;
    }
    void close() {
        sync();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

protected:
    int_type overflow(int_type c) override {
        if (!write_out()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return write_out() ? 0 : -1; }

private:
    // Writes out what is buffered; the buffer is emptied either way.
    bool write_out() {
        const bool written = fd_ >= 0 && put(pbase(), std::size_t(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return written;
    }
    bool put(const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= std::size_t(w);
        }
        return true;
    }
    int fd_ = -1;
    char buffer_[4096];
};

LogFile g_log_buffer;
std::ostream g_log_file(&g_log_buffer);
std::ostringstream g_early_log;

}  // namespace

LogStream log{nullptr, &g_early_log};

void init_log(const std::filesystem::path& file) {
    log.file = nullptr;
    g_log_buffer.close();
    // Only a plain file is written: opening a pipe in its place would hold the
    // game at start for good. Anything else there is damage, kept aside.
    if (const std::string why = not_plain_file(file); !why.empty()) set_aside(file, why);
    std::string problem;
    const int fd = open_plain_file(file, O_WRONLY | O_CREAT | O_TRUNC, problem);
    if (fd >= 0) {
        g_log_buffer.open(fd);
        g_log_file.clear();
        g_log_file << std::unitbuf << g_early_log.str();
        g_early_log.str({});
        log.file = &g_log_file;
    }
    std::cout << std::unitbuf;
}

void init_log() {
    // The folder first: what making it logs belongs at the file's start.
    const std::filesystem::path dir = system::get_log_dir();
    init_log(dir / "Game Log.txt");
}

LogStream& operator<<(LogStream& s, const std::filesystem::path& p) {
    std::ostringstream quoted;
    quoted << std::quoted(p.string(), '"', '&');
    return s << quoted.str();
}

}  // namespace qar
