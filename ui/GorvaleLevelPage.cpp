/*
 * Draws and drives the page for one level, and the top-ten page reached from it. The level is
 * either the player's own unpublished level, entered with a 16-character identity, or a published
 * one, entered with a positive service number. For a published level, enter starts three service
 * requests. Each reply sets its flag and calls got, which marks the page ready only once all three
 * are in, then looks for a local edit and checks its proof. check_for_proof reads the proof file's
 * head and, when it does not match the current instance, replays it in the game to test it again.
 * Each publication keeps its own record, held weakly in sent_, so publishing() can hold the page
 * on a spinner while one for the shown level is pending.
 */
#include "ui/GorvaleLevelPage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "audio/audio.hpp"
#include "engine/Game.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/VerifyReplay.hpp"
#include "engine/View.hpp"
#include "engine/grid.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/GorvaleDownload.hpp"
#include "ui/PlayPages.hpp"
#include "ui/PreviewImage.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

// Easing passed to wipe_in: it returns its input unchanged, so the wipe moves at a constant rate.
float linear(float t) { return t; }

// Card fill, plus white at two strengths: bright for names, titles and times, faint for the small
// labels above them.
const vg::Color card_colour = vg::rgba(6, 5, 7, 255);
const vg::Color black = vg::rgba(0, 0, 0, 255);
const vg::Color bright = vg::rgba(255, 255, 255, 240);
const vg::Color faint = vg::rgba(255, 255, 255, 64);

// Text on a card is made smaller where it would be wider than `room`.
void write_text(vg::Context* ctx, float x, float y, float size, vg::Color colour, int align, const char* s,
                float room = 0) {
    vg::font_face_id(ctx, Font::Futura);
    // With no room given (0 by default) the size is used exactly as passed.
    if (room > 0)
        fit_font_size(ctx, s, size, room);
    else
        vg::font_size(ctx, size);
    vg::fill_color(ctx, colour);
    vg::text_align(ctx, align);
    vg::text(ctx, x, y, s);
}

// Each call is its own path, filled at once, so the colour applies to this shape alone.
void fill_rounded(vg::Context* ctx, float x, float y, float w, float h, float r, vg::Color c) {
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x, y, w, h, r);
    vg::fill_color(ctx, c);
    vg::fill(ctx);
}

// The author's name as a link to the user page, with the flag before it.
void author_link(GorvalePage& page, vg::Context* ctx, const Gorvale::LevelMeta& m) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 24);
    vg::text_align(ctx, vg::Align::Center | vg::Align::Top);
    // The font, size and alignment set above must be in place before link, since it draws the name
    // with the current state. On a click the author's user page is pushed.
    if (page.link(400, 45, m.author_name.c_str()))
        page.push(("gorvale-user?b," + std::to_string(m.author)).c_str());
    // The font state is set again before measuring, so the bounds match the name as drawn. The
    // flag sits 30 left of the text's left edge and is 20 wide, leaving a 10-unit gap.
    float bounds[4] = {};
    vg::font_size(ctx, 24);
    vg::text_align(ctx, vg::Align::Center | vg::Align::Top);
    vg::text_bounds(ctx, 400, 45, m.author_name.c_str(), nullptr, bounds);
    page.flag(bounds[0] - 30, 54, 20, 10, m.author_country.c_str());
}

// What a proof's head holds: the key/value block after the magic and the
// version byte.
struct ProofHead {
    // Missing: no file. Read: kv holds the block. Damaged: problem says why. TooNew: the version
    // byte is 3 or more.
    enum Status { Missing, Read, Damaged, TooNew };
    Status status = Missing;
    std::string problem;  // why it is Damaged
    KeyVal kv;
};

ProofHead read_proof_head(const std::filesystem::path& path) {
    const UserFile file = read_user_file(path);
    // A default ProofHead has status Missing, an empty problem and no keys.
    if (file.status == UserFile::Missing) return {};
    if (file.status == UserFile::Damaged) return {ProofHead::Damaged, file.problem, {}};
    // At least seven bytes are needed: six of magic, then one version byte. The key/value block
    // starts at offset 7.
    if (file.bytes.size() < 7 || file.bytes.compare(0, 6, "QARDQR") != 0) return {ProofHead::Damaged, "not a proof", {}};
    // Versions 0 to 2 are read. The cast keeps a byte above 127 from reading as negative where
    // char is signed.
    if (std::uint8_t(file.bytes[6]) >= 3) return {ProofHead::TooNew, {}, {}};
    std::istringstream in(file.bytes.substr(7));
    KeyVal kv = read_keyval(in);
    // A failed stream after read_keyval means the block ended early.
    if (!in) return {ProofHead::Damaged, "cut short", {}};
    return {ProofHead::Read, {}, std::move(kv)};
}

}  // namespace

