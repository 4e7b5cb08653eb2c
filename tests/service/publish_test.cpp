// Publishing with proofs and the downloaded-level cache, against the
// loopback service: the proof is stripped to its outcome, the uploads go in
// order, a failed step stops the publication, and the cache downloads each
// instance once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/Level.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/grid.hpp"
#include "loopback_service.hpp"
#include "service/Gorvale.hpp"
#include "service/GorvaleCache.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackService;
using testing::pump_until;

// These fixed bytes follow the header of every replay built here, and stripping must pass them
// through unchanged.
const std::string body_bytes("\x03\x01\x00\x02\xff\x00", 6);

// The replay is built as magic, one version byte, the key-values as write puts them, then the
// body. The magic can be swapped so that refusal of a wrong one can be tested.
std::string replay(int version, const KeyVal& kv, const std::string& magic = "QARDQR") {
    std::ostringstream out;
    out << magic;
    out.put(char(version));
    write(out, kv);
    out << body_bytes;
    return out.str();
}

std::string strip(const std::string& in) {
    std::istringstream is(in);
    std::ostringstream os;
    StripReplay(is, os);
    return os.str();
}

// Parent folders are made first. The temporary stream closes at the end of the statement, so the
// file is complete before the next line reads it.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(StripReplay, KeepsOnlyTheOutcomeAndTheBody) {
    // Only LL and OU survive stripping, in the same version. A version-0 replay holding only ID
    // comes out with no key-values at all.
    EXPECT_EQ(strip(replay(2, {{"ID", "A"}, {"IN", "B"}, {"LL", "3/4"}, {"OU", "W"}})),
              replay(2, {{"LL", "3/4"}, {"OU", "W"}}));
    EXPECT_EQ(strip(replay(0, {{"ID", "A"}})), replay(0, {}));

    // The four refused inputs are an unknown version, a wrong magic, a four-byte prefix, and a
    // ten-byte header whose key-value part is rejected as corrupt.
    struct Case {
        std::string bytes;
        const char* error;
    } refused[] = {
        {replay(3, {}), "Unknown replay version"},
        {replay(2, {}, "QARDQM"), "Not a replay"},
        {"QARD", "Not a replay"},
        {std::string("QARDQR\x02\x05\x02OU", 10), "Corrupt replay"},
    };
    // ADD_FAILURE runs only if strip returned, and it names the case by its expected message.
    for (const auto& c : refused) {
        try {
            strip(c.bytes);
            ADD_FAILURE() << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
    // runtime_error.
    std::ifstream missing("/nonexistent/proof", std::ios::binary);
    std::ostringstream os;
    EXPECT_THROW(
        {
            try {
                StripReplay(missing, os);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Bad file");
                throw;
            }
        },
        std::runtime_error);
}

// An empty file succeeds and empties the vector, and a NUL byte is kept. A missing file returns
// false and leaves the earlier three bytes as they were.
TEST(ReadFile, ReadsWholeFilesAndKeepsBytesOnFailure) {
    const auto path = system::get_user_dir() / "empty";
    put(path, "");
    std::vector<unsigned char> bytes{1, 2, 3};
    EXPECT_TRUE(Gorvale::read_file(path, bytes));
    EXPECT_TRUE(bytes.empty());
    put(path, std::string("a\0b", 3));
    EXPECT_TRUE(Gorvale::read_file(path, bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b'}));
    EXPECT_FALSE(Gorvale::read_file(path.parent_path() / "none", bytes));
    EXPECT_EQ(bytes.size(), 3u);
}

// Every test gets the loopback server and one saved local level with a proof on disk. The error
// handler gathers each failed request, so tests can count failures.
class PublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve_the_client();
        HTTP::init();
        g_enable_internet = true;
        Gorvale::set_error_handler([this](HTTP::Request r) { failures.push_back(r); });
        LocalLevel::list().clear();
        LocalEdit::list().clear();
        GorvaleCache::reset();

        auto map = load_map();
        map->keyval["ID"] = "0123456789DROMQU";
        map->keyval["IN"] = "LEXQ0123456789DR";
        map->keyval["PN"] = "Caf\xc3\xa9 up";
        // map_file holds the saved bytes, which are what the map upload must send.
        map_file = save_map_bytes(map.get());
        LocalLevel::create(map.get());
        level = &LocalLevel::get(LocalLevel::find_identity("0123456789DROMQU"));
        // The proof carries ID and IN, which must be stripped before it is uploaded.
        proof = replay(2, {{"ID", "0123456789DROMQU"}, {"IN", "LEXQ0123456789DR"}, {"LL", ""}, {"OU", "W"}});
        put(level->get_proof_path(), proof);
    }
    void TearDown() override {
        Gorvale::set_error_handler({});
        LocalLevel::list().clear();
        LocalEdit::list().clear();
    }

    // The wait ends only when at least n requests have arrived and nothing is pending, so
    // callbacks and failures have run by then.
    void settle(std::size_t n) {
        ASSERT_TRUE(pump_until([&] { return server.count() >= n && HTTP::pending() == 0; }));
    }

    LoopbackService server;
    std::vector<HTTP::Request> failures;
    std::string map_file, proof;
    LocalLevel* level = nullptr;
};

TEST_F(PublishTest, LevelThenProofThenDone) {
    server.route("POST", "/zadevididez/levels", 201, "{\"identity\": 3, \"instance\": 9}");
    server.route("POST", "/zadevididez/instances/9/plays", 200, "{\"play_id\": 7}");
    std::optional<Gorvale::PublishResult> result;
    ASSERT_TRUE(Gorvale::publish_level(*level, [&](Gorvale::PublishResult r) { result = r; }));
    // Two requests are sent: the map, then the proof to the instance that the first reply named
    // (9).
    settle(2);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->identity, 3);
    EXPECT_EQ(result->instance, 9);
    EXPECT_EQ(result->play_id, 7);
    EXPECT_TRUE(failures.empty());

    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, map_file);
    // The server library percent-decodes header values on receipt; the
    // encoding itself is URLEncode's (client_test).
    EXPECT_EQ(sent[0].header("X-DQ-Title-Encoded"), "Caf\xc3\xa9 up");
    EXPECT_EQ(sent[1].body, replay(2, {{"LL", ""}, {"OU", "W"}}));
    EXPECT_EQ(sent[1].header("Content-Type"), "application/x-dq-replay");
}

