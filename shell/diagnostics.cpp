/*
 * Holds the diagnostics' shared state. The profiler matches begin and end to sections by their
 * order within a frame: begin stores a start time, end turns it into the elapsed time and moves
 * on, and frame writes one CSV row and rewinds. Each Stat lists itself in stats::all while it
 * lives.
 */
#include "shell/diagnostics.hpp"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "shell/system.hpp"

namespace qar {

std::vector<std::string> EventLog;

namespace profiler {

namespace {

constexpr int history_length = 60;

struct Section {
    const char* name = nullptr;
    double value = 0;
    double history[history_length] = {};
};

std::vector<Section> g_sections;
std::size_t g_section_number = 0;
int g_history_index = 0;
bool g_enabled = false;
bool g_started = false;
std::ofstream g_output;

}  // namespace

// frame writes only while the stream is open and good, so a path that cannot be opened leaves
// timing on without output.
void init(const std::string& path) {
    g_output.open(path, std::ios::out | std::ios::trunc);
    init();
}

void init() {
    g_enabled = true;
    g_section_number = 0;
    g_started = false;
}

void reset() {
    g_output.close();
    g_sections.clear();
    g_section_number = 0;
    g_history_index = 0;
    g_enabled = false;
    g_started = false;
}

void begin(const char* name) {
    if (!g_enabled) return;
    // The first frame to reach a slot creates it and fixes its name pointer; every later frame
    // must pass the same pointer.
    if (g_section_number >= g_sections.size()) {
        g_sections.resize(g_section_number + 1);
        g_sections[g_section_number].name = name;
    }
    Section& s = g_sections[g_section_number];
    if (s.name != name) throw std::runtime_error("Profiler is confused");
    s.value = system::time();
}

void end() {
    // An end with no section begun at this slot does nothing.
    if (!g_enabled || g_section_number >= g_sections.size()) return;
    Section& s = g_sections[g_section_number];
    s.value = system::time() - s.value;
    s.history[g_history_index] = s.value;
    ++g_section_number;
}

void frame() {
    if (!g_enabled) return;
    if (g_output.good() && g_output.is_open()) {
        // The header is written once, from the sections known when the first row is written.
        if (!g_started) {
            for (std::size_t i = 0; i < g_sections.size(); ++i) g_output << (i ? "," : "") << g_sections[i].name;
            g_output << "\n";
            g_started = true;
        }
        for (std::size_t i = 0; i < g_sections.size(); ++i) g_output << (i ? "," : "") << g_sections[i].value * 1000;
        g_output << "\n" << std::flush;
    }
    g_section_number = 0;
    g_history_index = (g_history_index + 1) % history_length;
}

}  // namespace profiler

namespace stats {
std::vector<Stat*> all;
}

Stat::Stat(const char* name, int capacity) : samples_(capacity < 0 ? throw std::length_error("circular_buffer") : std::size_t(capacity)), name_(name) {
    stats::all.push_back(this);
}

Stat::~Stat() { std::erase(stats::all, this); }

void Stat::div() {
    record(accumulator_);
    accumulator_ = 0;
}

// When the buffer is full, boost's push_back drops the oldest sample.
void Stat::record(double x) {
    samples_.push_back(x);
    if (out_) *out_ << x << "\n";
}

double Stat::get_average() const {
    return std::accumulate(samples_.begin(), samples_.end(), 0.0) / double(samples_.size());
}

void convolve(int width, int height, const float* src, float* dst, int kernel_width, int kernel_height,
              const float* kernel) {
    // Maps any index into 0..n-1, negatives included: wrap(-1, 5) is 4.
    auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = 0; k < kernel_height; ++k)
                for (int l = 0; l < kernel_width; ++l)
                    sum += kernel[k * kernel_width + l] *
                           src[wrap(y + k - kernel_height / 2, height) * width + wrap(x + l - kernel_width / 2, width)];
            // A NaN sum fails both comparisons and is stored as 0.
            dst[y * width + x] = sum > 1 ? 1.0f : (sum >= 0 ? sum : 0.0f);
        }
    }
}

}  // namespace qar