// Maps r, the share of plays that were wins, to a label, a gauge fill v and a colour. r passes
// through five bands, each stretched to 0.2 of g. Example: r = 0.05 is Medium, g = 0.4 +
// 0.018·0.2/0.031 ≈ 0.516, v ≈ 0.484.
Difficulty difficulty_of(double r) {
    const char* label;
    double g;
    // Every comparison with NaN is false, so an unplayed level's NaN reaches the last branch.
    if (r > 0.13) {
        label = "Very Easy", g = 0.8 + (r - 0.13) * 0.2 / 0.87;
    } else if (r > 0.063) {
        label = "Easy", g = 0.6 + (r - 0.063) * 0.2 / 0.067;
    } else if (r > 0.032) {
        label = "Medium", g = 0.4 + (r - 0.032) * 0.2 / 0.031;
    } else if (r > 0.013) {
        label = "Hard", g = 0.2 + (r - 0.013) * 0.2 / 0.019;
    } else {
        // Also a level nobody has played (r not a number): the hardest gauge.
        label = "Very Hard", g = std::isnan(r) ? 0 : r * 0.2 / 0.013;
    }
    const double v = 1 - g;
    const double a = 1.57 * v;
    // The angle 1.57·v runs from 0 to about a right angle. Red rises with v and green falls. For v
    // ≈ 0.484, a ≈ 0.760, which gives red 166 and green 175. At v = 1, red is 241 and green 0.
    return {label, v, vg::rgba(std::uint8_t(int(std::sin(a) * 242)), std::uint8_t(int(std::cos(a) * 242)), 1, 255)};
}

// --- Entering -----------------------------------------------------------------------

void GorvalePageLevel::enter(const char* arg) {
    show_menu("gorvale");
    // A 16-character argument is an own level's identity. Anything else must parse as a positive
    // service number.
    if (arg && std::strlen(arg) == 16) {
        // Clearing these keeps a previously shown published level's best player and "YOU" cards
        // off an own level, since ui draws them whenever they are present.
        leaderboard.entries.clear();
        my_win.found = false;
        local_index = LocalLevel::find_identity(arg);
        if (local_index < 0) {
            // A level deleted meanwhile: every use of the index would end
            // the program, so there is nothing to show.
            std::printf("No own level %s\n", arg);
            pop();
            return;
        }
        shown_ = arg;
        edit_index = -1;
        // An own level needs no service reply, so the page is ready at once.
        ready = true;
        level = Level::make(Level::Own, local_index);
        std::printf("Entering GorvalePageLevel for local identity %s (index %i)\n", arg, local_index);
        check_for_proof();
        return;
    }
    int identity = 0;
    char end = 0;
    // Exactly one conversion must succeed. For "12x", %c fills end and sscanf returns 2, so the
    // argument is rejected. %i also accepts hex and octal prefixes.
    if (!arg || std::sscanf(arg, "%i%c", &identity, &end) != 1 || identity <= 0) {
        log << "[ERROR] Bad argument for gorvale-level: " << (arg ? arg : "(null)") << "\n";
        replace("error?This link to the level service is broken.");
        return;
    }
    shown_ = std::to_string(identity);
    local_index = -1;
    edit_index = -1;
    // Until got sees all three flags set, ui shows only the spinner and Back.
    ready = got_meta = got_leaderboard = got_my_win = false;
    level = Level{};
    // The three replies may arrive in any order; each stores its part and lets got decide.
    Gorvale::get_level_meta(identity, [this](const Gorvale::LevelMeta& m) {
        meta = m;
        level = Level::make(Level::Service, meta.instance);
        got_meta = true;
        got();
    });
    Gorvale::get_leaderboard(identity, [this](const Gorvale::Leaderboard& l) {
        leaderboard = l;
        got_leaderboard = true;
        got();
    });
    Gorvale::get_my_win(identity, [this](const Gorvale::MyWin& w) {
        my_win = w;
        got_my_win = true;
        got();
    });
}

void GorvalePageLevel::got() {
    // Only the last reply to arrive gets past this test; the earlier two return here.
    if (!(got_meta && got_leaderboard && got_my_win)) return;
    ready = true;
    // A local edit of this published version, if any, decides which proof check_for_proof reads
    // and what Play and the preview use.
    edit_index = LocalEdit::find(meta.identity, meta.instance);
    check_for_proof();
}

