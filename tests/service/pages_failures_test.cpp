// A publication that fails, through the real level page and the loopback
// service: the error page shows, and back on the level's page everything
// answers again (play, edit, delete, publish), the level and its proof are
// as they were, and publishing again succeeds. What the error page keeps of
// the failure keeps nothing of the publication alive.
#include <cstdint>
#include <string>
#include <vector>

#include "pages_publish_fixture.hpp"

namespace qar::test {
namespace {

// The pages the level page opens for play and for editing.
PageStandIn ready_stand_in("ready", make_page<1>);
PageStandIn editor_stand_in("editor", make_page<2>);

class PublishFailureTest : public PublishTest {
protected:
    void SetUp() override {
        PublishTest::SetUp();
        saved_ = HTTP::limits();
    }
    void TearDown() override {
        PublishTest::TearDown();
        HTTP::set_limits(saved_);
    }

    // A reply that does not come fails after a second.
    void quick_deadline() {
        HTTP::Limits quick = saved_;
        quick.stall = 1;
        quick.total = 1;
        quick.rate = std::uint64_t(1) << 40;
        HTTP::set_limits(quick);
    }
    bool failure_shown() { return frames_until([&] { return top() == "error"; }); }
    // The error page's OK.
    void ok() {
        frame();
        click(400, 400);
    }
    // The level page's button at (x, y) opens the page `name`; the player
    // comes back from it to the level page, ready again.
    bool opens(int x, int y, const std::string& name) {
        frame();
        click(x, y);
        if (top() != name) return false;
        root().pop();
        return frames_until([&] { return level_page().ready; });
    }
    void to_main_menu() {
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
    }

