#pragma once
// Measures of legibility on the last rasterised interface frame: the
// contrast of text with what is behind it (as accessibility guidelines
// define it, from relative luminance), with the frame laid over a scene of
// one colour as the view composites it, and the horizontal extent of a
// label's ink.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/GUI.hpp"

namespace qar::test {

struct Rgb {
    double r, g, b;
};

inline double luminance(Rgb c) {
    auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrast(Rgb a, Rgb b) {
    double x = luminance(a), y = luminance(b);
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

// The frame's pixel (premultiplied) laid over the scene colour.
inline Rgb over(const vg::FrameImage& f, int x, int y, Rgb scene) {
    const std::uint8_t* p = f.pixels + static_cast<std::ptrdiff_t>(y) * f.stride + x * 4;
    const double k = 1 - p[3] / 255.0;
    return {p[2] + k * scene.r, p[1] + k * scene.g, p[0] + k * scene.b};
}

// The contrast of the text in the box [x0, x1) x [y0, y1) with what is
// behind it: the box's most common colour is the background, and the
// text's fully covered pixels are those that differ from it the most.
inline double text_contrast(int x0, int y0, int x1, int y1, Rgb scene) {
    const vg::FrameImage f = GUI::frame_image();
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = std::max(y0, 0); y < std::min(y1, f.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, f.width); ++x) {
            const Rgb c = over(f, x, y, scene);
            ++counts[{int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b))}];
        }
    if (counts.empty()) return 0;
    const auto mode = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    const Rgb back{double(std::get<0>(mode)), double(std::get<1>(mode)), double(std::get<2>(mode))};
    double most = 1;
    for (const auto& [c, n] : counts)
        most = std::max(most, contrast({double(std::get<0>(c)), double(std::get<1>(c)), double(std::get<2>(c))}, back));
    return most;
}

// A label's contrast as a reader meets it: in each column of the box
// [x0, x1) x [y0, y1), the pixel that stands out most from the strips just
// above and below the box (against the nearer of the two), over the columns
// that hold ink (at least a quarter of the label's best contrast); the
// worst tenth of those columns gives the figure. `scene(x, y)` is what the
// view shows behind the interface.
template <class Scene>
double label_contrast(int x0, int y0, int x1, int y1, Scene scene) {
    const vg::FrameImage f = GUI::frame_image();
    constexpr int strip = 3;
    if (x0 < 0 || y0 < strip || x1 > f.width || y1 + strip > f.height) return 0;
    auto at = [&](int x, int y) { return over(f, x, y, scene(x, y)); };
    std::vector<double> columns;
    for (int x = x0; x < x1; ++x) {
        double best = 1;
        for (int y = y0; y < y1; ++y) {
            const Rgb ink = at(x, y);
            double worst = 1e9;
            for (int s = 1; s <= strip; ++s)
                worst = std::min({worst, contrast(ink, at(x, y0 - s)), contrast(ink, at(x, y1 - 1 + s))});
            best = std::max(best, worst);
        }
        columns.push_back(best);
    }
    const double top = columns.empty() ? 1 : *std::max_element(columns.begin(), columns.end());
    std::vector<double> ink;
    for (const double c : columns)
        if (c >= 1 + (top - 1) / 4) ink.push_back(c);
    if (ink.empty()) return 1;
    std::sort(ink.begin(), ink.end());
    return ink[ink.size() / 10];
}

// The leftmost and rightmost column in [x0, x1) x [y0, y1) holding a pixel
// that `is_ink` accepts (straight RGBA); {x1, x0} when none does.
template <class Ink>
std::pair<int, int> ink_extent(int x0, int y0, int x1, int y1, Ink is_ink) {
    const vg::FrameImage f = GUI::frame_image();
    int left = x1, right = x0;
    for (int y = std::max(y0, 0); y < std::min(y1, f.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, f.width); ++x) {
            const std::uint8_t* p = f.pixels + static_cast<std::ptrdiff_t>(y) * f.stride + x * 4;
            const int a = p[3];
            if (a == 0) continue;
            if (is_ink(p[2] * 255 / a, p[1] * 255 / a, p[0] * 255 / a, a)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return {left, right};
}

}  // namespace qar::test
