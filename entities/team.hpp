#pragma once
// Team floors and team doors. A team floor belongs to side "Team1" or
// "Team2" and is won over by what arrives on it; the map counts each side's
// floors, and a team door opens while the other side holds none.
namespace qar {
class Archetype;
}

namespace qar::ent {

extern Archetype* Team1_a;
extern Archetype* Team2_a;
extern Archetype* Team1Lock_a;
extern Archetype* Team2Lock_a;
extern Archetype* TeamTurner_a;

// Pings the cell of every team door of the current map, in sweep order.
void ping_doors();

}  // namespace qar::ent
