#pragma once
// Words for the player about their files that the game could not put right
// by itself (a folder it could not make, a store it could not read). They
// are logged at once and wait until the interface can show them.
#include <string>

namespace qar {

// How often one text is told.
enum class Telling {
    OncePerRun,
    // As OncePerRun, but told again in each occasion (see NoticeOccasion),
    // once within it: what a win lost is told at every win.
    OncePerOccasion,
};

// Logs the text and queues it for the player; a text already queued, or
// told before as `telling` allows, is not queued again.
void tell_player(const std::string& text, Telling telling = Telling::OncePerRun);

// Something the player does that a notice may be about, such as a win,
// while it lives. An occasion begun within another is part of it.
class NoticeOccasion {
public:
    NoticeOccasion();
    ~NoticeOccasion();
    NoticeOccasion(const NoticeOccasion&) = delete;
    NoticeOccasion& operator=(const NoticeOccasion&) = delete;
};

// Takes the oldest queued text; false when none waits.
bool next_player_notice(std::string& text);

// Forgets every text, queued or shown, as at start-up (tests).
void reset_player_notices();

}  // namespace qar
