/*
 * Checks the replay record stream and its file wrapper. The stream covers how append encodes each
 * tick count and action, how read walks the records and reports the end, and how a cut-short
 * record fails. The wrapper tests write a header and version, read them back, and check the exact
 * error each malformed file raises.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/Replay.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

// Builds a fresh replay from tick/action pairs in the given order and returns its encoded bytes,
// so each expectation checks only the encoding.
std::string bytes_of(std::initializer_list<std::pair<int, int>> records) {
    Replay r;
    for (auto [t, a] : records) r.append(t, a);
    return r.bytes();
}

TEST(Replay, RecordEncoding) {
    // The expected lengths set the size rule: a tick count of 3 or 254 takes one byte before the
    // action, 255 and 300 take three, and 70000 and 131070 take seven.
    EXPECT_EQ(bytes_of({{3, 1}}), std::string("\x03\x01", 2));
    EXPECT_EQ(bytes_of({{300, 5}}), std::string("\xFF\x2C\x01\x05", 4));
    EXPECT_EQ(bytes_of({{70000, 0}}), std::string("\xFF\xFF\xFF\x00\xFF\x71\x11\x00", 8));
    EXPECT_EQ(bytes_of({{254, 7}}), std::string("\xFE\x07", 2));
    EXPECT_EQ(bytes_of({{255, 6}}), std::string("\xFF\xFF\x00\x06", 4));
    EXPECT_EQ(bytes_of({{65535 * 2, 2}}), std::string("\xFF\xFF\xFF\x00\xFF\xFF\xFF\x02", 8));
    Replay r;
    // A negative tick count throws and appends nothing.
    EXPECT_THROW(r.append(-1, 0), std::invalid_argument);
    EXPECT_TRUE(r.empty());
}

TEST(Replay, ReadingAndCounting) {
    Replay r;
    r.append(3, 1);
    r.append(300, 5);
    // count_frames sums the tick counts of every record: 3 + 300 = 303.
    EXPECT_EQ(r.count_frames(), 303);
    int action = -1, ticks = -1;
    bool end = true;
    r.read(action, ticks, end);
    EXPECT_FALSE(end);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(action, 1);
    r.read(action, ticks, end);
    EXPECT_EQ(ticks, 300);
    EXPECT_EQ(action, 5);
    // Reading past the last record sets end and leaves ticks and action as the last record left
    // them.
    r.read(action, ticks, end);
    EXPECT_TRUE(end);
    EXPECT_EQ(ticks, 300);  // unchanged at the end

    std::istringstream cut(std::string("\xFF\x2C", 2));
    Replay c;
    cut >> c;
    try {
        c.read(action, ticks, end);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Corrupt replay");
    }
    // After rewind, counting frames over the incomplete record fails too.
    c.rewind();
    EXPECT_THROW(c.count_frames(), ReplayError);

    Replay empty;
    end = false;
    empty.read(action, ticks, end);
    EXPECT_TRUE(end);

    // Copies rewind; whole-replay appends keep every byte.
    Replay copy;
    // r is read to its end here, yet the copy's first read below still yields the first record's 3
    // ticks.
    r.read(action, ticks, end);
    copy = r;
    // Appending a whole replay adds its raw bytes, the incomplete record included.
    copy.append(c);
    copy.read(action, ticks, end);
    EXPECT_EQ(ticks, 3);
    std::ostringstream out;
    out << copy;
    EXPECT_EQ(out.str(), r.bytes() + std::string("\xFF\x2C", 2));
}

TEST(ReplayFile, RoundTripAndErrors) {
    ReplayFile f;
    f.header = {{"OU", "L"}, {"LL", "0/0"}};
    f.records.append(9, 4);
    f.records.append(70000, 0);
    const std::filesystem::path path = system::get_user_dir() / "replay-test";
    ASSERT_TRUE(write_replay_file(path, f));
    ReplayFile back = read_replay_file(path);
    // The reader reports version 2, the same byte that follows the six magic bytes in the written
    // file.
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.header, f.header);
    EXPECT_EQ(back.records.bytes(), f.records.bytes());
    const std::string bytes = replay_file_bytes(f);
    EXPECT_EQ(bytes.substr(0, 7), std::string("QARDQR\x02", 7));

    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"QARDQ", "Not a replay"},
        {"QARDQMxx", "Not a replay"},
        {std::string("QARDQR\x03\x00", 8), "Unknown replay version"},
        {std::string("QARDQR\xFF\x00", 8), "Unknown replay version"},
        {std::string("QARDQR\x00\x01\x02OU", 11), "Corrupt replay"},
    };
    // Each malformed stream must throw ReplayError with exactly the listed message: a short or
    // wrong magic, version 3 or 255, or a version-0 header cut short.
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        try {
            read_replay_file(in);
            ADD_FAILURE() << "accepted " << c.error;
        } catch (const ReplayError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // A version-0 file whose remaining bytes parse is accepted and reports version 0.
    std::istringstream v0(std::string("QARDQR\x00\x00\x01\x02", 10));
    EXPECT_EQ(read_replay_file(v0).version, 0);
    try {
        // A path that does not exist raises "Bad file".
        read_replay_file(system::get_user_dir() / "no such replay");
        ADD_FAILURE();
    } catch (const ReplayError& e) {
        EXPECT_STREQ(e.what(), "Bad file");
    }
}

}  // namespace
}  // namespace qar
