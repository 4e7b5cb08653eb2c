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
std::vector<std::string> told;              // every text of the run, so each is told once
std::vector<std::string> told_in_occasion;  // the OncePerOccasion texts of the open occasion
int occasions = 0;                          // how deep the open occasions are

bool has(const auto& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

void tell_player(const std::string& text, Telling telling) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (has(queued, text)) return;
        if (telling == Telling::OncePerOccasion && occasions > 0) {
            if (has(told_in_occasion, text)) return;
            told_in_occasion.push_back(text);
        } else if (has(told, text)) {
            return;
        }
        if (!has(told, text)) told.push_back(text);
        queued.push_back(text);
    }
    log << "Told the player: " << text << "\n";
}

NoticeOccasion::NoticeOccasion() {
    std::lock_guard<std::mutex> lock(mutex);
    if (occasions++ == 0) told_in_occasion.clear();
}

NoticeOccasion::~NoticeOccasion() {
    std::lock_guard<std::mutex> lock(mutex);
    --occasions;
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
    told_in_occasion.clear();
}

}  // namespace qar
