// Fixed and portable mirrors.
#include "entities/mirrors.hpp"

#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
// Each mirror shape is registered twice, as a tile named without the P and as an item named with
// it, both with the same affector. The round tile goes under "Hidden".
struct Registration {
    Registration() {
        register_plain_tile<Mirror<Affectors::MirrorF>, "MirFS">("Mirrors");
        register_plain_tile<Mirror<Affectors::MirrorB>, "MirBS">("Mirrors");
        register_plain_tile<Mirror<Affectors::Round>, "MirO">("Hidden");
        register_plain_item<"PMirFS">("Misc", nullptr, Affectors::MirrorF);
        register_plain_item<"PMirBS">("Misc", nullptr, Affectors::MirrorB);
        register_plain_item<"PMirO">("Misc", nullptr, Affectors::Round);
    }
} registration;
}  // namespace
}  // namespace qar::ent