    HTTP::Limits saved_;
};

// An own level's buttons: Back, Edit, Publish, Delete.
constexpr int own_edit = 325, own_publish = 475, own_delete = 625;
// A published level's with a local edit: Back, Edit, Top 10, Publish Chgs, Discard Chgs.
constexpr int edit_edit = 250, edit_publish = 550;
// The thumbnail plays.
constexpr int play_x = 400, play_y = 220, row_y = 400;

TEST_F(PublishFailureTest, AFailedPublicationLeavesTheLevelAndItsPageWhole) {
    const struct {
        const char* what;
        testing::Reply level;  // the map upload's reply
        testing::Reply proof;  // the proof upload's, to instance 81
    } cases[] = {
        {"the map upload answered 500", {500, "down", {}}, {}},
        {"a map reply without an identity", {201, "{\"instance\": 81}", {}}, {}},
        {"the proof upload answered 500", {201, "{\"identity\": 8, \"instance\": 81}", {}}, {500, "down", {}}},
        {"a reply that never comes", {200, "", {}, false, 0, true}, {}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++row;
        const std::string identity = "FAILED" + std::to_string(row) + "000000000";
        own_level(levels_dir(), identity);
        LocalLevel::refresh();
        const std::string map_bytes = read_bytes(levels_dir() / identity);
        const std::string proof_bytes = read_bytes(proof_path(identity));
        server.route("POST", "/zadevididez/levels", c.level);
        server.route("POST", "/zadevididez/instances/81/plays", c.proof);
        if (c.level.never) quick_deadline();

        root().push(("gorvale-level?" + identity).c_str());
        ASSERT_TRUE(level_page().proven);
        frame();
        click(own_publish, row_y);
        ASSERT_TRUE(failure_shown());
        HTTP::set_limits(saved_);
        EXPECT_NE(LocalLevel::find_identity(identity.c_str()), -1);
        EXPECT_EQ(read_bytes(levels_dir() / identity), map_bytes);
        EXPECT_EQ(read_bytes(proof_path(identity)), proof_bytes);
        ok();
        ASSERT_EQ(top(), "main-menu");

        root().push(("gorvale-level?" + identity).c_str());
        EXPECT_TRUE(opens(play_x, play_y, "ready")) << "Play";
        EXPECT_TRUE(opens(own_edit, row_y, "editor")) << "Edit";
        const int id = 60 + row, instance = 600 + row;
        server.route("POST", "/zadevididez/levels", 201,
                     "{\"identity\": " + std::to_string(id) + ", \"instance\": " + std::to_string(instance) + "}");
        server.route("POST", "/zadevididez/instances/" + std::to_string(instance) + "/plays", 200, "{\"play_id\": 7}");
        published_level(id, instance);
        frame();
        click(own_publish, row_y);
        EXPECT_TRUE(frames_until([&] { return published_to(instance); })) << "Publish";
        frame();
        EXPECT_EQ(top(), "gorvale-level?" + std::to_string(id));
        EXPECT_EQ(LocalLevel::find_identity(identity.c_str()), -1);
        EXPECT_EQ(read_bytes(LocalEdit::get_proof_path_for_gorvale_id(id)), proof_bytes);
        settle();
        to_main_menu();
    }
}

TEST_F(PublishFailureTest, FailedChangesLeaveTheEditAndItsPageWhole) {
    Gorvale::user = {3, "ann", {}, {}};  // the level's author
    published_level(5, 50);
    local_edit(5, 50);
    LocalEdit::list().clear();
    const std::string edit_bytes = read_bytes(LocalEdit::edits_path() / "5");
    const std::string proof_bytes = read_bytes(proof_path("5"));
    server.route("POST", "/zadevididez/levels/5", 500, "down");

    root().push("gorvale-level?5");
    auto& page = level_page();
    ASSERT_TRUE(frames_until([&] { return page.ready; }));
    ASSERT_TRUE(page.proven);
    frame();
    click(edit_publish, row_y);
    ASSERT_TRUE(failure_shown());
    EXPECT_EQ(read_bytes(LocalEdit::edits_path() / "5"), edit_bytes);
    EXPECT_EQ(read_bytes(proof_path("5")), proof_bytes);
    ok();
    ASSERT_EQ(top(), "main-menu");

    root().push("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return page.ready; }));
    EXPECT_TRUE(opens(play_x, play_y, "ready")) << "Play";
    EXPECT_TRUE(opens(edit_edit, row_y, "editor")) << "Edit";
    server.route("POST", "/zadevididez/levels/5", 201, "{\"identity\": 5, \"instance\": 51}");
    server.route("POST", "/zadevididez/instances/51/plays", 200, "{\"play_id\": 7}");
    frame();
    click(edit_publish, row_y);
    EXPECT_TRUE(frames_until([&] { return published_to(51); })) << "Publish Chgs";
    frame();
    EXPECT_FALSE(fs::exists(LocalEdit::edits_path() / "5"));
    EXPECT_EQ(page.meta.instance, 51);
}

TEST_F(PublishFailureTest, AFailureWhileThePlayerIsElsewhereLeavesTheLevelsPageWhole) {
    const std::string identity = "ELSEWHERE0000001";
    own_level(levels_dir(), identity);
    LocalLevel::refresh();
    const std::string proof_bytes = read_bytes(proof_path(identity));
    server.route("POST", "/zadevididez/levels", testing::Reply{500, "down", {}, false, 300});

    root().push(("gorvale-level?" + identity).c_str());
    frame();
    click(own_publish, row_y);
    frame();
    GUI::inject_key_down(key(KeyCodes::Esc));  // back
    root().push("overworld");
    ASSERT_TRUE(failure_shown());
    EXPECT_EQ(root().stack, (std::vector<std::string>{"main-menu", "error"}));
    EXPECT_EQ(read_bytes(proof_path(identity)), proof_bytes);
    ok();
    ASSERT_EQ(top(), "main-menu");

    root().push(("gorvale-level?" + identity).c_str());
    EXPECT_TRUE(opens(play_x, play_y, "ready")) << "Play";
    frame();
    click(own_delete, row_y);
    EXPECT_EQ(top(), "main-menu") << "Delete";
    EXPECT_EQ(LocalLevel::find_identity(identity.c_str()), -1);
    EXPECT_FALSE(fs::exists(levels_dir() / identity));
}

}  // namespace
}  // namespace qar::test