void GorvalePageLevel::popped_from(const char* name) {
    // Coming back from playing or replaying fades the page in over half a second at constant
    // speed.
    if (std::strcmp(name, "playing") == 0 || std::strcmp(name, "replaying") == 0)
        get_host().wipe_in(0.5f, linear);
}

// --- Proofs -------------------------------------------------------------------------

bool GorvalePageLevel::valid_proof_at(const std::filesystem::path& path, const char* id, const char* instance) {
    // Only a fully read head counts. A missing, damaged or too new proof proves nothing.
    const ProofHead head = read_proof_head(path);
    if (head.status != ProofHead::Read) return false;
    // An absent key reads as an empty string, so a proof with no ID or IN fails a non-null
    // comparison.
    const auto value = [&](const char* key) {
        const auto it = head.kv.find(key);
        return it == head.kv.end() ? std::string() : it->second;
    };
    std::printf("proof.ID = %s\n", value("ID").c_str());
    std::printf("proof.IN = %s\n", value("IN").c_str());
    // A null id or instance skips that check; the edit path passes no id. Even with matches, only
    // an outcome OU of "W" proves the level.
    if (id && value("ID") != id) return false;
    if (instance && value("IN") != instance) return false;
    return value("OU") == "W";
}

bool GorvalePageLevel::valid_proof_at(const std::filesystem::path& path, const LocalLevel& lev) {
    std::printf("lev.ID = %s\n", lev.identity.c_str());
    std::printf("lev.IN = %s\n", lev.instance.c_str());
    return valid_proof_at(path, lev.identity.c_str(), lev.instance.c_str());
}

void GorvalePageLevel::check_for_proof() {
    proven = false;
    // A published level with no local edit has no proof of the player's to check; proven stays
    // false.
    if (!own() && edit_index < 0) return;
    const std::filesystem::path path =
        own() ? LocalLevel::get(local_index).get_proof_path() : LocalEdit::get(edit_index).get_proof_path();
    std::printf("Check for proof at %s\n", path.c_str());
    // A damaged proof proves nothing and is kept aside, as every damaged
    // file of the player's is; one of a newer version is left as it is.
    if (const ProofHead head = read_proof_head(path); head.status == ProofHead::Damaged) {
        set_aside(path, head.problem);
        return;
    } else if (head.status == ProofHead::TooNew) {
        std::printf("Proof from a newer version\n");
        return;
    }
    std::string instance;
    Level proof_level;
    // An own level is matched on both identity and instance. An edit is matched on its instance
    // alone.
    if (own()) {
        const LocalLevel& lev = LocalLevel::get(local_index);
        proven = valid_proof_at(path, lev);
        std::printf("Local level; proven=%i\n", int(proven));
        instance = lev.instance;
        proof_level = level;
    } else {
        const LocalEdit& edit = LocalEdit::get(edit_index);
        proven = valid_proof_at(path, nullptr, edit.instance.c_str());
        std::printf("Local edit; proven=%i\n", int(proven));
        instance = edit.instance;
        proof_level = Level::make(Level::Edit, edit_index);
    }
    // A proof whose head already matches is taken as it is. Otherwise the replay is run again
    // against the level as it now stands.
    if (proven) return;
    Game* game = get_game();
    // With no game to run the replay in, proven stays false and the file is left alone.
    if (!game) return;
    std::printf("Proof out-of-date; seeing if it still validates\n");
    ReplayVerdict verdict;
    // Sound is saved and switched off so the check plays silently. Both the normal and the
    // exception path restore it and pause the game again.
    const bool sound = audio::sound_on;
    try {
        game->set_level(proof_level, false);
        game->unpause();
        std::printf("Verifying replay\n");
        audio::sound_on = false;
        verdict = VerifyReplay(*game, path);
    } catch (const std::exception& e) {
        // A level that cannot be loaded proves nothing; its proof stays.
        audio::sound_on = sound;
        game->pause();
        log << "Can't check the proof: " << e.what() << "\n";
        return;
    }
    audio::sound_on = sound;
    game->pause();
    proven = verdict.ok;
    if (proven) {
        std::printf("Proof valid\n");
        // UpdateProof is given the current instance, so a replay that still wins is brought up to
        // date for the next check.
        UpdateProof(path, instance.c_str());
    } else {
        std::printf("Proof no longer valid: %s\n", verdict.error.c_str());
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing.
        std::filesystem::remove(path, ec);
    }
}

