#pragma once
// Shared pieces of the fuzz targets: quiet standard output (the readers log
// there) and a private folder for targets that read files.
#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace qar::fuzz {

// The readers log to standard output, through both streams and stdio;
// libFuzzer reports on standard error.
inline void quiet() {
    static const bool once = [] {
        std::cout.setstate(std::ios::failbit);
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)once;
}

// A folder of the process's own, made at first use, used as the user folder
// and removed at exit; in memory where it can be, since every input is
// written and synced.
inline const std::filesystem::path& private_dir() {
    // Outlives the static objects, so the exit handler can still read it.
    static const std::filesystem::path& dir = *new std::filesystem::path([] {
        char tmpl[] = "/dev/shm/qar-fuzz-XXXXXX";
        char fallback[] = "/tmp/qar-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made) made = ::mkdtemp(fallback);
        if (!made) std::abort();
        std::filesystem::path d(made);
        ::setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);
        return d;
    }());
    static const bool removed_at_exit = [] {
        return std::atexit([] {
                   std::error_code ec;
                   std::filesystem::remove_all(private_dir(), ec);
               }) == 0;
    }();
    (void)removed_at_exit;
    return dir;
}

inline void put_file(const std::filesystem::path& path, const unsigned char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace qar::fuzz
