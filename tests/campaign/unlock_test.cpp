// Unlocking of editor pieces: the lock states set at start-up from the
// progress store, and the pieces a won built-in level unlocks.
#include <gtest/gtest.h>

#include <string>

#include "campaign/GameProgress.hpp"
#include "campaign/Unlock.hpp"
#include "campaign_levels.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "shell/Storage.hpp"

namespace qar {
namespace {

using test::Captured;

int state(const char* name) { return Archetype::get(name)->lock_state; }

TEST(Unlock, FreshStoreLocksTheTableAndHidesHiddenKinds) {
    g_progress.set("U", "");
    Unlock::init();
    // A table kind of the category "Hidden" stays hidden.
    int hidden = 0;
    for (const char* name : Unlock::unlockables) {
        const bool is_hidden = Archetype::get(name)->category == "Hidden";
        hidden += is_hidden;
        EXPECT_EQ(state(name), is_hidden ? Archetype::Hidden : Archetype::Locked) << name;
    }
    int locked = 0;
    for (const Archetype* a : Archetype::get_all()) {
        if (a->category == "Hidden")
            EXPECT_EQ(a->lock_state, Archetype::Hidden) << a->name;
        else if (a->lock_state == Archetype::Locked)
            ++locked;
        else
            EXPECT_EQ(a->lock_state, Archetype::Available) << a->name;
    }
    EXPECT_EQ(locked, 32 - hidden);
}

TEST(Unlock, StoredNamesUnlockAndUnknownNamesAreSkippedQuietly) {
    g_progress.set("U", "Copier Warg Bogus Unsafe");
    Captured out;
    Unlock::init();
    EXPECT_EQ(state("Copier"), Archetype::Available);
    EXPECT_EQ(state("Warg"), Archetype::Available);
    EXPECT_EQ(state("Onion"), Archetype::Locked);
    EXPECT_EQ(state("Unsafe"), Archetype::Hidden);  // a hidden kind stays hidden
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(Unlock::unlocked_text(), "Copier Warg");
}

TEST(Unlock, WinningABuiltInLevelUnlocksEachKindOnce) {
    g_progress.set("U", "Copier");
    Unlock::init();
    auto map = test::make_map("legend\n. Floor\nw Floor Warg\no Onion\ngrid\nw.w\n.o.\n");
    {
        Captured out;
        Unlock::level_won(Level::make(Level::Own, 0), map.get());
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(state("Warg"), Archetype::Locked);

    Captured out;
    Unlock::level_won(Level::make(Level::BuiltIn, 12), map.get());
    EXPECT_EQ(out.text(), "Unlock Onion\nUnlock Warg\n");  // bottom row first
    EXPECT_EQ(state("Warg"), Archetype::Available);
    EXPECT_EQ(g_progress.get_string("U"), "Copier Onion Warg");
}

// Only what is on the map at the win counts: a piece the level began with
// but used up before its win (a bomb block blown up, a mimic led into a
// beam) stays locked, though the game's campaign part saw the level begin.
TEST(Unlock, APieceGoneFromTheMapAtTheWinStaysLocked) {
    g_progress.set("U", "");
    Unlock::init();
    auto start = test::make_map("legend\n. Floor\nw Floor Warg\no Onion\ngrid\nw.o\n");
    auto end = test::make_map("legend\n. Floor\no Onion\ngrid\n..o\n");
    auto campaign = make_game_progress();
    Captured out;
    campaign->begin_level(12, start.get());
    campaign->won(12, Level::make(Level::BuiltIn, 12), end.get(), false);
    EXPECT_EQ(state("Warg"), Archetype::Locked);
    EXPECT_EQ(state("Onion"), Archetype::Available);
    EXPECT_EQ(g_progress.get_string("U"), "Onion");
}

}  // namespace
}  // namespace qar
