// The update feed's parser, version comparison and patch chains.
#include <gtest/gtest.h>

#include <string>

#include "updater/Appcast.hpp"

namespace {

// Appcast::parse prints what it reads (see PrintsWhatItReads), so this helper swallows that output
// to keep the test log quiet.
void parse(Appcast& feed, const std::string& text) {
    ::testing::internal::CaptureStdout();
    feed.parse(text.data(), text.size());
    ::testing::internal::GetCapturedStdout();
}

TEST(Appcast, KeepsOnlyThisPlatformsLinesAndTakesTheFirstVersionAsLatest) {
    Appcast feed;
    parse(feed,
          "# the newest first\n"
          "version 2.3.0 win 100 https://u/win.zip\n"
          "version 2.3.0 linux 1234 https://u/a.zip 0a1b c2d3\n"
          "\n"
          "delta 2.2.5 2.3.0 linux 77 https://u/d1\n"
          "delta 2.2.5 2.3.0 osx 77 https://u/d2\n"
          "version 2.9.0 linux 5 https://u/b.zip\n"
          "unknown words here\n"
          "version 1.0.0 linux notanumber https://u/c.zip\n"
          "version 1.0.1 linux");  // the last line needs no line feed
    ASSERT_EQ(feed.fullzips.size(), 4u);
    // The later 2.9.0 line is higher, yet latest stays 2.3.0: the first kept version line decides,
    // not the highest value.
    EXPECT_STREQ(feed.latest, "2.3.0");
    const Appcast::Fullzip& z = feed.fullzips[0];
    EXPECT_EQ(z.url, "https://u/a.zip");
    EXPECT_EQ(z.size, 1234u);
    EXPECT_EQ(z.sha256, "0a1b");
    EXPECT_EQ(z.signature, "c2d3");
    // A size that is not a number reads as 0, and the fields after it are lost too.
    EXPECT_EQ(feed.fullzips[2].size, 0u);
    EXPECT_EQ(feed.fullzips[2].url, "") << "the words after a bad size read as empty";
    // "version 1.0.1 linux" stops before its size and address, yet it is still kept as an entry
    // with an empty address.
    EXPECT_EQ(feed.fullzips[3].url, "");
    ASSERT_EQ(feed.deltas.size(), 1u);
    EXPECT_EQ(feed.deltas[0].from, "2.2.5");
    EXPECT_EQ(feed.deltas[0].to, "2.3.0");
    EXPECT_EQ(feed.deltas[0].size, 77u);
    EXPECT_EQ(feed.deltas[0].url, "https://u/d1");

    // Parsing again into the same feed drops the earlier entries and the latest version, so an
    // empty text leaves nothing behind.
    parse(feed, "");
    EXPECT_TRUE(feed.fullzips.empty());
    EXPECT_TRUE(feed.deltas.empty());
    EXPECT_STREQ(feed.latest, "");
}

TEST(Appcast, PrintsWhatItReads) {
    Appcast feed;
    ::testing::internal::CaptureStdout();
    const std::string text = "delta 1.0.0 1.0.1 linux 1 u\nx";
    feed.parse(text.data(), text.size());
    // The expected output must match the printed trace byte for byte, so any change to what parse
    // prints must change this string too.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GOT " + text + "\ndelta 1.0.0 1.0.1 linux 1 u\n--\nx\nQ\n");
}

TEST(Appcast, VersionComparison) {
    const struct {
        const char* a;
        const char* b;
        bool higher;
    } cases[] = {
        {"2.2.5", "2.2.5", false},   {"2.10.0", "2.9.9", true}, {"2.2.4", "2.2.5", false},
        {"3.0.0", "2.99.99", true},  {"2.2.6", "2.2.5", true},  {"2.2.05", "2.2.5", false},
        {"0x10.0.0", "15.0.0", true}, {"word", "2.2.5", true},  {"2.2.6", "word", true},
        {"2.2", "2.2.5", true},      {"", "2.2.5", true},
    };
    // As these cases fix it, parts compare as numbers ("05" equals "5", and "0x10" counts as 16),
    // while an empty, two-part or wordy version on either side makes the answer true.
    for (const auto& c : cases) EXPECT_EQ(VersionIsHigher(c.a, c.b), c.higher) << c.a << " against " << c.b;
}

TEST(Appcast, PlainVersionsOnlyMayBecomePaths) {
    // Only dotted three-part decimals pass, because the string becomes a path: separators, "..",
    // spaces, line feeds, hex, signs and empty parts must all fail.
    for (const char* v : {"2.2.5", "10.0.123"}) EXPECT_TRUE(is_plain_version(v)) << v;
    for (const char* v : {"", "2.2", "../x", "/abs/2.3.0", "2.3.0/..", "2.3.0 ", "2.3.0\n", "0x1.0.0", "-1.0.0", "1..0"})
        EXPECT_FALSE(is_plain_version(v)) << v;
}

// Each entry reads as {url, from, to, size}.
std::vector<Appcast::Delta> deltas(std::initializer_list<Appcast::Delta> list) { return list; }

// Each address is followed by one space, so a chain of a then b prints "a b ".
std::string names(const DeltaChain& chain) {
    std::string s;
    for (const Appcast::Delta* d : chain) s += d->url + " ";
    return s;
}

TEST(Appcast, TheCheapestPatchChainWins) {
    const auto list = deltas({
        {"a", "1.0", "1.1", 10},
        {"b", "1.1", "1.2", 10},
        {"c", "1.0", "1.2", 30},
        {"d", "1.2", "1.0", 1},
    });
    const DeltaChain chain = DeltaChainFind(list, "1.0", "1.2");
    // a then b costs 10 + 10 = 20, which beats c's 30; d points back from 1.2 to 1.0.
    EXPECT_EQ(names(chain), "a b ");
    EXPECT_EQ(DeltaChainSize(chain), 20u);
    EXPECT_EQ(DeltaChainSize({}), 0u);
    // 2.0 cannot be reached, and d's loop back to 1.0 must not keep the search going.
    EXPECT_TRUE(DeltaChainFind(list, "1.0", "2.0").empty()) << "a cycle ends the search";
    // No patch starts at 0.9, so there is nothing to chain.
    EXPECT_TRUE(DeltaChainFind(list, "0.9", "1.2").empty());
}

TEST(Appcast, OnATieTheChainCompletedFirstWins) {
    // The last follower pushed is explored first.
    const auto list = deltas({{"a", "1", "2", 5}, {"b", "1", "2", 5}});
    EXPECT_EQ(names(DeltaChainFind(list, "1", "2")), "b ");
}

TEST(Appcast, OnlyTheFirstLinesOfAFeedAreRead) {
    std::string text;
    // The limit is passed by five lines, and the version line that follows them lies beyond it.
    for (std::size_t i = 0; i < max_feed_lines + 5; ++i) text += "delta 1.0.0 1.0.1 linux 1 https://u/d\n";
    text += "version 9.0.0 linux 1 https://u/late.zip\n";
    Appcast feed;
    parse(feed, text);
    EXPECT_EQ(feed.deltas.size(), max_feed_lines);
    // Because reading stops at the limit, the late version line is never seen.
    EXPECT_TRUE(feed.fullzips.empty());
}

TEST(Appcast, AChainThroughManyDoubledStepsIsFoundAtOnce) {
    // Two patches per step over 40 steps: 2^40 chains, one cheapest.
    std::vector<Appcast::Delta> list;
    for (int i = 0; i < 40; ++i) {
        list.push_back({"slow", std::to_string(i), std::to_string(i + 1), 9});
        list.push_back({"fast", std::to_string(i), std::to_string(i + 1), 2});
    }
    // A free patch from 40 back to 0 closes a loop that the search must not follow.
    list.push_back({"back", "40", "0", 0});
    const DeltaChain chain = DeltaChainFind(list, "0", "40");
    ASSERT_EQ(chain.size(), 40u);
    // Each step takes the "fast" patch at 2, so 40 × 2 = 80.
    EXPECT_EQ(DeltaChainSize(chain), 80u);
    // When from and to are the same version, the chain is empty, even though the loop leads back
    // to 0.
    EXPECT_TRUE(DeltaChainFind(list, "0", "0").empty());
}

}  // namespace
