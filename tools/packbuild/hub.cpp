#include "tools/packbuild/Pack.hpp"
namespace packbuild { void build_hub_scene(Pack&, const Sources&) {} }
