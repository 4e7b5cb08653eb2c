/*
 * Gives each shell test a private temporary root that holds the user data folder and the log. It
 * also clears the shell's global options, config, profiler and notices before and after each case,
 * so no case sees what another left. SetUp points the data-home variable into the root before the
 * user folder is first requested. read_file and write_file are whole-file binary helpers.
 */
#pragma once
// A private user folder per test, and the shell's program-wide options,
// preferences and profiler as at start-up: no case sees what another left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/Options.hpp"
#include "shell/diagnostics.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"

namespace qar::test {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qar-shell-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so tmpl then names the created folder. A failure
        // stops the test before any global state is touched.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        qar::init_log(root_ / "test.log");
        qar::system::get_user_dir();
        reset_program_state();
    }
    void TearDown() override {
        reset_program_state();
        std::error_code ec;
        // Restores owner access first, so that a test which removed permissions does not make
        // remove_all fail. Errors go into ec.
        std::filesystem::permissions(user_dir(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    static void reset_program_state() {
        qar::options.clear();
        qar::config.clear();
        qar::wtf.clear();
        qar::profiler::reset();
        qar::reset_player_notices();
    }

    std::filesystem::path user_dir() const { return root_ / "data" / "Dromquilex"; }
    std::filesystem::path dir() const { return root_; }
    std::string log_text() const { return read_file(root_ / "test.log"); }

private:
    std::filesystem::path root_;
};

}  // namespace qar::test
