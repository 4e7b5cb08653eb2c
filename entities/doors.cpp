// The doors family: keys and locks, condition doors, colour doors and colour
// locks, pegs, containers and their switches. Registered with their bases;
// their rules arrive with the doors issue and until then each kind answers as
// its base.
#include "entities/doors.hpp"
#include "entities/fixtures.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

namespace {

class HappyDoor : public BaseDoor {};
class ColourDoor : public Wall {};
class ExColourDoor : public Floor {};
class ColourLock : public ShootableWall {};

struct Registration {
    Registration() {
        register_plain_item<"Key">("Doors");
        register_plain_tile<Wall, "Lock">("Doors");
        register_plain_tile<BaseDoor, "Customs">("Doors");
        register_plain_tile<BaseDoor, "Safety">("Doors");
        register_plain_tile<HappyDoor, "HappyDoor">("Doors");
        register_plain_tile<HappyDoor, "SadDoor">("Doors");
        register_plain_tile<ColourDoor, "Door1">("Doors");
        register_plain_tile<ColourDoor, "Door2">("Doors");
        register_plain_tile<ColourDoor, "Door3">("Doors");
        register_plain_tile<ColourDoor, "Door4">("Doors");
        register_plain_tile<ExColourDoor, "ExDoor1">("Hidden");
        register_plain_tile<ExColourDoor, "ExDoor2">("Hidden");
        register_plain_tile<ExColourDoor, "ExDoor3">("Hidden");
        register_plain_tile<ExColourDoor, "ExDoor4">("Hidden");
        register_plain_tile<ColourLock, "Lock1">("Doors");
        register_plain_tile<ColourLock, "Lock2">("Doors");
        register_plain_tile<ColourLock, "Lock3">("Doors");
        register_plain_tile<ColourLock, "Lock4">("Doors");
        register_plain_tile<BaseFloor, "SpentColourLock">("Hidden");
        register_plain_tile<ShootableWall, "CLockdown">("Doors");
        register_plain_tile<Wall, "PegU">("Doors");
        register_plain_tile<BaseFloor, "PegD">("Doors");
        register_plain_tile<ShootableWall, "Switcher">("Doors");
        register_plain_tile<Wall, "ContU">("Doors");
        register_plain_tile<BaseFloor, "ContD">("Hidden");
        register_plain_tile<ShootableWall, "Raiser">("Doors");
    }
} registration;

}  // namespace
}  // namespace qar::ent
