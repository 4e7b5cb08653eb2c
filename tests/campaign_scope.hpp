#pragma once
// Games made while a CampaignScope lives carry the campaign's part (the
// progress record, the endless level, the unlocks), as the program's do;
// the hooks are put back as they were when it goes.
#include "campaign/GameProgress.hpp"
#include "engine/Game.hpp"
#include "entities/player.hpp"

namespace qar::test {

struct CampaignScope {
    Game::CampaignMaker saved_maker = Game::make_campaign;
    void (*saved_arrival)(ent::Player&) = ent::Player::arrival_hook;
    CampaignScope() { install_campaign(); }
    ~CampaignScope() {
        Game::make_campaign = saved_maker;
        ent::Player::arrival_hook = saved_arrival;
    }
    CampaignScope(const CampaignScope&) = delete;
    CampaignScope& operator=(const CampaignScope&) = delete;
};

}  // namespace qar::test