// --- Drawing ------------------------------------------------------------------------

void GorvalePageLevel::card(float x, float y, float w, float h) {
    // The shadow's area reaches 40 beyond each side, 30 above and 50 below the card.
    shadow(x, y, w, h, 5, x - 40, y - 30, w + 80, h + 80);
    fill_rounded(ctx, x, y, w, h, 10, card_colour);
}

// A card with a small label, a name, and a time in a 25-high black strip along its bottom.
void GorvalePageLevel::show_play(double x, double y, double w, double h, const char* label, const char* name,
                                 int frames) {
    const float X = float(x), Y = float(y), W = float(w), H = float(h);
    card(X, Y, W, H);
    vg::begin_path(ctx);
    // The 5-high rect over the strip's top edge squares its upper corners, so only the bottom
    // corners follow the card's rounding. One fill covers both sub-paths.
    vg::rounded_rect(ctx, X, Y + H - 25, W, 25, 10);
    vg::rect(ctx, X, Y + H - 25, W, 5);
    vg::fill_color(ctx, black);
    vg::fill(ctx);
    // Text may use the card's width less label_margin on each side.
    const float room = W - 2 * label_margin;
    write_text(ctx, X + W / 2, Y + 4, 14, faint, vg::Align::Center | vg::Align::Top, label, room);
    write_text(ctx, X + W / 2, Y + 24.5f, 18, bright, vg::Align::Center | vg::Align::Top, name, room);
    char time[64];
    format_time(time, sizeof time, frames);
    write_text(ctx, X + W / 2, Y + H - 12.5f, 18, bright, vg::Align::Center | vg::Align::Middle, time, room);
}

// The bottom 20 units hold a gauge: a coloured cap at the left, a black cap at the right, and
// between them a bar split at v. Example: W = 130 gives a 110-wide bar; v = 0.484 colours about 53
// of it and leaves about 57 black.
void GorvalePageLevel::show_difficulty(double x, double y, double w, double h, const char* label, double value,
                                       vg::Color colour) {
    const float X = float(x), Y = float(y), W = float(w), H = float(h), v = float(value);
    const float b = Y + H;
    card(X, Y, W, H);
    // Each cap is a 20-unit rounded square of radius 10 with its upper half painted over in the
    // card's colour, leaving a half-disc.
    fill_rounded(ctx, X, b - 20, 20, 20, 10, colour);
    fill_rect(ctx, X, b - 20, 20, 10, card_colour);
    fill_rounded(ctx, X + W - 20, b - 20, 20, 20, 10, black);
    fill_rect(ctx, X + W - 20, b - 20, 20, 10, card_colour);
    fill_rect(ctx, X + 10, b - 10, (W - 20) * v, 10, colour);
    fill_rect(ctx, X + 10 + (W - 20) * v, b - 10, (W - 20) * (1 - v), 10, black);
    // The card-coloured strip covers b-20 to b-5, so only a 5-high band of gauge and caps shows at
    // the card's bottom edge.
    fill_rounded(ctx, X, b - 20, W, 15, 5, card_colour);
    write_text(ctx, X + W / 2, Y + 4, 14, faint, vg::Align::Center | vg::Align::Top, "DIFFICULTY");
    write_text(ctx, X + W / 2, Y + H / 2, 26, bright, vg::Align::Center | vg::Align::Middle, label,
               W - 2 * label_margin);
}

