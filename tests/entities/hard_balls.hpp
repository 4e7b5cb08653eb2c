#pragma once
// Games made while a HardBalls lives carry a campaign part whose record holds
// the given number of hard balls, which the pedestals read.
#include <memory>

#include "engine/Game.hpp"

namespace qar::test {

class HardBalls {
public:
    explicit HardBalls(int balls) : saved_(Game::make_campaign) {
        count() = balls;
        Game::make_campaign = [] { return std::unique_ptr<GameCampaign>(new Record); };
    }
    ~HardBalls() { Game::make_campaign = saved_; }
    HardBalls(const HardBalls&) = delete;
    HardBalls& operator=(const HardBalls&) = delete;

private:
    struct Record final : GameCampaign {
        int hard_balls() const override { return count(); }
    };
    static int& count() {
        static int balls = 0;
        return balls;
    }
    Game::CampaignMaker saved_;
};

}  // namespace qar::test
