// The main of every test program. CTest runs each test case as a process of
// its own, several at once, so every process gets user and cache folders of
// its own: two cases that both write the "Replay" file or the preferences
// must never see each other's files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Makes a fresh folder under the program's test home (or the temporary
// folder) and points HOME and the XDG folders into it.
fs::path make_process_home() {
    const char* base = std::getenv("QAR_TEST_HOME");
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    std::error_code ec;
    fs::create_directories(root, ec);
    std::string pattern = (root / "run.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    const fs::path home(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const fs::path home = make_process_home();
    if (home.empty()) {
        std::fprintf(stderr, "could not make a private test home\n");
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(home, ec);
    return status;
}
