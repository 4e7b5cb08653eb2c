// Remote control: receivers, buttons and the remote item. Registered with
// their bases; the signalling rules arrive with their issue.
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {
struct Registration {
    Registration() {
        register_plain_tile<Wall, "Receiver">("Fixtures");
        register_plain_tile<BaseFloor, "Button">("Misc");
        register_plain_item<"RC">("Misc");
    }
} registration;
}  // namespace
}  // namespace qar::ent
