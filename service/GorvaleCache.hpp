#pragma once
// Downloaded service levels, one map file per published instance in the
// cache folder's "Gorvale" folder (the file of a kind 2 level). The cache
// tracks per instance whether the file is absent, downloading, ready or too
// new for this program; files are never evicted.
#include <utility>
#include <vector>

namespace qar::GorvaleCache {

enum State { None = 0, Downloading = 1, Ready = 2, TooNew = 3 };

// {instance, state}; "too new" is computed at every query, never stored.
extern std::vector<std::pair<int, int>> entries;

// The instance's state; at the first query a file already on disk is
// checked: a file that does not load (other than too new) is deleted.
int get_status(int instance);
// Starts a download unless one is under way or done; a failed one may be
// queued again.
void queue(int instance);

}  // namespace qar::GorvaleCache
