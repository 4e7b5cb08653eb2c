#pragma once
// "update": the first page of a normal start. It runs the update worker
// while shown, tells what the worker does, offers to skip a slow check,
// shows the download's progress, installs a ready update (the program then
// restarts) and otherwise leads to "login".
#include <memory>

#include "ui/Page.hpp"
#include "updater/Updater.hpp"

namespace qar {

// The update worker's network: the program's network layer, whose pump on
// the main thread completes the worker's blocking GETs.
UpdateTransport network_update_transport();

class UpdatePage : public Page {
public:
    std::unique_ptr<Updater> updater;
    float fade_delay = 0;
    float elapsed = 0;

    using Page::enter;
    void enter() override;
    void leave() override;
    void process(float dt) override;
    void ui() override;
    void cancel() override;

    // How an install ends the program; tests replace it.
    UpdateSystem install_system = system_update_system();
    // The key updates must be signed with; tests replace it.
    std::array<unsigned char, 32> update_key = built_in_update_key();
};

}  // namespace qar
