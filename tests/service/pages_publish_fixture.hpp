/*
 * Builds the publishing tests' world on disk and on the loopback service. own_level and local_edit
 * each write a map plus a winning proof under the user folder's Proofs, named by identity or by
 * published number, while published_level and slow_publication route the service's replies for a
 * number and instance. Tests poll published_to, which holds once no request is pending and the
 * plays upload for the instance was made. SetUp and TearDown drop level scans and the edit list,
 * so each test starts and ends with none.
 */
#pragma once
// Own levels and local edits with their proofs, and a loopback service that
// publishes them, for the tests that publish through the real level page.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "pages_fixture.hpp"
#include "shell/system.hpp"
#include "ui/GorvaleLevelPage.hpp"

namespace qar::test {
namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PublishTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        LocalLevel::forget_scans();
        LocalEdit::list().clear();
    }
    void TearDown() override {
        // The stack is cut back to the menu before the base teardown, so no level page stays on
        // top.
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
        PagesTest::TearDown();
        LocalLevel::forget_scans();
        LocalEdit::list().clear();
    }

    GorvalePageLevel& level_page() { return page<GorvalePageLevel>("gorvale-level"); }

    // An own level with a proof of its current version, in `dir`.
    void own_level(const fs::path& dir, const std::string& identity) {
        auto map = load_map();
        // IN reuses the identity past its first two characters: "WAITING000000001" gives
        // "INITING000000001", and the proof header repeats both keys.
        map->keyval = {{"ID", identity}, {"IN", "IN" + identity.substr(2)}, {"PN", "Mine"}};
        fs::create_directories(dir);
        ASSERT_TRUE(write_map_file(dir / identity, map.get()));
        ReplayFile proof;
        proof.header = {{"ID", identity}, {"IN", "IN" + identity.substr(2)}, {"OU", "W"}};
        proof.records.append(5, 0);
        // The Proofs folder may not exist yet, so it is made before writing.
        fs::create_directories(proof_path(identity).parent_path());
        ASSERT_TRUE(write_replay_file(proof_path(identity), proof));
    }
    static fs::path proof_path(const std::string& name) { return system::get_user_dir() / "Proofs" / name; }
    static fs::path levels_dir() { return system::get_user_dir() / "Levels"; }

    // A local edit of published level `id`, started from `instance`, with
    // a proof of the edit.
    void local_edit(int id, int instance) {
        auto map = load_map();
        // For level 5 from instance 50 this gives "EDIT5X50", used by both the edit's map and its
        // proof header.
        const std::string in = "EDIT" + std::to_string(id) + "X" + std::to_string(instance);
        map->keyval["IN"] = in;
        LocalEdit::create(id, instance, map.get());
        ReplayFile proof;
        proof.header = {{"IN", in}, {"OU", "W"}};
        // The edit's proof is named by the published number, not by its IN.
        const fs::path path = proof_path(std::to_string(id));
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(write_replay_file(path, proof));
    }
    void published_level(int id, int instance) {
        const std::string path = "/zadevididez/levels/" + std::to_string(id);
        // The level's author is 3, the user tests set to be the author.
        server.route("GET", path, 200,
                     "{\"title\": \"L" + std::to_string(id) +
                         "\", \"author_name\": \"ann\", \"author_country\": \"DE\", \"last_updated\": \"x\", "
                         "\"identity\": " + std::to_string(id) + ", \"instance\": " + std::to_string(instance) +
                         ", \"author\": 3, \"votes\": 0, \"num_plays\": 1, \"num_wins\": 1}");
        server.route("GET", path + "/chart", 200, "[]");
        server.route("GET", path + "/my-win", 200, "null");
    }
    // The service takes a while over each upload.
    void slow_publication(const std::string& map_path, int id, int instance) {
        const std::string numbers =
            "{\"identity\": " + std::to_string(id) + ", \"instance\": " + std::to_string(instance) + "}";
        server.route("POST", map_path, testing::Reply{201, numbers, {}, false, 300});
        server.route("POST", "/zadevididez/instances/" + std::to_string(instance) + "/plays",
                     testing::Reply{200, "{\"play_id\": 7}", {}, false, 300});
    }
    bool published_to(int instance) {
        // Pending is checked too, so a plays upload still in flight does not count as published.
        return HTTP::pending() == 0 && requested("POST", "/zadevididez/instances/" + std::to_string(instance) + "/plays");
    }
    bool raised(const char* event) const {
        return std::find(host.events.begin(), host.events.end(), event) != host.events.end();
    }
};

}  // namespace qar::test
