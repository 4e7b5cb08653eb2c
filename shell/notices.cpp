#include "shell/notices.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "shell/log.hpp"

namespace qar {

namespace {

// Files are read from the update worker's thread as well as the main one.
std::mutex mutex;
std::deque<std::string> queued;
std::vector<std::string> told;  // every text of the run, so each is told once

}  // namespace

void tell_player(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(told.begin(), told.end(), text) != told.end()) return;
        told.push_back(text);
        queued.push_back(text);
    }
    log << "Told the player: " << text << "\n";
}

bool next_player_notice(std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    if (queued.empty()) return false;
    text = std::move(queued.front());
    queued.pop_front();
    return true;
}

void reset_player_notices() {
    std::lock_guard<std::mutex> lock(mutex);
    queued.clear();
    told.clear();
}

}  // namespace qar