// ui runs in more than one pass. Drawing is gated on Pass::Draw, while button, link, text_field
// and preview_image run in every pass so they can also take input.
void GorvalePageLevel::ui() {
    gorvale_background();
    // publishing() keeps the page on the spinner while a publication for the shown level is
    // pending.
    if (!ready || publishing()) {
        spinner(400, 225);
        // A service that never answers must not trap the player here.
        button(400, 400, 300, 45, "Back", 0, [this] { pop(); });
        return;
    }
    const bool published = !own();
    const std::string title = own() ? LocalLevel::get(local_index).title : meta.title;
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 32);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 240));
    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
    // Own levels, and published levels of the player's, get an editable title. A non-null result
    // is the new title: a published rename goes to the service and updates meta at once.
    if (own() || author_is_player()) {
        if (const char* t = text_field(210, 10, 380, 35, 400, 20, title.c_str(), FieldFlag::NoBox)) {
            if (published) {
                Gorvale::rename(meta.identity, t);
                meta.title = t;
            } else {
                LocalLevel::get(local_index).rename(t);
            }
        }
    } else if (pass == Pass::Draw) {
        vg::text(ctx, 400, 27, title.c_str());
    }
    if (published) author_link(*this, ctx, meta);
    // Holding alt shows the service numbers, the play, win and vote counts, and the update stamp
    // in the top-left corner.
    if (pass == Pass::Draw && alt_held) {
        char line[96];
        const auto at = [&](float y) { write_text(ctx, 60, y, 18, vg::rgba(0, 0, 0, 240), vg::Align::Left | vg::Align::Top, line); };
        std::snprintf(line, sizeof line, "PID: %i", meta.identity), at(10);
        std::snprintf(line, sizeof line, "PIN: %i", meta.instance), at(30);
        std::snprintf(line, sizeof line, "%iP %iW %iV", meta.num_plays, meta.num_wins, meta.votes), at(50);
        std::snprintf(line, sizeof line, "%s", meta.updated.c_str()), at(70);
    }
    if (pass == Pass::Draw) {
        shadow(210, 95, 380, 250, 5, 170, 65, 460, 330);
    }
    // With a local edit, the preview shows the edit rather than the published version.
    preview_image(210, 95, 380, 203, edit_index >= 0 ? Level::make(Level::Edit, edit_index) : level);
    if (pass == Pass::Draw) {
        vg::begin_path(ctx);
        vg::rounded_rect(ctx, 210, 292, 380, 53, 5);
        vg::rect(ctx, 210, 292, 380, 5);
        vg::fill_color(ctx, card_colour);
        vg::fill(ctx);
        write_text(ctx, 400, 317, 24, bright, vg::Align::Center | vg::Align::Middle, "Play");
        // The completion card and the best-player card share one spot. An own level clears the
        // leaderboard on entry, so only one of them shows.
        if (own()) {
            shadow(60, 95, 130, 70, 5, 20, 65, 210, 150);
            fill_rounded(ctx, 60, 95, 130, 70, 10, card_colour);
            write_text(ctx, 125, 130, 24, bright, vg::Align::Center | vg::Align::Middle,
                       proven ? "Complete" : "Not Complete", 130 - 2 * label_margin);
        }
        if (!leaderboard.entries.empty()) {
            const auto& best = leaderboard.entries.front();
            show_play(60, 95, 130, 70, "BEST PLAYER", best.username.c_str(), best.frames);
        }
        if (my_win.found) show_play(60, 185, 130, 70, "YOU", Gorvale::user.username.c_str(), my_win.frames);
        if (published) {
            // With no plays this divides 0 by 0, giving NaN, which difficulty_of shows as Very
            // Hard with a full gauge.
            const Difficulty d = difficulty_of(double(meta.num_wins) / double(meta.num_plays));
            show_difficulty(610, 95, 130, 70, d.label, d.value, d.colour);
        }
    }
    // The button is centred like the preview, so its 380 × 250 box covers the preview and its Play
    // strip, from 95 to 345.
    button(400, 220, 380, 250, "", ButtonFlag::NoBackground, [this] { play_action(); });

    struct Entry {
        const char* label;
        int flags;
        std::function<void()> action;
    };
    std::vector<Entry> row;
    row.push_back({"Back", 0, [this] { pop(); }});
    if (own() || author_is_player()) row.push_back({"Edit", 0, [this] { edit_action(); }});
    // push carries only a string, so meta and leaderboard are copied into the leaderboard page
    // before pushing, and its enter formats them. pages.at throws if that page is not registered.
    if (published) row.push_back({"Top 10", 0, [this] {
                                      auto* page = static_cast<GorvalePageLeaderboard*>(
                                          g_page_nvgui->pages.at("gorvale-leaderboard"));
                                      page->meta = meta;
                                      page->leaderboard = leaderboard;
                                      push("gorvale-leaderboard");
                                  }});
    // Both publish actions stay disabled until the level is proven.
    const int gated = proven ? 0 : ButtonFlag::Disabled;
    if (own() && g_enable_internet) row.push_back({"Publish", gated, [this] { publish(); }});
    if (author_is_player() && edit_index >= 0) {
        row.push_back({"Publish Chgs", gated, [this] { publish_changes(); }});
        row.push_back({"Discard Chgs", 0, [this] {
                           LocalEdit::get(edit_index).discard();
                           edit_index = -1;
                       }});
    }
    if (own()) row.push_back({"Delete", 0, [this] {
                                  LocalLevel::get(local_index).delete_();
                                  pop();
                              }});
    // Buttons are 130 wide with 20 between them, 150 a slot, and the row is centred on 400.
    // Example: with n = 3 the centres are 250, 400 and 550.
    const float n = float(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) {
        const float x = 400 - (150 * n - 20) / 2 + 65 + 150 * float(k);
        button(x, 400, 130, 60, row[k].label, row[k].flags, row[k].action);
    }
}

