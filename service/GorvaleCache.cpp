/*
 * Tracks the state of each service level instance's downloaded map file, both in memory and on
 * disk. get_status answers from the in-memory entries first. On a miss, it checks any file on disk
 * by loading it: the file becomes Ready, is reported TooNew, or is deleted. queue starts a
 * download; its completions either write the file and mark it Ready or pass the instance to
 * failed. failed either schedules a retry after a doubling pause or gives up. reset clears both
 * tables.
 */
#include "service/GorvaleCache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

#include "engine/Level.hpp"
#include "engine/MapFile.hpp"
#include "service/Gorvale.hpp"
#include "shell/files.hpp"

namespace qar::GorvaleCache {

// Searched linearly by find.
std::vector<std::pair<int, int>> entries;

namespace {

using Clock = std::chrono::steady_clock;

// The failed downloads of an instance and when the next may start.
struct Failures {
    int count = 0;
    Clock::time_point next;
};
// Kept across successes of other instances; an entry is erased only when its own download
// succeeds, or by reset.
std::map<int, Failures> failures;
Retry policy;

std::pair<int, int>* find(int instance) {
    for (auto& e : entries)
        if (e.first == instance) return &e;
    return nullptr;
}

void set(int instance, int state) {
    if (auto* e = find(instance))
        e->second = state;
    else
        entries.emplace_back(instance, state);
}

std::filesystem::path cache_path(int instance) { return Level::make(Level::Service, instance).get_path(); }

void failed(int instance) {
    Failures& f = failures[instance];
    ++f.count;
    if (f.count >= policy.tries) {
        std::printf("GorvaleCache: %i failed %i times; not asked for again\n", instance, f.count);
        set(instance, Failed);
        return;
    }
    // With first 2, longest 30 and tries 4, failures one to three wait 2, 4 and 8 seconds, and the
    // fourth sets Failed. The shift is capped at 20 so it stays in range.
    const double pause = std::min(policy.longest, policy.first * double(1u << std::min(f.count - 1, 20)));
    std::printf("GorvaleCache: %i failed; trying again in %.1f s\n", instance, pause);
    f.next = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pause));
    set(instance, Waiting);
}

}  // namespace

void set_retry(const Retry& r) { policy = r; }

Retry retry() { return policy; }

void reset() {
    entries.clear();
    failures.clear();
}

int get_status(int instance) {
    if (auto* e = find(instance)) {
        // A Waiting entry always has a failure record, because failed sets next before it sets
        // Waiting.
        if (e->second == Waiting && Clock::now() >= failures[instance].next) e->second = None;
        return e->second;
    }
    std::printf("mem miss %i\n", instance);
    if (instance <= 0) return None;  // no instance has such a number, nor a file
    const auto path = cache_path(instance);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return None;
    try {
        const UserFile file = read_user_file(path);
        if (file.status != UserFile::Read) return None;
        std::istringstream in(file.bytes);
        // The file counts as Ready only if load_map reads it without throwing.
        load_map(in);
        std::printf("cache: disk %i\n", instance);
        set(instance, Ready);
        return Ready;
    } catch (const FileTooNew&) {
        std::printf("cache: toonew %i\n", instance);
        return TooNew;
    } catch (const std::exception& e) {
        std::printf("cache: exc %s\n", e.what());
        // The error_code overload keeps a failed removal from throwing out of the handler.
        std::filesystem::remove(path, ec);
        return None;
    }
}

void queue(int instance) {
    if (instance <= 0) return;
    // Only an unknown instance, or a None entry, starts a download. A Waiting entry must first be
    // turned back to None by get_status.
    if (auto* e = find(instance); e && e->second != None) return;
    set(instance, Downloading);
    std::printf("GorvaleCache::queue: request %i\n", instance);
    Gorvale::get_instance_file(
        instance, [](const Gorvale::DownloadProgress&) {},
        [instance](const unsigned char* bytes, std::uint64_t length) {
            // Written whole: a half-written file would load as damaged and be
            // deleted again at the next start.
            if (write_file_whole(cache_path(instance),
                                 std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length)))) {
                // This lets a later failure start its pauses from the first one again.
                failures.erase(instance);
                set(instance, Ready);
            } else {
                failed(instance);
            }
        },
        [instance](const HTTP::Request&) { failed(instance); },
        Gorvale::Owner::Program);
}

}  // namespace qar::GorvaleCache
