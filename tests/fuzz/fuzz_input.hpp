#pragma once
// Shared pieces of the fuzz targets: quiet standard output (the readers log
// there) and a private folder for targets that read files.
#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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

// A folder of the process's own, made at first use and used as the user
// folder; in memory where it can be, since every input is written and synced.
inline const std::filesystem::path& private_dir() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/dev/shm/qar-fuzz-XXXXXX";
        char fallback[] = "/tmp/qar-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) return std::filesystem::path(::mkdtemp(fallback));
        std::filesystem::path d(tmpl);
        ::setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (d / "cache").c_str(), 1);
        return d;
    }();
    return dir;
}

inline void put_file(const std::filesystem::path& path, const unsigned char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace qar::fuzz
