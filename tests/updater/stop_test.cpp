// Stopping the updater from another thread: a tool it waits for is killed
// and reaped, a stop asked before a tool starts keeps it from starting, and
// the sweep of an earlier run's leftovers gives way to a stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "updater/Tool.hpp"
#include "updater/Updater.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class StopTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(std::getenv("HOME")) / "stop";
        fs::create_directories(dir);
    }
    fs::path dir;
};

TEST_F(StopTest, ARequestKillsTheRunningToolAndReapsIt) {
    const fs::path started = dir / "started";
    ToolStop stop;
    // The tool writes its process id, then would sleep for ten minutes.
    auto run = std::async(std::launch::async, [&] {
        return run_tool("/bin/sh", {"sh", "-c", "echo $$ > \"$1.new\"; mv \"$1.new\" \"$1\"; exec sleep 600", "sh",
                                    started.string()},
                        "sleep", "Sleep failed", &stop);
    });
    for (int i = 0; i < 6000 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
    pid_t pid = 0;
    ASSERT_TRUE(std::ifstream(started) >> pid) << "the tool never ran";
    stop.request();
    if (run.wait_for(60s) != std::future_status::ready) {
        ::kill(pid, SIGKILL);
        FAIL() << "the tool was not ended";
    }
    EXPECT_FALSE(run.get());
    // Reaped: it is no child of this process any more.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(StopTest, AfterARequestNoToolStarts) {
    ToolStop stop;
    const fs::path first = dir / "first", second = dir / "second";
    EXPECT_TRUE(run_tool("/usr/bin/touch", {"touch", first.string()}, "touch", "Touch failed", &stop));
    EXPECT_TRUE(fs::exists(first));
    // Nothing runs: the request signals no one (the test goes on).
    stop.request();
    EXPECT_TRUE(stop.requested());
    EXPECT_FALSE(run_tool("/usr/bin/touch", {"touch", second.string()}, "touch", "Touch failed", &stop));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(StopTest, TheLeftoverSweepStopsWithTheWorkerAndTheNextOneEndsIt) {
    Master m;
    m.temp_dir = dir;
    fs::create_directories(dir / "9.0.0" / "Dromquilex");
    for (int i = 0; i < 20; ++i) std::ofstream(dir / "9.0.0" / "Dromquilex" / ("f" + std::to_string(i))) << i;
    std::ofstream(dir / "9.0.0.zip") << "zip";
    m.stopping = true;
    m.remove_leftovers();
    EXPECT_TRUE(fs::exists(dir / "9.0.0" / "Dromquilex" / "f0"));
    EXPECT_TRUE(fs::exists(dir / "9.0.0.zip"));
    m.stopping = false;
    m.remove_leftovers();
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
