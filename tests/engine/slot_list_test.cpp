#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/List.hpp"
#include "engine/SlotList.hpp"

namespace qar {
namespace {

struct Tag;

struct Item : ListHook<Tag>, SlotHook<Tag> {
    int id = 0;
};

// Plays the same random script against a list type: walks (nested too) in
// which the handler removes, adds at either end, clears and re-adds items,
// and logs every visit and the order after each step.
template <class List>
std::string play(std::uint32_t seed, int count) {
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)].id = i;
    List list;
    std::mt19937 rng(seed);
    auto pick = [&]() -> Item& { return items[rng() % items.size()]; };
    auto linked = [](Item& e) { return static_cast<ListHook<Tag>&>(e).is_linked() || static_cast<SlotHook<Tag>&>(e).is_linked(); };
    std::string log;
    auto order = [&] {
        log += " [";
        list.for_each([&](Item& e) { log += std::to_string(e.id) + ","; });
        log += "] " + std::to_string(list.size()) + "\n";
    };
    auto act = [&](int depth, auto& self) -> void {
        switch (rng() % 12) {
        case 0: case 1: case 2: list.remove(pick()); break;
        case 3: case 4: {
            Item& e = pick();
            if (!linked(e)) list.push_back(e);
            break;
        }
        case 5: {
            Item& e = pick();
            if (!linked(e)) list.push_front(e);
            break;
        }
        case 6:
            if (depth < 2) {
                log += "(";
                list.walk([&](Item& e) {
                    log += std::to_string(e.id) + " ";
                    if (rng() % 3 == 0) self(depth + 1, self);
                });
                log += ")";
            }
            break;
        case 7:
            if (rng() % 8 == 0) list.clear();
            break;
        default: break;  // the handler leaves the list alone
        }
    };
    for (int i = 0; i < count; ++i)
        if (rng() % 4 != 0) list.push_back(items[static_cast<std::size_t>(i)]);
    for (int step = 0; step < 60; ++step) {
        log += "walk:";
        list.walk([&](Item& e) {
            log += std::to_string(e.id) + " ";
            const int n = static_cast<int>(rng() % 3);
            for (int k = 0; k < n; ++k) act(0, act);
        });
        order();
        if (Item* first = list.front()) log += "front " + std::to_string(first->id) + "\n";
    }
    list.clear();
    return log;
}

// The array list must walk exactly as the linked list does, whatever the
// handlers do to it during the walk: the rules' order of effects rests on it.
// Short lists drop their holes at once and long ones now and then, and the
// array moves its elements to make room at either end: lists of both
// lengths, up to some hundreds of elements.
TEST(SlotList, WalksAsTheLinkedListDoes) {
    for (const std::uint32_t longest : {40u, 400u}) {
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            const int count = 1 + static_cast<int>(seed % longest);
            const std::string linked = play<IList<Item, Tag>>(seed, count);
            const std::string slots = play<SlotList<Item, Tag>>(seed, count);
            ASSERT_EQ(linked, slots) << "seed " << seed << ", " << count << " items";
        }
    }
}

TEST(SlotList, ElementsLeaveAsTheyAreDestroyedAndTheListForgetsThemAsItIs) {
    SlotList<Item, Tag> list;
    Item kept;
    kept.id = 1;
    {
        Item gone;
        list.push_back(gone);
        list.push_back(kept);
        list.push_front(gone);  // moves it to the front
        EXPECT_EQ(list.front(), &gone);
        EXPECT_EQ(list.size(), 2u);
    }
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), &kept);
    {
        SlotList<Item, Tag> other;
        other.push_back(kept);  // leaves the first list
        EXPECT_TRUE(list.empty());
    }
    EXPECT_FALSE(static_cast<SlotHook<Tag>&>(kept).is_linked());
}

}  // namespace
}  // namespace qar