// --- Actions ------------------------------------------------------------------------

void GorvalePageLevel::play_action() {
    // A published level with no local edit is first fetched through gorvale-play. A local level or
    // edit is played directly, and ready is pushed only when play reports success.
    if (!own() && edit_index < 0) {
        push(("gorvale-play?" + GorvalePagePlay::argument(meta.instance, meta.author_country, meta.author_name)).c_str());
        return;
    }
    if (play(edit_index >= 0 ? Level::make(Level::Edit, edit_index) : level)) push("ready");
}

void GorvalePageLevel::edit_action() {
    // The cached preview is dropped before editing so the next draw shows the edited level.
    PreviewImage::invalidate(ctx, level);
    try {
        if (own())
            edit(level);
        else
            edit_published_level();
    } catch (const std::exception& e) {
        // A corrupt or too new level file must not end the program.
        log << "Can't edit: " << e.what() << "\n";
        push(("error?" + std::string(e.what())).c_str());
    }
}

void GorvalePageLevel::edit_published_level() {
    if (edit_index == -1) {
        std::unique_ptr<Map> map;
        try {
            // A load that throws leaves map empty, which the check below then catches.
            map = Level::make(Level::Service, meta.instance).load();
        } catch (const std::exception& e) {
            log << "Can't load the level to edit: " << e.what() << "\n";
        }
        // The thumbnail queues the download; until it is in, there is
        // nothing to edit.
        if (!map) return;
        // The new edit's index is kept, so Play, the preview and proofs use the edit from now on.
        edit_index = LocalEdit::create(meta.identity, meta.instance, map.get());
    }
    edit(Level::make(Level::Edit, edit_index));
}

// The page object serves every level, and the player may be anywhere when a
// reply comes: each publication keeps what it was sent for. Leaving the page
// does not cancel it (the service may have the level already), so its reply
// is followed wherever the player is.

void GorvalePageLevel::publish() {
    LocalLevel& lev = LocalLevel::get(local_index);
    // The record keeps what this request was for: the shown identity, the proof path and no
    // service number. The reply captures it, and sent_ keeps only a weak reference, which lapses
    // once no shared copy remains.
    auto sent = std::make_shared<const Publication>(Publication{lev.identity, lev.get_proof_path(), 0});
    // The request is recorded only when publish_level reports that it was sent.
    if (Gorvale::publish_level(lev, [this, sent](Gorvale::PublishResult r) { published(*sent, r); }))
        sent_.push_back(sent);
}

void GorvalePageLevel::publish_changes() {
    LocalEdit& edit = LocalEdit::get(edit_index);
    // For changes, the shown key is the service number as text, the same form enter stores in
    // shown_ for a published level.
    auto sent = std::make_shared<const Publication>(Publication{std::to_string(edit.gorvale_id), {}, edit.gorvale_id});
    if (Gorvale::publish_changes(edit, [this, sent](Gorvale::PublishResult r) { changes_published(*sent, r); }))
        sent_.push_back(sent);
}

void GorvalePageLevel::published(const Publication& sent, const Gorvale::PublishResult& r) {
    std::printf("Successfully published PID=%i PIN=%i\n", r.identity, r.instance);
    // The proof moves to the path LocalEdit gives for the new service number, so the published
    // level can find it.
    const auto to = LocalEdit::get_proof_path_for_gorvale_id(r.identity);
    std::printf("Move proof %s -> %s\n", sent.proof.c_str(), to.c_str());
    std::error_code ec;
    std::filesystem::rename(sent.proof, to, ec);
    if (ec) std::printf("Couldn't move proof");
    // The local level is looked up again by identity, because the index it had when sent may have
    // shifted.
    if (const int i = LocalLevel::find_identity(sent.shown.c_str()); i >= 0)
        LocalLevel::get(i).delete_();
    else
        log << "The published level " << sent.shown << " is gone already\n";
    // If the player still sees this level, the page is replaced with its published form. Otherwise
    // the deletion may have shifted indexes, so they are looked up again.
    if (showing(sent.shown))
        replace(("gorvale-level?" + std::to_string(r.identity)).c_str());
    else
        find_again();
    emit("published");
}

