/*
 * Tests the diagnostics helpers. convolve filters a width-by-height float grid with a kernel,
 * wraps at the edges and clamps results into [0,1]. The profiler does nothing until init; then it
 * writes one CSV column per section name and one row per frame, and throws when a frame's section
 * order differs. Stat keeps a fixed number of recent samples, writes each to its output stream,
 * and adds itself to stats::all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "shell/diagnostics.hpp"
#include "shell_fixture.hpp"

namespace {

// A 3×3 kernel of ones sums each cell's neighbours with wrap-around. The single 1 at (0,0)
// therefore reaches x in {3,0,1} and y in {3,0,1}, which is nine cells, and every other cell is 0.
// dst starts at -1 so that any cell left unwritten would show.
TEST(Convolve, WrapsAroundEveryEdge) {
    std::vector<float> src(16, 0.0f), dst(16, -1.0f);
    src[0] = 1;
    const std::vector<float> ones(9, 1.0f);
    qar::convolve(4, 4, src.data(), dst.data(), 3, 3, ones.data());
    const std::vector<std::pair<int, int>> lit = {{0, 0}, {1, 0}, {3, 0}, {0, 1}, {1, 1},
                                                  {3, 1}, {0, 3}, {1, 3}, {3, 3}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool on = std::find(lit.begin(), lit.end(), std::make_pair(x, y)) != lit.end();
            EXPECT_EQ(dst[y * 4 + x], on ? 1.0f : 0.0f) << x << "," << y;
        }
}

TEST(Convolve, ClampsToZeroOne) {
    struct Case {
        float weight;
        float src;
        float expected;
    };
    for (const Case c : {Case{2.5f, 1, 1}, Case{-0.5f, 1, 0}, Case{0.25f, 1, 0.25f}, Case{1, NAN, 0}}) {
        float src[4] = {c.src, c.src, c.src, c.src}, dst[4];
        const float kernel[1] = {c.weight};
        qar::convolve(2, 2, src, dst, 1, 1, kernel);
        EXPECT_EQ(dst[3], c.expected) << c.weight;
    }
    float src[4] = {1, 1, 1, 1}, dst[4] = {5, 5, 5, 5};
    qar::convolve(2, 2, src, dst, 0, 0, nullptr);
    EXPECT_EQ(dst[0], 0.0f);
}

class Profiler : public qar::test::ShellTest {};

// Before init, begin and end record nothing, so a different name in a known position does not
// throw, unlike the enabled case below.
TEST_F(Profiler, DisabledDoesNothing) {
    qar::profiler::begin("Draw Game");
    qar::profiler::end();
    qar::profiler::begin("Draw Fade");  // different name at the same place: ignored while off
    qar::profiler::end();
    EXPECT_NO_THROW(qar::profiler::frame());
}

class ProfilerOn : public qar::test::ShellTest {};

// After init, two frames of the same two sections give a header of the names in first-use order,
// then one row per frame. A third frame that opens Draw Game where Draw Fade stood makes begin
// throw.
TEST_F(ProfilerOn, WritesCsvAndRefusesAChangedSectionOrder) {
    static const char external[] = "External";
    static const char draw_game[] = "Draw Game";
    static const char draw_fade[] = "Draw Fade";
    const auto csv = dir() / "profile.csv";
    qar::profiler::init(csv.string());
    for (int frame = 0; frame < 2; ++frame) {
        qar::profiler::begin(external);
        qar::profiler::end();
        qar::profiler::begin(draw_fade);
        qar::profiler::end();
        qar::profiler::frame();
    }
    // The file is read while the profiler is still running, so the header and both rows must
    // already be written by the time frame() returns.
    std::istringstream lines(qar::test::read_file(csv));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "External,Draw Fade");
    int rows = 0;
    while (std::getline(lines, line)) ++rows;
    EXPECT_EQ(rows, 2);

    qar::profiler::begin(external);
    qar::profiler::end();
    // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
    // exception's type.
    EXPECT_THROW(
        {
            try {
                qar::profiler::begin(draw_game);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Profiler is confused");
                throw;
            }
        },
        std::runtime_error);
}

// With room for 3, inc accumulates 1+2, and div records that total, 3, as a sample. Recording 5, 7
// and 9 pushes the 3 out, so the average is (5+7+9)/3 = 7. Every recorded sample is written as its
// own line. Constructing a Stat appends it to stats::all, and a negative size throws length_error.
TEST(Stat, KeepsTheLastSamples) {
    std::ostringstream out;
    qar::Stat stat("frame", 3);
    stat.set_output(&out);
    stat.inc(1);
    stat.inc(2);
    stat.div();        // 3
    stat.record(5);
    stat.record(7);
    stat.record(9);    // the 3 falls out
    EXPECT_DOUBLE_EQ(stat.get_average(), 7.0);
    EXPECT_EQ(out.str(), "3\n5\n7\n9\n");
    EXPECT_EQ(qar::stats::all.back(), &stat);
    EXPECT_THROW(qar::Stat("bad", -1), std::length_error);
}

}  // namespace
