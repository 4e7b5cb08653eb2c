// The laser manipulator item. Registered; its beam splitting arrives with the
// laser family.
#include "entities/item.hpp"

namespace qar::ent {
namespace {
struct Registration {
    Registration() { register_plain_item<"PManip">("Guns", nullptr, 3); }
} registration;
}  // namespace
}  // namespace qar::ent