TEST_F(PublishTest, UndecodableRepliesStopThePublication) {
    // What `done` holds goes with the publication's end, although the error
    // handler keeps every failed request it is handed.
    auto held = std::make_shared<int>();
    const std::weak_ptr<int> what_done_holds = held;
    // The reply has no instance, so the first step fails and no proof is sent.
    server.route("POST", "/zadevididez/levels", 200, "{\"identity\": 3}");
    bool done = false;
    ASSERT_TRUE(Gorvale::publish_level(*level, [&, held](Gorvale::PublishResult) { done = true; }));
    held.reset();
    settle(1);
    EXPECT_EQ(server.count(), 1u);  // no proof was sent
    EXPECT_FALSE(done);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(what_done_holds.expired()) << "the map upload's failure";

    held = std::make_shared<int>();
    const std::weak_ptr<int> what_the_next_holds = held;
    server.route("POST", "/zadevididez/levels", 200, "{\"identity\": 3, \"instance\": 9}");
    server.route("POST", "/zadevididez/instances/9/plays", 500, "<html>");
    ASSERT_TRUE(Gorvale::publish_level(*level, [&, held](Gorvale::PublishResult) { done = true; }));
    held.reset();
    // That makes three requests so far: the earlier map upload, then this map upload and its
    // proof.
    settle(3);
    EXPECT_FALSE(done);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_TRUE(what_the_next_holds.expired()) << "the proof upload's failure";

    // Ids that are not positive name no level: a failure, never a result.
    const struct {
        const char* level_reply;
        const char* proof_reply;
        // requests is 1 when the level reply is refused, and 2 when only the play id is.
        std::size_t requests;
    } zero_ids[] = {
        {"{\"identity\": 0, \"instance\": 9}", "{\"play_id\": 8}", 1},
        {"{\"identity\": 3, \"instance\": -9}", "{\"play_id\": 8}", 1},
        {"{\"identity\": 3, \"instance\": 9}", "{\"play_id\": 0}", 2},
    };
    for (const auto& [level_reply, proof_reply, requests] : zero_ids) {
        SCOPED_TRACE(level_reply);
        server.route("POST", "/zadevididez/levels", 200, level_reply);
        server.route("POST", "/zadevididez/instances/9/plays", 200, proof_reply);
        const std::size_t before = failures.size();
        ASSERT_TRUE(Gorvale::publish_level(*level, [&](Gorvale::PublishResult) { done = true; }));
        settle(server.count() + requests);
        EXPECT_FALSE(done);
        EXPECT_EQ(failures.size(), before + 1);
    }
}

