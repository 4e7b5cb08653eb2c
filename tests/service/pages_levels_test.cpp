// The service pages that show levels: the level page (published and own,
// its proofs and button row), the leaderboard, the user, my-levels and
// search grids, and the download pages; with the time, age and difficulty
// formats they show.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "pages_fixture.hpp"
#include "shell/system.hpp"
#include "ui/GorvaleDownload.hpp"
#include "ui/GorvaleLevelPage.hpp"
#include "ui/GorvaleListPages.hpp"
#include "ui/PlayPages.hpp"

namespace qar::test {
namespace {

TEST(Formats, PlayTimes) {
    const std::pair<int, const char*> cases[] = {
        {0, "0ms"},          {1, "17ms"},           {59, "983ms"},         {60, " 1.0s"},
        {3599, "60.0s"},     {3600, "1m 00.0s"},    {7199, "1m 60.0s"},    {216000, "1:00:0.0"},
    };
    // Frames count at 60 per second: 1 frame gives 17ms (16.67 rounded), 59 gives 983ms, 60
    // switches to seconds with a leading space, 3599 rounds 59.98s to "60.0s", 3600 moves to
    // minutes and 216000, one hour, to hours.
    for (const auto& [frames, text] : cases) {
        char buffer[64];
        GorvalePage::format_time(buffer, sizeof buffer, frames);
        EXPECT_STREQ(buffer, text) << frames;
    }
}

TEST(Formats, AgesOfTimeStamps) {
    std::tm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 5, t.tm_mday = 15, t.tm_hour = 12, t.tm_isdst = -1;
    const std::time_t then = std::mktime(&t);
    const char* stamp = "2026-06-15T12:00:00.000Z";
    // Nine seconds is "just now"; 7199 seconds is just under two hours and still reads "1 hour
    // ago", and 6 days 23 hours reads "6 days ago", so each unit rounds down.
    const std::pair<long, const char*> cases[] = {
        {9, "just now"},           {61, "1 minute ago"},      {7199, "1 hour ago"},
        {6 * 86400 + 23 * 3600, "6 days ago"}, {45, "45 seconds ago"},
    };
    for (const auto& [d, text] : cases) {
        char buffer[64];
        GorvalePageLeaderboard::format_date(buffer, sizeof buffer, stamp, then + d);
        EXPECT_STREQ(buffer, text) << d;
    }
    char buffer[64];
    std::tm utc{};
    gmtime_r(&then, &utc);
    char expected[64];
    std::strftime(expected, sizeof expected, "%e %b", &utc);
    // At 604800 seconds, a full week, the age gives way to the day and month, formatted in UTC.
    GorvalePageLeaderboard::format_date(buffer, sizeof buffer, stamp, then + 604800);
    EXPECT_STREQ(buffer, expected);
    // A stamp that does not parse reads as the epoch's date.
    GorvalePageLeaderboard::format_date(buffer, sizeof buffer, "garbage", then);
    EXPECT_STREQ(buffer, " 1 Jan 1970");
}

TEST(Formats, DifficultyIsContinuousAcrossItsThresholds) {
    const Difficulty hardest = difficulty_of(0);
    EXPECT_STREQ(hardest.label, "Very Hard");
    EXPECT_DOUBLE_EQ(hardest.value, 1);
    EXPECT_EQ(hardest.colour.r, 241.0f / 255);  // red
    const Difficulty easiest = difficulty_of(1);
    EXPECT_STREQ(easiest.label, "Very Easy");
    EXPECT_NEAR(easiest.value, 0, 1e-12);
    EXPECT_EQ(easiest.colour.g, 242.0f / 255);  // green
    // 0.0131 lies just past the threshold at 0.013, so it is already "Hard".
    EXPECT_STREQ(difficulty_of(0.0131).label, "Hard");
    // At each threshold the value a hair above must match the value at it to within 1e-6, so no
    // label change makes the bar jump.
    for (double t : {0.013, 0.032, 0.063, 0.13})
        EXPECT_NEAR(difficulty_of(t).value, difficulty_of(t + 1e-9).value, 1e-6) << t;
    EXPECT_STREQ(difficulty_of(0.0 / 0.0).label, "Very Hard");  // nobody has played
}

// Author 3 and instance 50; the tests log in either as another player (12) or as the author.
constexpr const char* meta_reply =
    "{\"title\": \"Spiral\", \"author_name\": \"ann\", \"author_country\": \"DE\", \"last_updated\": \"2026-01-01\", "
    "\"identity\": 5, \"instance\": 50, \"author\": 3, \"votes\": 1, \"num_plays\": 10, \"num_wins\": 1}";
// One play, 900, by player 8, of 600 frames, which shows as "10.0s".
constexpr const char* chart_reply =
    "[{\"play_id\": 900, \"player\": 8, \"version\": 2, \"instance\": 50, \"username\": \"bob\", "
    "\"created\": \"2026-01-01T00:00:00.000Z\", \"frames\": 600, \"died\": false, \"watchable\": true}]";

TEST_F(PagesTest, PublishedLevelOfAnotherPlayerAndItsTopPlays) {
    Gorvale::user = {12, "me", {}, {}};
    server.route("GET", "/zadevididez/levels/5", 200, meta_reply);
    server.route("GET", "/zadevididez/levels/5/chart", 200, chart_reply);
    server.route("GET", "/zadevididez/levels/5/my-win", 200, "null");
    root().push("gorvale-level?5");
    auto& level = page<GorvalePageLevel>("gorvale-level");
    EXPECT_FALSE(level.ready);
    ASSERT_TRUE(frames_until([&] { return level.ready; }));
    EXPECT_EQ(level.level.kind(), Level::Service);
    EXPECT_EQ(level.level.number(), 50);
    EXPECT_FALSE(level.my_win.found);
    // The logged-in player 12 is not the author 3, so there is no local edit to show.
    EXPECT_EQ(level.edit_index, -1);
    frame();

    // Someone else's level: "Back" and "Top 10" only.
    click(475, 400);
    EXPECT_EQ(top(), "gorvale-leaderboard");
    auto& board = page<GorvalePageLeaderboard>("gorvale-leaderboard");
    EXPECT_EQ(board.meta.identity, 5);
    ASSERT_EQ(board.leaderboard.entries.size(), 1u);
    EXPECT_STREQ(board.times[0], "10.0s");
    frame();
    // The play is on the current version and watchable: its button.
    click(700, 100);
    // The replay argument is the instance then the play, separated by a comma.
    EXPECT_EQ(top(), "gorvale-replay?50,900");
    EXPECT_EQ(page<ReplayingPage>("replaying").player_name, "bob");
    EXPECT_EQ(page<ReplayingPage>("replaying").level_meta.title, "Spiral");
}

TEST_F(PagesTest, OwnersPublishedLevelWithALocalEdit) {
    Gorvale::user = {3, "ann", {}, {}};  // the level's author
    server.route("GET", "/zadevididez/levels/5", 200, meta_reply);
    server.route("GET", "/zadevididez/levels/5/chart", 200, "[]");
    // An empty body for my-win; the page still becomes ready.
    server.route("GET", "/zadevididez/levels/5/my-win", 200, "");
    auto& level = page<GorvalePageLevel>("gorvale-level");

    // An edit begun from an older instance does not count for this one.
    auto map = load_map();
    // An edit of identity 5 begun from instance 49, while the service now serves 50.
    LocalEdit::create(5, 49, map.get());
    root().push("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return level.ready; }));
    EXPECT_EQ(level.edit_index, -1);
    frame();
    // Back, Edit, Top 10: the third is "Top 10".
    click(550, 400);
    EXPECT_EQ(top(), "gorvale-leaderboard");
    // Back to the level page for the next step.
    root().pop();

    // An edit of this instance: Back, Edit, Top 10, Publish Chgs (disabled
    // without a proof), Discard Chgs.
    const int edit = LocalEdit::create(5, 50, map.get());
    // Replacing rather than pushing reloads the level page in place, so it picks up the edit just
    // created.
    root().replace("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return level.ready; }));
    EXPECT_EQ(level.edit_index, edit);
    EXPECT_FALSE(level.proven);
    frame();
    // Counted before the click: an unchanged count after settle() proves the disabled button sent
    // nothing.
    const auto sent = server.count();
    click(550, 400);  // "Publish Chgs" cannot be pressed
    settle();
    EXPECT_EQ(server.count(), sent);
    click(700, 400);  // "Discard Chgs"
    EXPECT_EQ(level.edit_index, -1);
    // Discarding removes the edit itself, not just the page's reference to it.
    EXPECT_EQ(LocalEdit::find(5), -1);
}

TEST_F(PagesTest, OwnLevelProofAndButtonRow) {
    auto map = load_map();
    map->keyval["ID"] = "OWNLEVEL00000001";
    map->keyval["IN"] = "INSTANCE00000001";
    map->keyval["PN"] = "Mine";
    LocalLevel::create(map.get());
    const int i = LocalLevel::find_identity("OWNLEVEL00000001");
    ASSERT_GE(i, 0);

    // A proof whose ID and IN match and whose outcome is a win: complete at once.
    const auto proof = LocalLevel::get(i).get_proof_path();
    std::filesystem::create_directories(proof.parent_path());
    ReplayFile file;
    file.header = {{"ID", "OWNLEVEL00000001"}, {"IN", "INSTANCE00000001"}, {"OU", "W"}};
    ASSERT_TRUE(write_replay_file(proof, file));
    // An own level needs no network, so the page is ready and proven as soon as it is pushed.
    root().push("gorvale-level?OWNLEVEL00000001");
    auto& level = page<GorvalePageLevel>("gorvale-level");
    EXPECT_TRUE(level.ready);
    EXPECT_TRUE(level.proven);
    EXPECT_EQ(level.local_index, i);

    // Another outcome, or another instance, is no proof.
    file.header["OU"] = "L";
    ASSERT_TRUE(write_replay_file(proof, file));
    EXPECT_FALSE(GorvalePageLevel::valid_proof_at(proof, LocalLevel::get(i)));
    file.header["OU"] = "W";
    file.header["IN"] = "OLDINSTANCE00001";
    ASSERT_TRUE(write_replay_file(proof, file));
    EXPECT_FALSE(GorvalePageLevel::valid_proof_at(proof, LocalLevel::get(i)));
    // With no instance to compare, only the identity and the winning outcome are checked, so the
    // stale IN no longer matters.
    EXPECT_TRUE(GorvalePageLevel::valid_proof_at(proof, "OWNLEVEL00000001", nullptr));
    // A missing file is never a proof.
    EXPECT_FALSE(GorvalePageLevel::valid_proof_at(proof.string() + "-missing", nullptr, nullptr));

    // Offline: Back, Edit, Delete (no Publish); Delete removes it and leaves.
    g_enable_internet = false;
    frame();
    // Offline the row is Back, Edit, Delete, so the third button at x 550 is Delete.
    click(550, 400);
    EXPECT_EQ(LocalLevel::find_identity("OWNLEVEL00000001"), -1);
    EXPECT_EQ(top(), "main-menu");
    // Its identity no longer names a level: the page does not stay.
    root().push("gorvale-level?OWNLEVEL00000001");
    EXPECT_EQ(top(), "main-menu");
}

TEST_F(PagesTest, PublishingAProvenOwnLevelMovesItsProofToThePublishedLevel) {
    // Publishing creates level 3 at instance 9 and then sends the proof as a play of that
    // instance.
    server.route("POST", "/zadevididez/levels", 201, "{\"identity\": 3, \"instance\": 9}");
    server.route("POST", "/zadevididez/instances/9/plays", 200, "{\"play_id\": 7}");
    auto map = load_map();
    map->keyval["ID"] = "OWNLEVEL00000002";
    map->keyval["IN"] = "INSTANCE00000002";
    map->keyval["PN"] = "Mine";
    LocalLevel::create(map.get());
    const int i = LocalLevel::find_identity("OWNLEVEL00000002");
    ASSERT_GE(i, 0);
    const auto proof = LocalLevel::get(i).get_proof_path();
    std::filesystem::create_directories(proof.parent_path());
    ReplayFile file;
    file.header = {{"ID", "OWNLEVEL00000002"}, {"IN", "INSTANCE00000002"}, {"OU", "W"}};
    ASSERT_TRUE(write_replay_file(proof, file));

    root().push("gorvale-level?OWNLEVEL00000002");
    ASSERT_TRUE(page<GorvalePageLevel>("gorvale-level").proven);
    frame();
    click(475, 400);  // Back, Edit, Publish, Delete: "Publish"
    // The error page also ends the wait, so a failed publish fails the checks below at once
    // instead of after ten seconds.
    ASSERT_TRUE(frames_until([&] { return top() == "gorvale-level?3" || top() == "error"; }));
    // The menu plus the published level: the own level's entry was replaced, not pushed over.
    EXPECT_EQ(root().stack.size(), 2u);  // in the own level's place
    EXPECT_EQ(LocalLevel::find_identity("OWNLEVEL00000002"), -1);
    EXPECT_FALSE(std::filesystem::exists(proof));
    // The proof now lives at the published level's path for identity 3.
    EXPECT_TRUE(std::filesystem::exists(LocalEdit::get_proof_path_for_gorvale_id(3)));
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), "published"), host.events.end());
}

TEST_F(PagesTest, ScrollBarAppearsOnlyForATallGridAndClampsItsOffset) {
    auto& list = page<GorvalePageNew>("gorvale-new");
    std::string reply = "[";
    // Twelve entries build the three rows the comment below measures.
    for (int i = 0; i < 12; ++i)
        reply += std::string(i ? "," : "") + "{\"gorvale_id\": " + std::to_string(i + 1) +
                 ", \"gorvale_instance\": 1, \"author_id\": 3, \"name\": \"L\", \"author_name\": \"a\", "
                 "\"author_country\": \"DE\"}";
    server.route("GET", "/zadevididez/lists/new", 200, reply + "]");
    root().push("gorvale-new");
    ASSERT_TRUE(frames_until([&] { return list.loaded; }));
    // Three rows of 153.875 from y 60: a range of 3 * 153.875 - 365.
    list.scroll = 1000;
    frame();
    // 1000 is clamped to 3 * 153.875 - 365 = 96.625, the most the grid can scroll.
    EXPECT_FLOAT_EQ(list.scroll, 3 * 153.875f - 365);
    list.scroll = -5;
    frame();
    EXPECT_FLOAT_EQ(list.scroll, 0);

    // A press on the thumb and a drag down moves the grid.
    GUI::inject_mouse_move(Mouse{745, 70, 0});
    frame();
    GUI::inject_mouse_down(Mouse{745, 70, 1});
    frame();
    GUI::inject_mouse_move(Mouse{745, 120, 1});
    frame();
    EXPECT_GT(list.scroll, 0);
    GUI::inject_mouse_up(Mouse{745, 120, 1});
    frame();
    // Releasing the button ends the drag's capture.
    EXPECT_FALSE(GorvalePage::capture);

    // One row fits: no bar, and the wheel's offset is left as it is.
    list.list.entries.resize(2);
    list.scroll = -40;
    frame();
    EXPECT_FLOAT_EQ(list.scroll, -40);
}

TEST_F(PagesTest, DownloadTextFollowsTheProgress) {
    // The delayed reply keeps the download running while the text and keys are checked.
    server.route("GET", "/zadevididez/instances/79", testing::Reply{200, "x", {}, false, 2000});
    root().push("gorvale-play?79 DE ann");
    auto& play = page<GorvalePagePlay>("gorvale-play");
    EXPECT_EQ(play.status_text(), "Downloading");
    // The first number is the total and the second the received count: a total of 0 means it is
    // not yet known.
    play.progress = {0, 500};
    EXPECT_EQ(play.status_text(), "Downloading");  // no total yet
    play.progress = {2047, 1023};
    // Both divide down to whole KB: 1023 received is 0KB, 2047 in all is 1KB.
    EXPECT_EQ(play.status_text(), "Downloaded 0KB of 1KB");
    frame();
    // Other keys wait for the download; Esc leaves it, cancelling it.
    GUI::inject_key_down(key(KeyCodes::Space));
    EXPECT_EQ(top(), "gorvale-play?79 DE ann");
    GUI::inject_key_down(key(KeyCodes::Esc));
    EXPECT_EQ(top(), "main-menu");
    // Leaving through Esc cancelled the download rather than leaving it pending.
    EXPECT_EQ(HTTP::pending(), 0u);
}

TEST_F(PagesTest, SearchSendsOnlyLongQueriesAndKeepsTheCurrentReply) {
    root().push("gorvale-search");
    auto& search = page<GorvalePageSearch>("gorvale-search");
    // Two characters are too few to send.
    search.set_query("ab");
    EXPECT_TRUE(search.results.empty());
    settle();
    EXPECT_EQ(server.count(), 0u);

    server.route("GET", "/zadevididez/levels?q=spi", 200,
                 "[{\"name\": \"Old\", \"identity\": 1, \"instance\": 2, \"author_id\": 3, \"author_name\": \"a\", "
                 "\"author_country\": \"DE\", \"updated\": \"x\"}]");
    server.route("GET", "/zadevididez/levels?q=spir",
                 testing::Reply{200, "[{\"name\": \"Spiral\", \"identity\": 4, \"instance\": 5, \"author_id\": 3, "
                                "\"author_name\": \"a\", \"author_country\": \"DE\", \"updated\": \"x\"}]",
                                {}, false, 400});
    search.set_query("spi");
    search.set_query("spir");
    // Both queries have been sent and only the later one is still pending, so the reply to "spi"
    // has already come in.
    ASSERT_TRUE(frames_until([&] { return server.count() == 2 && HTTP::pending() == 1; }));
    EXPECT_TRUE(search.results.empty());  // the older query's reply is dropped
    ASSERT_TRUE(frames_until([&] { return !search.results.empty(); }));
    EXPECT_EQ(search.results[0].title, "Spiral");
    frame();
    click(129, 140);
    EXPECT_EQ(top(), "gorvale-level?4");
    settle();  // its requests fail here and put "error" in its place
    root().pop();
    ASSERT_EQ(top(), "gorvale-search");

    server.route("GET", "/zadevididez/levels?q=fail", 500, "no");
    search.set_query("fail");
    // A failed search shows its text on the search page itself.
    ASSERT_TRUE(frames_until([&] { return search.error_text != nullptr; }));
    EXPECT_STREQ(search.error_text, "Could not get search results");
    EXPECT_EQ(top(), "gorvale-search");  // not the error page
}

TEST_F(PagesTest, UserPagesAndMyLevels) {
    server.route("GET", "/zadevididez/users/8", 200, "{\"created\": \"x\", \"country\": \"FR\", \"username\": \"bob\"}");
    server.route("GET", "/zadevididez/users/8/oeuvre", 200, "[{\"id\": 4, \"instance\": 5, \"title\": \"T\", \"my_win\": 0}]");
    Gorvale::user = {12, "me", {}, {}};
    // The argument "b,8" opens user 8 with a Back button.
    root().push("gorvale-user?b,8");
    auto& user = page<GorvalePageUser>("gorvale-user");
    EXPECT_TRUE(user.back);
    ASSERT_TRUE(frames_until([&] { return user.user_loaded && user.oeuvre_loaded; }));
    EXPECT_FALSE(user.own_page());
    EXPECT_TRUE(user.levelListLoaded());
    EXPECT_STREQ(user.levelListName(0), "T");
    frame();
    // Back from a user page opened with "b" returns past it to the menu.
    click(80, 49);  // "Back"
    EXPECT_EQ(top(), "main-menu");

    // An argument that does not parse leaves the page at once.
    root().push("gorvale-user?nonsense");
    EXPECT_EQ(top(), "main-menu");

    // Logged in and online, "My Levels" is the player's own user page: the
    // own levels under "Unpublished" at once, the published ones once sent.
    server.route("GET", "/zadevididez/users/12/oeuvre", testing::Reply{200, "[]", {}, false, 300});
    auto map = load_map();
    map->keyval["ID"] = "OWNLEVEL00000003";
    map->keyval["IN"] = "INSTANCE00000003";
    map->keyval["PN"] = "Draft";
    LocalLevel::create(map.get());
    root().push("gorvale-my-levels");
    // Online and logged in, "my levels" is redirected to the player's own user page.
    EXPECT_EQ(top(), "gorvale-user?12");
    EXPECT_TRUE(user.own_page());
    EXPECT_TRUE(user.user_loaded);  // the logged-in player is answered from the cache
    EXPECT_TRUE(user.levelListLoaded());
    // The first tab lists the local, unpublished levels, so no request is needed.
    EXPECT_EQ(user.levelListSize(), LocalLevel::count());
    frame();
    click(240, 86);  // "Published"
    EXPECT_EQ(user.tab, 1);
    // The published tab waits for the delayed oeuvre reply before it counts as loaded.
    EXPECT_FALSE(user.levelListLoaded());
    settle();
    EXPECT_TRUE(user.levelListLoaded());
    EXPECT_EQ(user.levelListSize(), 0);
    root().pop();
    // Offline it lists the own levels and forgets the player.
    g_enable_internet = false;
    root().push("gorvale-my-levels");
    EXPECT_EQ(top(), "gorvale-my-levels");
    // Going offline clears the logged-in player.
    EXPECT_EQ(Gorvale::user.id, 0);
}

TEST_F(PagesTest, PlayPageDownloadsIntoTheCacheAndStartsTheLevel) {
    server.route("GET", "/zadevididez/instances/77", 200, save_map_bytes(load_map().get()));
    server.route("GET", "/zadevididez/instances/78", 404, "gone");
    // Everything after the country is the author, spaces included.
    root().push("gorvale-play?77 DE ann smith");
    auto& play = page<GorvalePagePlay>("gorvale-play");
    EXPECT_EQ(play.country, "DE");
    EXPECT_EQ(play.author, "ann smith");
    ASSERT_TRUE(frames_until([&] { return top() != "gorvale-play?77 DE ann smith"; }));
    EXPECT_EQ(top(), "ready?DE ann smith");
    EXPECT_TRUE(std::filesystem::exists(Level::make(Level::Service, 77).get_path()));
    // A successful download hands over to the ready page and asks the host for a half-second wipe.
    EXPECT_EQ(host.out.back(), "wipe_in 0.5");
    root().pop();

    root().push("gorvale-play?78 DE ann");
    ASSERT_TRUE(frames_until([&] { return play.failed; }));
    EXPECT_EQ(play.status_text(), "Download failed (404)");
    // Once the download has failed, any key leaves, not just Esc.
    GUI::inject_key_down(key(KeyCodes::Space));
    EXPECT_EQ(top(), "main-menu");
}

TEST_F(PagesTest, ReplayPageHandsTheReplayOnOrShowsWhyNot) {
    ReplayFile file;
    file.version = 1;
    file.header = {{"OU", "W"}};
    file.records.append(30, 1);
    server.route("GET", "/zadevididez/plays/900/file", 200, replay_file_bytes(file));
    std::string bad = replay_file_bytes(file);
    // Changing the byte at offset 6 makes the reader report an unknown replay version, as checked
    // below.
    bad[6] = 3;
    server.route("GET", "/zadevididez/plays/901/file", 200, bad);

    root().push("gorvale-replay?50,900");
    ASSERT_TRUE(frames_until([&] { return top() == "replaying"; }));
    auto& replaying = page<ReplayingPage>("replaying");
    EXPECT_EQ(replaying.play_id, 900);
    EXPECT_EQ(replaying.instance, 50);
    EXPECT_EQ(replaying.play_version, 1);
    EXPECT_EQ(replaying.replay.count_frames(), 30);
    // A successful replay download is also kept in the cache under the play's id.
    EXPECT_TRUE(std::filesystem::exists(system::get_cache_dir() / "Play" / "900"));
    root().pop();

    root().push("gorvale-replay?50,901");
    ASSERT_TRUE(frames_until([&] { return top().rfind("error", 0) == 0; }));
    EXPECT_EQ(top(), "error?Unknown replay version");
}

}  // namespace
}  // namespace qar::test
