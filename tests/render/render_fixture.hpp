#pragma once
// A headless renderer on llvmpipe for the render tests, with the programs
// and uniforms loaded from the embedded asset pack.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"
#include "render/shaders.hpp"

namespace qar::test {

// Keeps the layer's failure reports; shader compile and link errors arrive here.
class FatalLog : public gfx::CallbackI {
public:
    std::vector<std::string> fatals;
    void fatal(const char*, std::uint16_t, gfx::Fatal::Enum code, const char* text) override {
        if (code != gfx::Fatal::DebugCheck) fatals.emplace_back(text);
    }
    void trace_vargs(const char*, std::uint16_t, const char* format, va_list args) override {
        std::vfprintf(stderr, format, args);
    }
};

class RenderTest : public ::testing::Test {
protected:
    FatalLog reports;

    void SetUp() override {
        // Every machine draws alike on the software rasteriser.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        gfx::Init in;
        in.resolution.width = 64;
        in.resolution.height = 64;
        in.callback = &reports;
        ASSERT_TRUE(gfx::init(in));
        init_uniforms();
        init_programs();
    }
    void TearDown() override {
        cleanup_uniforms();
        cleanup_programs();
        gfx::shutdown();
    }
};

}  // namespace qar::test
