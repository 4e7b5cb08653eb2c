#include "tools/packbuild/Pack.hpp"
namespace packbuild { void build_sounds(Pack&, const Sources&) {} }
