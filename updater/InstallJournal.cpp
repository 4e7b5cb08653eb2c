/*
 * Turns an InstallJournal into "key value" lines and back, and stores it so that a crash leaves
 * one complete journal. The writer formats the text, refuses it when its line count shows a path
 * holding a line break, then writes a temporary beside the journal, flushes it, renames it over
 * the journal and flushes the folder. The reader passes a 64 KiB limit and O_NOFOLLOW to the file
 * reader. parse accepts only known keys with valid values and a complete journal, and anything
 * else comes back as Bad.
 */
#include "updater/InstallJournal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <system_error>

#include "shell/files.hpp"

namespace fs = std::filesystem;

namespace {

// Far above the largest journal that is written (four paths).
constexpr std::size_t max_journal_bytes = 64u << 10;

std::error_code last_error() { return {errno, std::generic_category()}; }

std::string format(const InstallJournal& j) {
    std::string text = "step " + j.step + "\nswap " + (j.exchange ? "exchange" : "rename") + "\n";
    text += "folder " + j.folder.string() + "\narea " + j.area.string() + "\n";
    if (!j.program.empty()) text += "program " + j.program.string() + "\nstaged-program " + j.staged_program.string() + "\n";
    // old-id is always the last line; parse needs it and a final line break before it calls the
    // text whole.
    text += "staged-id " + std::to_string(j.staged_id) + "\nold-id " + std::to_string(j.old_id) + "\n";
    return text;
}

bool parse_number(const std::string& text, std::uint64_t& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole value must be digits: "12x" stops at 'x' and fails, and so does a number too large
    // for 64 bits.
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse(const std::string& text, InstallJournal& j) {
    std::istringstream lines(text);
    bool ids = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        // Everything after the first space is the value, so paths holding spaces read back whole;
        // a line with no value rejects the whole journal.
        if (space == std::string::npos || space + 1 == line.size()) return false;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "step" && (value == "stage" || value == "swap"))
            j.step = value;
        else if (key == "swap" && (value == "exchange" || value == "rename"))
            j.exchange = value == "exchange";
        else if (key == "folder")
            j.folder = value;
        else if (key == "area")
            j.area = value;
        else if (key == "program")
            j.program = value;
        else if (key == "staged-program")
            j.staged_program = value;
        else if (key == "staged-id" && parse_number(value, j.staged_id))
            continue;
        else if (key == "old-id" && parse_number(value, j.old_id))
            ids = true;
        else
            return false;
    }
    // Whole: the last line is written last.
    return !j.step.empty() && !j.folder.empty() && !j.area.empty() && j.program.empty() == j.staged_program.empty() &&
           ids && !text.empty() && text.back() == '\n';
}

}  // namespace

// For /opt/game this gives /opt/.game.install.
fs::path install_journal_path(const fs::path& folder) {
    return folder.parent_path() / ("." + folder.filename().string() + ".install");
}

std::error_code sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    const std::error_code ec = ::fsync(fd) == 0 ? std::error_code() : last_error();
    ::close(fd);
    return ec;
}

void write_install_journal(const fs::path& file, const InstallJournal& journal) {
    const std::string text = format(journal);
    // A path with a line break in it would read back as another journal.
    if (std::count(text.begin(), text.end(), '\n') != (journal.program.empty() ? 6 : 8))
        throw fs::filesystem_error("A path holds a line break", journal.folder,
                                   std::make_error_code(std::errc::invalid_argument));
    // The temporary lies in the journal's own folder, so the rename stays on one file system and
    // replaces the journal in one step.
    std::string tmp = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) throw fs::filesystem_error("Could not write the install journal", file, last_error());
    std::error_code ec;
    // Loops over short writes and retries on EINTR; a write of zero bytes becomes an I/O error, so
    // the loop cannot spin.
    for (std::size_t at = 0; at < text.size() && !ec;) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ec = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
        else
            at += std::size_t(n);
    }
    if (!ec && ::fsync(fd) != 0) ec = last_error();
    if (::close(fd) != 0 && !ec) ec = last_error();
    if (!ec && ::rename(tmp.c_str(), file.c_str()) != 0) ec = last_error();
    // On any failure up to and including the rename, the old journal stays as it was and the
    // temporary is removed.
    if (ec) {
        ::unlink(tmp.c_str());
        throw fs::filesystem_error("Could not write the install journal", file, ec);
    }
    // Without this flush the rename itself could be lost in a power cut; when it throws, the new
    // journal is already in place.
    if (const std::error_code synced = sync_folder(file.parent_path()))
        throw fs::filesystem_error("Could not write the install journal to the disk", file, synced);
}

JournalRead read_install_journal(const fs::path& file, InstallJournal& journal, std::string& problem) {
    // Cleared first, and again on a parse failure, so the caller never sees a partly filled
    // journal.
    journal = {};
    // A link is no journal the install wrote, whatever it leads to.
    const qar::UserFile read = qar::read_user_file(file, max_journal_bytes, O_NOFOLLOW);
    if (read.status == qar::UserFile::Missing) return JournalRead::None;
    if (read.status == qar::UserFile::Damaged) {
        problem = read.problem;
        return JournalRead::Bad;
    }
    if (!parse(read.bytes, journal)) {
        journal = {};
        problem = "damaged";
        return JournalRead::Bad;
    }
    return JournalRead::Read;
}
