#pragma once
// One level of the service or of the player's own ("gorvale-level"): title,
// author, thumbnail, best and own plays, difficulty, and the buttons to
// play, edit, see the top plays, publish and delete; and the top plays of a
// published level ("gorvale-leaderboard").
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/Gorvale.hpp"
#include "ui/GorvalePage.hpp"

namespace qar {

class LocalLevel;

// The difficulty label and gauge value (1 hardest, 0 easiest) of a level
// whose plays end in wins at the ratio r (wins / plays).
struct Difficulty {
    const char* label;
    double value;
    vg::Color colour;
};
Difficulty difficulty_of(double r);

class GorvalePageLevel final : public GorvalePage {
public:
    int local_index = -1;
    Level level{};
    bool proven = false;
    Gorvale::LevelMeta meta;
    Gorvale::Leaderboard leaderboard;
    Gorvale::MyWin my_win;
    int edit_index = -1;
    bool ready = false;
    bool got_meta = false, got_leaderboard = false, got_my_win = false;

    void enter(const char* arg) override;
    using Page::enter;
    // Esc goes back, also while the page is still loading.
    void cancel() override { pop(); }
    void popped_from(const char* name) override;
    void ui() override;

    void got();
    void check_for_proof();
    static bool valid_proof_at(const std::filesystem::path& path, const char* id, const char* instance);
    static bool valid_proof_at(const std::filesystem::path& path, const LocalLevel& level);
    void show_play(double x, double y, double w, double h, const char* label, const char* name, int frames);
    void show_difficulty(double x, double y, double w, double h, const char* label, double value, vg::Color colour);
    void edit_published_level();
    void publish();
    void publish_changes();

    // A publication on its way, and what its reply acts on: the level as it
    // was when it was sent, whatever the page shows by the time it comes.
    struct Publication {
        std::string shown;  // the page's argument for the level: own identity, or published number
        std::filesystem::path proof;  // an own level's proof
        int gorvale_id = 0;           // a local edit's published level
    };
    void published(const Publication& sent, const Gorvale::PublishResult& result);
    void changes_published(const Publication& sent, const Gorvale::PublishResult& result);

private:
    // The level shown, as its page argument ("own identity" or the published
    // number in decimal): what a publication's reply is matched against.
    std::string shown_;
    // The transport holds each publication's reply function, and with it
    // the record, while the publication is under way; it lets the function
    // go once the reply or the failure has been handled (the error page
    // keeps only the failure's text). An expired entry is a publication that
    // has ended, whichever way.
    std::vector<std::weak_ptr<const Publication>> sent_;

    bool own() const { return local_index >= 0; }
    // The current page, showing that level.
    bool showing(const std::string& shown) const;
    // A publication of the level shown is under way: nothing may change it
    // (edit, play, delete, publish again) before its reply has acted on it.
    bool publishing();
    // Finds the level shown again after a reply changed the stores, where
    // every index may have moved.
    void find_again();
    bool author_is_player() const { return !own() && Gorvale::user.id != 0 && meta.author == Gorvale::user.id; }
    void play_action();
    void edit_action();
    void card(float x, float y, float w, float h);
    void author_line(const Gorvale::LevelMeta& m);
};

class GorvalePageLeaderboard final : public GorvalePage {
public:
    static constexpr int rows = 10;

    Gorvale::LevelMeta meta;
    Gorvale::Leaderboard leaderboard;
    char times[rows][64] = {};
    char dates[rows][64] = {};

    void enter(const char* arg) override;
    using Page::enter;
    void popped_from(const char* name) override;
    void ui() override;
    void cancel() override { pop(); }

    // The age of a service time stamp, as of `now`.
    static void format_date(char* buffer, int size, const char* stamp, std::time_t now);
    static void format_date(char* buffer, int size, const char* stamp) {
        format_date(buffer, size, stamp, std::time(nullptr));
    }
    void watch(int row);
};

}  // namespace qar
