// The level compiler runs before the asset pack exists: it reads no level
// from the pack, so the pack reader has no pack to give.
#include <stdexcept>

#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar::system {

const Packfile& get_packfile() { throw std::logic_error("The level compiler has no asset pack"); }

}  // namespace qar::system
