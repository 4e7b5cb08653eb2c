#pragma once
// Developer diagnostics that stay in the program: a per-frame section
// profiler (off unless enabled), rolling statistics, a wrap-around 2D
// convolution and the per-frame event log.
#include <boost/circular_buffer.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace qar {

namespace profiler {
// Enables the profiler and writes a CSV table of section times (ms) to path.
void init(const std::string& path);
// Enables the profiler without output.
void init();
// Sections must be begun in the same order every frame with the same name
// texts (compared by address); otherwise begin raises "Profiler is confused".
void begin(const char* name);
void end();
void frame();
// Off again, with no sections and no output, as at start-up (tests).
void reset();
}  // namespace profiler

class Stat {
public:
    Stat(const char* name, int capacity);
    ~Stat();
    Stat(const Stat&) = delete;
    Stat& operator=(const Stat&) = delete;

    void inc(double x) { accumulator_ += x; }
    void div();
    void record(double x);
    double get_average() const;
    void set_output(std::ostream* out) { out_ = out; }

private:
    boost::circular_buffer<double> samples_;
    double accumulator_ = 0;
    const char* name_;
    std::ostream* out_ = nullptr;
};

namespace stats {
extern std::vector<Stat*> all;
}

// dst = src convolved with the kernel, wrapping at every edge, clamped to 0..1.
void convolve(int width, int height, const float* src, float* dst, int kernel_width, int kernel_height,
              const float* kernel);

// Emptied by the main loop at the start of each frame's event handling.
extern std::vector<std::string> EventLog;

}  // namespace qar
