#pragma once
// The verbs that draw need the whole game view (SDL, GL, Cairo, fonts,
// audio): they live in a program of their own, qartool-draw, which qartool
// runs in its place for them, so that every other verb starts without
// loading any of it.
namespace qartool::draw_verbs {

inline constexpr const char* program = "qartool-draw";

inline constexpr const char* render_usage =
    "render LEVEL OUT.png [--size WxH] [--ticks N] [--moves \"R R U\"] [--ambience NAME] | "
    "render --hub OUT.png | render --menu OUT.png | render --sheet OUT.png [--columns N]";
inline constexpr const char* selftest_usage = "render-selftest OUT.png";

}  // namespace qartool::draw_verbs