void GorvalePageLevel::changes_published(const Publication& sent, const Gorvale::PublishResult& r) {
    emit("published-changes");
    // The edit's changes are now the service's version, so the edit is discarded.
    if (const int i = LocalEdit::find(sent.gorvale_id); i >= 0) LocalEdit::get(i).discard();
    const bool shown = showing(sent.shown);
    // The new instance is adopted only if this page shows that level and meta has arrived, so Play
    // and proofs use the new version.
    if (shown && got_meta) {
        meta.instance = r.instance;
        level = Level::make(Level::Service, r.instance);
    }
    find_again();
    // The proof is checked again after find_again, because edit_index, which check_for_proof
    // depends on, may have changed.
    if (shown && ready) check_for_proof();
}

bool GorvalePageLevel::showing(const std::string& shown) const {
    // One page object serves every level, so it must be the current page and also be showing that
    // same identity.
    return g_page_nvgui && g_page_nvgui->current == this && shown_ == shown;
}

bool GorvalePageLevel::publishing() {
    // Expired records are dropped first, so sent_ does not grow with finished publications.
    std::erase_if(sent_, [](const std::weak_ptr<const Publication>& p) { return p.expired(); });
    return std::any_of(sent_.begin(), sent_.end(), [&](const std::weak_ptr<const Publication>& p) {
        const auto sent = p.lock();
        return sent && sent->shown == shown_;
    });
}

void GorvalePageLevel::find_again() {
    if (own()) {
        // If the level is gone, find_identity gives a negative index and own() turns false in the
        // test below.
        local_index = LocalLevel::find_identity(shown_.c_str());
        if (own())
            level = Level::make(Level::Own, local_index);
        else if (g_page_nvgui->current == this)
            pop();  // gone meanwhile: nothing left to show
    } else if (ready) {
        edit_index = LocalEdit::find(meta.identity, meta.instance);
    }
}

// --- "gorvale-leaderboard" ----------------------------------------------------------

void GorvalePageLeaderboard::enter(const char*) {
    // Times and dates are formatted once, into 64-byte buffers for at most rows entries. ui reads
    // them every frame and skips the rows that have no entry.
    for (int i = 0; i < rows && i < int(leaderboard.entries.size()); ++i) {
        format_time(times[i], 64, leaderboard.entries[i].frames);
        format_date(dates[i], 64, leaderboard.entries[i].created.c_str());
    }
}

void GorvalePageLeaderboard::popped_from(const char* name) {
    if (std::strcmp(name, "replaying") == 0) get_host().wipe_in(0.5f, linear);
}

// The stamp is year-month-day, a T, hours:minutes:seconds, then a dot. All six numbers must be
// read.
void GorvalePageLeaderboard::format_date(char* buffer, int size, const char* stamp, std::time_t now) {
    std::tm t{};
    std::time_t then = 0;
    if (std::sscanf(stamp, "%d-%d-%dT%d:%d:%d.", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) == 6) {
        // The stamp comes from the service: numbers outside a calendar's
        // range would overflow the arithmetic below.
        if (t.tm_year < 1970 || t.tm_year > 9999 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 ||
            t.tm_mday > 31 || t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 ||
            t.tm_sec > 60) {
            std::snprintf(buffer, std::size_t(size), "Bad date");
            return;
        }
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        // mktime reads the fields as local time, and -1 lets it decide on daylight saving itself.
        t.tm_isdst = -1;
        then = std::mktime(&t);
    } else {
        std::printf("Bad date: %s\n", stamp);
    }
    // Example: d = 7200 is under 86400, giving "2 hours ago". d = 90 gives "1 minute ago", the
    // singular form because n is 1.
    const double d = std::difftime(now, then);
    const auto ago = [&](const char* unit, double seconds) {
        const int n = int(d / seconds);
        std::snprintf(buffer, std::size_t(size), "%i %s%s ago", n, unit, n == 1 ? "" : "s");
    };
    if (d < 10)
        std::snprintf(buffer, std::size_t(size), "just now");
    else if (d < 60)
        ago("second", 1);
    else if (d < 3600)
        ago("minute", 60);
    else if (d < 86400)
        ago("hour", 3600);
    else if (d < 604800)
        ago("day", 86400);
    else {
        // Older than a week shows day and month, adding the year only when it differs from now's
        // year. gmtime_r reads both times as UTC.
        std::tm a{}, b{};
        gmtime_r(&now, &a);
        gmtime_r(&then, &b);
        std::strftime(buffer, std::size_t(size), a.tm_year == b.tm_year ? "%e %b" : "%e %b %Y", &b);
    }
}

