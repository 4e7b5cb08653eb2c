// A map that loads is played for a few hundred ticks, the player walking,
// picking up and using items as the first bytes say: nothing the map holds
// may crash the rules, and the map still saves afterwards.
#include <istream>

#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "entities/player.hpp"
#include "fuzz_input.hpp"

namespace {

constexpr std::size_t move_bytes = 16;
constexpr int ticks_per_move = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    if (size < move_bytes) return 0;
    qar::membuf buf(data + move_bytes, size - move_bytes);
    std::istream in(&buf);
    std::unique_ptr<qar::Map> map;
    try {
        map = qar::load_map(in);
    } catch (const std::exception&) {
        return 0;
    }
    for (std::size_t m = 0; m < move_bytes; ++m) {
        {
            qar::MapScope scope(map.get());
            if (qar::ent::Player* p = qar::ent::Player::get_instance(map.get())) {
                const unsigned move = data[m] & 7;
                if (move < 4)
                    p->e_set_player_intent(qar::Direction(int(move)));
                else if (move == 4)
                    p->e_pickup_drop();
                else if (move == 5)
                    p->e_use_item();
                else
                    p->e_set_player_intent(qar::Direction::nowhere);
            }
        }
        for (int t = 0; t < ticks_per_move; ++t) {
            map->process();
            map->remove_dead_entities();
        }
    }
    try {
        qar::save_map_bytes(map.get());
    } catch (const std::length_error&) {
        // A cell that filled past what a file can hold.
    }
    return 0;
}
