#include "render/RenderContext.hpp"

namespace qar {

thread_local int RenderContext::id = 0;
thread_local int RenderContext::offset = 0;

}  // namespace qar
