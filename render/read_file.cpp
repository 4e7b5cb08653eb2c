#include "render/read_file.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "shell/log.hpp"

namespace qar {

std::string read_file(std::string path) {
    log << "Read " << path << "\n";
    std::ifstream in(path, std::ios::binary);
    // A folder opens as a stream too, and seeks to an absurd end.
    std::error_code ec;
    if (!in || !std::filesystem::is_regular_file(path, ec)) throw FileNotFound();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileNotFound();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0, std::ios::beg);
    if (!in.read(bytes.data(), size)) throw FileNotFound();
    return bytes;
}

}  // namespace qar
