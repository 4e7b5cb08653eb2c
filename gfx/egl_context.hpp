#pragma once
// A headless OpenGL 3.3 core context made current on the calling thread,
// with no window and no X server: EGL on Mesa's surfaceless platform, or on
// the first EGL device when that platform is missing. Internal to gfx.
#include <string>

namespace qar::gfx::detail {

class EglContext {
public:
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext() { destroy(); }

    // Makes the context and makes it current; false with a reason on failure.
    bool create(std::string& error);
    void destroy();

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace qar::gfx::detail
