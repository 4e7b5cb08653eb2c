// `qartool play` and `qartool verify` as a developer runs them: nothing they
// do touches the user's data folder, their output starts with what was asked
// for, and a state printed by `play --state` checks a recording of a level
// that has not ended; `verify` loads none of the view's libraries.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
};

// Runs qartool with the arguments (already quoted) in the case's own
// environment, with `env` ("NAME=value ...") added; standard error is left to
// the test log.
Outcome qartool(const std::string& args, const std::string& env = "") {
    const std::string command = env + " " + std::string(QARTOOL) + " " + args;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry under the folder with its type, permissions and bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        std::string what = std::to_string(int(e.status().permissions())) + (e.is_directory() ? " dir" : " file ");
        if (e.is_regular_file()) what += read(e.path());
        all[fs::relative(e.path(), dir).string()] = what;
    }
    return all;
}

const char* const key_level = R"(legend
. Floor
# Wall
P Floor Player
k Floor Key
grid
#####
#Pk.#
#####
end
)";

class QartoolPlay : public ::testing::Test {
protected:
    void SetUp() override {
        data = std::getenv("XDG_DATA_HOME");
        work = fs::path(std::getenv("HOME")) / "work";
        fs::create_directories(data / "Dromquilex");
        fs::create_directories(work);
        std::ofstream(data / "Dromquilex" / "Replay", std::ios::binary) << "the player's own replay";
        std::ofstream(data / "Dromquilex" / "Progress", std::ios::binary) << "the player's progress";
        std::ofstream(work / "key.txt") << key_level;
    }
    fs::path data, work;
};

// Plays the first built-in level's solution into work/proof and compiles
// the level into work/001.map; returns what `play` printed.
Outcome prove_first_level(const fs::path& work) {
    const fs::path level = fs::path(QAR_LEVELS_DIR) / "001.txt";
    std::string solution;
    for (std::ifstream in(level); std::getline(in, solution);)
        if (solution.rfind("solution ", 0) == 0) break;
    EXPECT_EQ(solution.rfind("solution ", 0), 0u);
    const Outcome run = qartool("play " + level.string() + " --moves '" + solution.substr(9) + "' --replay-out " +
                                (work / "proof").string() + " --state");
    const Outcome map = qartool("level compile " + level.string() + " -o " + (work / "001.map").string());
    EXPECT_EQ(map.status, 0) << map.out;
    return run;
}

TEST_F(QartoolPlay, ABuiltInLevelLeavesTheDataFolderAsItWas) {
    const auto before = snapshot(data);
    const Outcome run = prove_first_level(work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("result won ", 0), 0u) << run.out;  // nothing before it
    EXPECT_EQ(snapshot(data), before);
    EXPECT_TRUE(fs::exists(work / "proof"));

    // The proof checks, and checking it leaves the folder alone too.
    const Outcome proved = qartool("verify " + (work / "001.map").string() + " " + (work / "proof").string());
    EXPECT_EQ(proved.status, 0) << proved.out;
    EXPECT_EQ(proved.out.rfind("verdict: proved\n", 0), 0u) << proved.out;
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(QartoolPlay, AStateChecksTheRecordingOfALevelThatHasNotEnded) {
    const std::string level = (work / "key.txt").string(), replay = (work / "rec").string();
    const Outcome run = qartool("play " + level + " --moves 'R P w3' --state --replay-out " + replay);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("result running ", 0), 0u) << run.out;
    std::ofstream(work / "state") << run.out;

    const Outcome same = qartool("verify " + level + " " + replay + " --state " + (work / "state").string());
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(same.out, "state matches\n");

    // A state that the recording does not reach.
    std::string other = run.out;
    other.replace(other.find("carries Key"), 11, "carries none");
    std::ofstream(work / "other") << other;
    const Outcome differs = qartool("verify " + level + " " + replay + " --state " + (work / "other").string());
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.out.rfind("state differs\n", 0), 0u) << differs.out;
    EXPECT_NE(differs.out.find("- mover Player 2,1 at 8192,4096 facing R carries none speed 9\n"), std::string::npos)
        << differs.out;
}

// A verb that needs no view starts without it: of every file the dynamic
// loader loads while `qartool verify` checks a proof (its own record of
// them), none is a library of the view.
TEST_F(QartoolPlay, VerifyLoadsNoLibraryOfTheView) {
    ASSERT_EQ(prove_first_level(work).status, 0);
    const fs::path record = work / "loaded";
    const Outcome proved = qartool("verify " + (work / "001.map").string() + " " + (work / "proof").string(),
                                   "LD_DEBUG=files LD_DEBUG_OUTPUT=" + record.string());
    ASSERT_EQ(proved.out.rfind("verdict: proved\n", 0), 0u) << proved.out;

    std::string loaded;  // "file=NAME" lines, from every process of the run
    for (const fs::directory_entry& e : fs::directory_iterator(work))
        if (e.path().filename().string().rfind("loaded.", 0) == 0) {
            std::istringstream lines(read(e.path()));
            for (std::string line; std::getline(lines, line);)
                if (const auto at = line.find("file="); at != std::string::npos)
                    loaded += line.substr(at, line.find_first_of(" \t", at) - at) + "\n";
        }
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "the loader recorded nothing:\n" << loaded;
    for (const char* view : {"SDL", "libGL", "libEGL", "libOpenGL", "libgbm", "libdrm", "cairo", "fontconfig",
                             "freetype", "harfbuzz", "curl", "libX11", "libxcb", "wayland", "asound", "pulse",
                             "libpng"})
        EXPECT_EQ(loaded.find(view), std::string::npos) << view << " loaded:\n" << loaded;
}

}  // namespace