TEST_F(PublishTest, NothingIsSentWithoutMapOrValidProof) {
    // A version-3 proof, then no proof, then a level and an edit with no files: each is refused at
    // once. The fifty process calls give any queued request the chance to go out.
    put(level->get_proof_path(), replay(3, {{"OU", "W"}}));
    EXPECT_FALSE(Gorvale::publish_level(*level, [](Gorvale::PublishResult) { ADD_FAILURE(); }));
    fs::remove(level->get_proof_path());
    EXPECT_FALSE(Gorvale::publish_level(*level, [](Gorvale::PublishResult) { ADD_FAILURE(); }));
    LocalLevel missing{"NOSUCHLEVEL", "X"};
    EXPECT_FALSE(Gorvale::publish_level(missing, [](Gorvale::PublishResult) { ADD_FAILURE(); }));
    LocalEdit no_edit{77, "X", 1};
    EXPECT_FALSE(Gorvale::publish_changes(no_edit, [](Gorvale::PublishResult) { ADD_FAILURE(); }));
    for (int i = 0; i < 50; ++i) HTTP::process();
    EXPECT_EQ(server.count(), 0u);
}

// An edit of published level 31 posts to that level's own path, sends the edit file with no title
// header, and its proof goes to the new instance, 95.
TEST_F(PublishTest, ChangesGoToThePublishedLevel) {
    auto map = load_map();
    map->keyval["IN"] = "EDITINSTANCE0001";
    const int e = LocalEdit::create(31, 90, map.get());
    put(LocalEdit::get(e).get_proof_path(), proof);
    server.route("POST", "/zadevididez/levels/31", 200, "{\"identity\": 31, \"instance\": 95}");
    server.route("POST", "/zadevididez/instances/95/plays", 200, "{\"play_id\": 8}");
    std::optional<Gorvale::PublishResult> result;
    ASSERT_TRUE(Gorvale::publish_changes(LocalEdit::get(e), [&](Gorvale::PublishResult r) { result = r; }));
    settle(2);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->instance, 95);
    EXPECT_EQ(result->play_id, 8);
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Content-Type"), "x-dq-map");
    EXPECT_FALSE(sent[0].has_header("X-DQ-Title-Encoded"));
    std::ifstream in(LocalEdit::get(e).get_path(), std::ios::binary);
    EXPECT_EQ(sent[0].body, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(PublishTest, CacheDownloadsEachInstanceOnce) {
    server.route("GET", "/zadevididez/instances/9", 200, map_file);
    EXPECT_EQ(GorvaleCache::get_status(9), GorvaleCache::None);
    // Queueing the instance twice still sends only one request.
    GorvaleCache::queue(9);
    GorvaleCache::queue(9);
    EXPECT_EQ(GorvaleCache::get_status(9), GorvaleCache::Downloading);
    settle(1);
    EXPECT_EQ(server.count(), 1u);
    EXPECT_EQ(GorvaleCache::get_status(9), GorvaleCache::Ready);
    auto loaded = Level::make(Level::Service, 9).load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->keyval["ID"], "0123456789DROMQU");

    // A failed download may be queued again once its pause is over.
    GorvaleCache::set_retry({4, 0.05, 0.05});
    server.route("GET", "/zadevididez/instances/10", 404, "gone");
    GorvaleCache::queue(10);
    settle(2);
    EXPECT_EQ(GorvaleCache::get_status(10), GorvaleCache::Waiting);
    GorvaleCache::queue(10);
    EXPECT_EQ(HTTP::pending(), 0u) << "not before the pause is over";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(GorvaleCache::get_status(10), GorvaleCache::None);
    server.route("GET", "/zadevididez/instances/10", 200, map_file);
    GorvaleCache::queue(10);
    // Three requests in all: instance 9, the failed instance 10, and the successful one. The 404
    // never reaches the error handler.
    settle(3);
    EXPECT_EQ(GorvaleCache::get_status(10), GorvaleCache::Ready);
    EXPECT_TRUE(failures.empty());
    GorvaleCache::set_retry({});
}

TEST_F(PublishTest, CacheChecksFilesFoundOnDisk) {
    std::string newer = map_file;
    // A byte of the saved map is altered, and the cache must report the file as TooNew.
    newer[6] = 18;
    const auto too_new = Level::make(Level::Service, 20).get_path();
    const auto damaged = Level::make(Level::Service, 21).get_path();
    const auto good = Level::make(Level::Service, 22).get_path();
    put(too_new, newer);
    put(damaged, map_file.substr(0, map_file.size() - 2));
    put(good, map_file);
    // A TooNew file is reported the same way twice and kept on disk, a file cut two bytes short is
    // deleted and reads as None, and a good file is Ready.
    EXPECT_EQ(GorvaleCache::get_status(20), GorvaleCache::TooNew);
    EXPECT_EQ(GorvaleCache::get_status(20), GorvaleCache::TooNew);
    EXPECT_TRUE(fs::exists(too_new));
    EXPECT_EQ(GorvaleCache::get_status(21), GorvaleCache::None);
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_EQ(GorvaleCache::get_status(22), GorvaleCache::Ready);
    fs::remove(good);
    EXPECT_EQ(GorvaleCache::get_status(22), GorvaleCache::Ready);  // remembered for the run
}

}  // namespace
}  // namespace qar
