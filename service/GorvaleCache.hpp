#pragma once
// Downloaded service levels, one map file per published instance in the
// cache folder's "Gorvale" folder (the file of a kind 2 level). The cache
// tracks per instance whether the file is absent, downloading, ready or too
// new for this program, and how its failed downloads are tried again; files
// are never evicted.
#include <utility>
#include <vector>

namespace qar::GorvaleCache {

// Waiting: a download failed and the next try is not due yet. Failed: the
// last try failed too; the instance is not asked for again in this run.
enum State { None = 0, Downloading = 1, Ready = 2, TooNew = 3, Waiting = 4, Failed = 5 };

// {instance, state}; "too new" is computed at every query, never stored.
extern std::vector<std::pair<int, int>> entries;

// A failed download is tried again after a pause that starts at `first`
// seconds and doubles up to `longest`, `tries` downloads in all.
struct Retry {
    int tries = 4;
    double first = 2;
    double longest = 30;
};
void set_retry(const Retry& retry);
Retry retry();

// The instance's state; at the first query a file already on disk is
// checked: a file that does not load (other than too new) is deleted. A
// waiting instance whose pause is over is None again.
int get_status(int instance);
// Starts a download unless one is under way, done, waiting or given up.
void queue(int instance);
// Forgets every state and failure, as at start-up.
void reset();

}  // namespace qar::GorvaleCache
