#include "campaign/GameProgress.hpp"

#include <memory>

#include "campaign/Superstructure.hpp"
#include "campaign/Unlock.hpp"
#include "engine/Game.hpp"

namespace qar {

namespace {

// The built-in level of the endless level generator: level 104.
constexpr std::uint64_t endless_level = 833;
constexpr std::uint64_t low_35_bits = (std::uint64_t(1) << 35) - 1;

class GameProgress final : public GameCampaign {
public:
    Quest quest;
    int begun = 0;  // the built-in level begun since the last level was chosen

    void level_chosen(Level level) override {
        begun = 0;
        g_superstructure.set_enabled((level.value() & low_35_bits) == endless_level);
    }
    void map_adopted(Map*) override { g_superstructure.init_map(); }
    void begin_level(int n, Map* map) override {
        quest.begin_level(n, map);
        begun = n;
    }
    // The event belongs to the built-in level begun last (the level checker
    // begins levels on maps it adopts itself, without choosing them).
    void event(int) override {
        const Game* game = Game::current();
        quest.event_of(begun, game ? game->get_map() : nullptr);
    }
    void won(int n, Level level, Map* map, bool hardball) override {
        // Built-in levels have a byte each; entry 0 stands for every level
        // that is not built-in (n is 0 for them).
        if (n >= 0 && n < Quest::levels) {
            quest.level_flags[n] |= Quest::won;
            quest.save();
            if (hardball && !(quest.level_flags[n] & Quest::won_hardball)) {
                quest.level_flags[n] |= Quest::won_hardball;
                quest.save();
                if (quest.hard_balls < 255) ++quest.hard_balls;
                quest.save();
            }
        }
        Unlock::level_won(level, map);
    }
    void end_level(int n, const LevelResult& result, Map* map) override { quest.end_level(n, result, map); }
    int hard_balls() const override { return quest.hard_balls; }
};

}  // namespace

std::unique_ptr<GameCampaign> make_game_progress() { return std::make_unique<GameProgress>(); }

Quest* quest_of(Game& game) {
    auto* progress = dynamic_cast<GameProgress*>(&game.campaign());
    return progress ? &progress->quest : nullptr;
}

}  // namespace qar
