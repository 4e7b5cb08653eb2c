// Fonts and text of the vector layer.
#include "vg_fixture.hpp"

namespace qar::vg::test {
namespace {
}  // namespace
}  // namespace qar::vg::test
