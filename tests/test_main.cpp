// The main of every test program. CTest runs the cases as processes of their
// own, several at once, or each program whole with its cases shuffled; so
// every test case gets user and cache folders of its own, made fresh before
// it starts and removed after it: two cases that both write the "Replay" file
// or the preferences never see each other's files, whatever the order.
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
fs::path make_home() {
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

class FreshHomes : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        home_ = make_home();
        if (home_.empty()) std::fprintf(stderr, "could not make a private test home\n");
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        if (!home_.empty()) fs::remove_all(home_, ec);
        home_.clear();
    }

private:
    fs::path home_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Static objects and the test program's own set-up see a home too.
    const fs::path home = make_home();
    if (home.empty()) {
        std::fprintf(stderr, "could not make a private test home\n");
        return 1;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomes);
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(home, ec);
    return status;
}
