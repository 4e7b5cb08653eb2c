#include "tools/packbuild/Pack.hpp"
namespace packbuild { void build_images(Pack&, const Sources&) {} }