void GorvalePageLeaderboard::ui() {
    gorvale_background();
    if (pass == Pass::Draw) write_text(ctx, 400, 27, 32, vg::rgba(0, 0, 0, 240), vg::Align::Center | vg::Align::Middle, meta.title.c_str());
    author_link(*this, ctx, meta);
    // Each of the rows rows is 28 high from y = 100, with alternating shades. Rows beyond the
    // entries stay empty.
    for (int j = 0; j < rows; ++j) {
        const float y = 100 + 28 * float(j);
        if (pass == Pass::Draw)
            fill_rect(ctx, 0, y - 14, 800, 28, j % 2 == 0 ? vg::rgba(255, 255, 255, 20) : vg::rgba(0, 0, 0, 20));
        if (j >= int(leaderboard.entries.size())) continue;
        const Gorvale::LeaderboardEntry& e = leaderboard.entries[j];
        // A play on the level's current instance is drawn dark and only such a play can be
        // watched; plays on other instances are faded to alpha 100.
        const bool current = e.instance == meta.instance;
        const vg::Color colour = current ? vg::rgba(0, 0, 0, 240) : vg::rgba(0, 0, 0, 100);
        char rank[16];
        std::snprintf(rank, sizeof rank, "%i.", j + 1);
        if (pass == Pass::Draw) write_text(ctx, 80, y, 24, colour, vg::Align::Left | vg::Align::Middle, rank);
        // link draws the name with the current font state, so size, colour and alignment are set
        // first in every pass.
        vg::font_size(ctx, 24);
        vg::fill_color(ctx, colour);
        vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
        if (link(120, y, e.username.c_str())) push(("gorvale-user?b," + std::to_string(e.player)).c_str());
        if (pass == Pass::Draw) {
            write_text(ctx, 390, y, 24, colour, vg::Align::Right | vg::Align::Middle, times[j]);
            // A glyph just right of the time marks a play in which the player died.
            if (e.died) write_text(ctx, 396, y, 24, colour, vg::Align::Left | vg::Align::Middle, "\xE2\x98\xA0");
            write_text(ctx, 540, y, 24, colour, vg::Align::Right | vg::Align::Middle, dates[j]);
        }
        if (current && e.watchable) {
            if (pass == Pass::Draw) {
                fill_rounded(ctx, 680, y - 10, 40, 20, 5, vg::rgba(171, 193, 194, 230));
                vg::begin_path(ctx);
                vg::move_to(ctx, 695, y - 5);
                vg::line_to(ctx, 695, y + 5);
                vg::line_to(ctx, 705, y);
                vg::close_path(ctx);
                vg::fill_color(ctx, vg::rgba(0, 5, 5, 120));
                vg::fill(ctx);
            }
            // An unlabelled button over the drawn triangle starts the replay of row j.
            if (button(680, y - 10, 40, 20, "", ButtonFlag::NoBackground)) watch(j);
        }
        if (pass == Pass::Draw && alt_held) {
            char id[16];
            std::snprintf(id, sizeof id, "%i", e.play_id);
            write_text(ctx, 670, y, 24, colour, vg::Align::Right | vg::Align::Middle, id);
        }
    }
    button(400, 408, "Back", [this] { pop(); });
}

// If a replaying page is registered, the title, author and player name are copied into it for
// playback. Then the replay download is pushed with the play's instance and play number.
void GorvalePageLeaderboard::watch(int row) {
    const Gorvale::LeaderboardEntry& e = leaderboard.entries[row];
    const auto found = g_page_nvgui->pages.find("replaying");
    // dynamic_cast yields null when the page under that name is of another type; nothing is copied
    // then, but the push still happens.
    if (auto* page = found == g_page_nvgui->pages.end() ? nullptr : dynamic_cast<ReplayingPage*>(found->second)) {
        page->level_meta.title = meta.title;
        page->level_meta.author_name = meta.author_name;
        page->player_name = e.username;
    }
    char nav[64];
    // 64 bytes hold the 15-character prefix, two ints of at most 11 characters each and the comma.
    std::snprintf(nav, sizeof nav, "gorvale-replay?%i,%i", e.instance, e.play_id);
    push(nav);
}

}  // namespace qar
