// Publishing from the level page while the player goes on elsewhere, and
// the proofs it finds damaged, through the real page and the loopback
// service: a late reply acts on the level it was sent for and moves the
// player only when they still look at that level; a damaged proof counts
// as none and is kept aside.
#include <unistd.h>

#include <random>

#include "engine/Game.hpp"
#include "pages_publish_fixture.hpp"

namespace qar::test {
namespace {

// Where the player is when the reply comes.
enum class Meanwhile { StaysOnThePage, OpensAnotherLevel, GoesToTheHub };
const char* name_of(Meanwhile m) {
    static const char* names[] = {"stays on the page", "opens another level", "goes to the hub"};
    return names[int(m)];
}

TEST_F(PublishTest, AnOwnLevelsReplyActsOnThatLevelWhereverThePlayerIs) {
    int row = 0;
    for (Meanwhile m : {Meanwhile::StaysOnThePage, Meanwhile::OpensAnotherLevel, Meanwhile::GoesToTheHub}) {
        SCOPED_TRACE(name_of(m));
        ++row;
        const int id = 30 + row, instance = 90 + row;
        const std::string sent = "SENT" + std::to_string(row) + "00000000000";
        const std::string other = "OTHER" + std::to_string(row) + "0000000000";
        // The one sent is listed first (the older levels folder is scanned
        // first), so that deleting it moves the other one's index.
        own_level(system::get_user_dir() / "Cache" / "Levels", sent);
        own_level(levels_dir(), other);
        LocalLevel::refresh();
        ASSERT_LT(LocalLevel::find_identity(sent.c_str()), LocalLevel::find_identity(other.c_str()));
        const std::string other_proof = read_bytes(proof_path(other));
        slow_publication("/zadevididez/levels", id, instance);
        published_level(id, instance);
        host.events.clear();

        root().push(("gorvale-level?" + sent).c_str());
        ASSERT_TRUE(level_page().proven);
        frame();
        click(475, 400);  // Back, Edit, Publish, Delete: "Publish"
        if (m != Meanwhile::StaysOnThePage) {
            frame();
            GUI::inject_key_down(key(KeyCodes::Esc));  // back
            ASSERT_EQ(top(), "main-menu");
            root().push(m == Meanwhile::GoesToTheHub ? "overworld" : ("gorvale-level?" + other).c_str());
        }
        const std::string there = top();
        ASSERT_TRUE(frames_until([&] { return published_to(instance); }));
        frame();

        // The level sent is published: it is no longer an own level, and its
        // proof is found under the published number.
        EXPECT_EQ(LocalLevel::find_identity(sent.c_str()), -1);
        EXPECT_FALSE(fs::exists(system::get_user_dir() / "Cache" / "Levels" / sent));
        EXPECT_FALSE(fs::exists(proof_path(sent)));
        EXPECT_TRUE(fs::exists(LocalEdit::get_proof_path_for_gorvale_id(id)));
        EXPECT_TRUE(raised("published"));
        // The other level and its proof are untouched.
        EXPECT_TRUE(fs::exists(levels_dir() / other));
        EXPECT_NE(LocalLevel::find_identity(other.c_str()), -1);
        EXPECT_EQ(read_bytes(proof_path(other)), other_proof);
        if (m == Meanwhile::StaysOnThePage) {
            EXPECT_EQ(top(), "gorvale-level?" + std::to_string(id)) << "the published level in its place";
            EXPECT_EQ(root().stack.size(), 2u);
            settle();
        } else {
            EXPECT_EQ(top(), there) << "the player stays where they are";
        }
        if (m == Meanwhile::OpensAnotherLevel) {
            // Still the other level, at its new place in the list.
            EXPECT_GE(level_page().local_index, 0);
            if (level_page().local_index >= 0) {
                EXPECT_EQ(LocalLevel::get(level_page().local_index).identity, other);
            }
            EXPECT_EQ(level_page().level, Level::make(Level::Own, level_page().local_index));
            EXPECT_TRUE(level_page().proven);
        }
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
    }
}

TEST_F(PublishTest, PublishedChangesDiscardTheirOwnEditWhereverThePlayerIs) {
    Gorvale::user = {3, "ann", {}, {}};  // the author of every level here
    published_level(5, 50);
    published_level(6, 60);
    published_level(7, 70);
    const struct {
        const char* what;
        int meanwhile;  // the published level the player opens; 0: stays on the page
    } cases[] = {
        {"stays on the page", 0},
        {"opens another level with a local edit", 6},
        {"opens another level without one", 7},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
        const int instance = 51 + row++;
        LocalEdit::list().clear();
        // Level 5's edit is found first, so that discarding it moves the
        // index of level 6's.
        local_edit(5, 50);
        local_edit(6, 60);
        LocalEdit::list().clear();
        slow_publication("/zadevididez/levels/5", 5, instance);
        host.events.clear();

        root().push("gorvale-level?5");
        auto& page = level_page();
        ASSERT_TRUE(frames_until([&] { return page.ready; }));
        ASSERT_TRUE(page.proven);
        frame();
        click(550, 400);  // Back, Edit, Top 10, Publish Chgs, Discard Chgs: "Publish Chgs"
        if (c.meanwhile) {
            frame();
            GUI::inject_key_down(key(KeyCodes::Esc));  // back
            ASSERT_EQ(top(), "main-menu");
            root().push(("gorvale-level?" + std::to_string(c.meanwhile)).c_str());
            ASSERT_TRUE(frames_until([&] { return page.ready; }));
        }
        ASSERT_TRUE(frames_until([&] { return published_to(instance); }));
        frame();

        EXPECT_FALSE(fs::exists(LocalEdit::edits_path() / "5")) << "the edit sent is discarded";
        EXPECT_TRUE(fs::exists(LocalEdit::edits_path() / "6"));
        EXPECT_TRUE(raised("published-changes"));
        if (!c.meanwhile) {
            EXPECT_EQ(top(), "gorvale-level?5");
            EXPECT_EQ(page.meta.instance, instance);
            EXPECT_EQ(page.level, Level::make(Level::Service, instance));
            EXPECT_EQ(page.edit_index, -1);
            continue;
        }
        EXPECT_EQ(top(), "gorvale-level?" + std::to_string(c.meanwhile)) << "the player stays where they are";
        EXPECT_EQ(page.meta.identity, c.meanwhile);
        EXPECT_EQ(page.meta.instance, c.meanwhile * 10);
        if (c.meanwhile == 6) {
            // The page follows level 6's edit to its new index.
            EXPECT_GE(page.edit_index, 0);
            if (page.edit_index >= 0) {
                EXPECT_EQ(LocalEdit::get(page.edit_index).gorvale_id, 6);
            }
            EXPECT_TRUE(page.proven);
        } else {
            EXPECT_EQ(page.edit_index, -1);
        }
    }
}

TEST_F(PublishTest, NothingChangesALevelOnItsWayToTheService) {
    // An own level: not deleted before its reply.
    own_level(levels_dir(), "WAITING000000001");
    LocalLevel::refresh();
    slow_publication("/zadevididez/levels", 40, 400);
    published_level(40, 400);
    root().push("gorvale-level?WAITING000000001");
    frame();
    click(475, 400);  // "Publish"
    frame();
    click(625, 400);  // where "Delete" was
    EXPECT_TRUE(fs::exists(levels_dir() / "WAITING000000001"));
    ASSERT_TRUE(frames_until([&] { return published_to(400); }));

    // A local edit: not discarded before its reply.
    Gorvale::user = {3, "ann", {}, {}};
    published_level(5, 50);
    local_edit(5, 50);
    LocalEdit::list().clear();
    slow_publication("/zadevididez/levels/5", 5, 51);
    root().stack.assign(1, "main-menu");
    root().push("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return level_page().ready; }));
    frame();
    click(550, 400);  // "Publish Chgs"
    frame();
    click(700, 400);  // where "Discard Chgs" was
    EXPECT_TRUE(fs::exists(LocalEdit::edits_path() / "5"));
    settle();
}

// The proofs a level page finds, each damaged another way. A game is at
// hand, as in the program, so an out-of-date proof would be replayed.
enum class Damage { Cut, Zeroed, Random, Unreadable, TooNew };

class DamagedProofTest : public PublishTest {
protected:
    void SetUp() override {
        PublishTest::SetUp();
        host.game = &game;
    }

    // Opens an own level whose proof is damaged so: it is no proof, and it is
    // kept aside whole, or left as it is.
    void open_with(Damage damage, bool kept_aside) {
        const std::string identity = "DAMAGED" + std::to_string(int(damage)) + "00000000";
        own_level(levels_dir(), identity);
        LocalLevel::refresh();
        const fs::path proof = proof_path(identity);
        std::string bytes = read_bytes(proof);
        switch (damage) {
        case Damage::Cut: bytes.resize(12); break;  // inside the key/value block
        case Damage::Zeroed: bytes.assign(bytes.size(), '\0'); break;
        case Damage::Random: {
            std::mt19937 random(7);
            bytes.assign(4096, '\0');
            for (char& b : bytes) b = char(random());
            break;
        }
        case Damage::Unreadable: break;
        case Damage::TooNew: bytes[6] = 3; break;
        }
        std::ofstream(proof, std::ios::binary | std::ios::trunc) << bytes;
        if (damage == Damage::Unreadable) fs::permissions(proof, fs::perms::none);

        root().push(("gorvale-level?" + identity).c_str());
        EXPECT_FALSE(level_page().proven);
        fs::path aside = proof;
        aside += ".corrupt";
        if (kept_aside) {
            EXPECT_FALSE(fs::exists(proof));
            ASSERT_TRUE(fs::exists(aside));
            fs::permissions(aside, fs::perms::owner_read);
            EXPECT_EQ(read_bytes(aside), bytes);
        } else {
            EXPECT_EQ(read_bytes(proof), bytes);
            EXPECT_FALSE(fs::exists(aside));
        }
        frame();
        EXPECT_EQ(top(), "gorvale-level?" + identity);
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
    }

    Game game;
};

TEST_F(DamagedProofTest, ADamagedProofCountsAsNoneAndIsKeptAside) {
    const struct {
        const char* what;
        Damage damage;
        bool kept_aside;
    } cases[] = {
        {"cut inside its head", Damage::Cut, true},
        {"zeroed", Damage::Zeroed, true},
        {"random bytes", Damage::Random, true},
        {"from a newer version: left as it is", Damage::TooNew, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_with(c.damage, c.kept_aside);
    }
}

TEST_F(DamagedProofTest, AnUnreadableProofCountsAsNoneAndIsKeptAside) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not keep root out: the proof reads as whole";
    open_with(Damage::Unreadable, true);
}

}  // namespace
}  // namespace qar::test
