#include "tools/packbuild/Pack.hpp"
namespace packbuild { void build_meshes(Pack&, const Sources&) {} }
