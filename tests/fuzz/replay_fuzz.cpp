// Any bytes given to the replay-file reader either read or fail with one of
// its errors; a file that reads walks its records to the end and reads back
// the same after it is written again.
#include <cstdlib>
#include <istream>
#include <sstream>

#include "engine/Replay.hpp"
#include "engine/membuf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::membuf buf(data, size);
    std::istream in(&buf);
    try {
        qar::ReplayFile f = qar::read_replay_file(in);
        std::int64_t total = 0;
        int action = 0, ticks = 0;
        bool end = false;
        try {
            for (;;) {
                f.records.read(action, ticks, end);
                if (end) break;
                if (ticks < 0 || ticks > 65535 || action < 0 || action > 255) std::abort();
                total += ticks;
            }
            if (f.records.count_frames() != 0) std::abort();  // counting starts at the read position
            f.records.rewind();
            if (f.records.count_frames() != total) std::abort();
        } catch (const qar::ReplayError&) {
            // A record cut short.
        }
        // Written back and read again, the file gives the same header and records.
        std::istringstream again(qar::replay_file_bytes(f));
        qar::ReplayFile g = qar::read_replay_file(again);
        if (g.version != f.version || g.header != f.header || g.records.bytes() != f.records.bytes()) std::abort();
    } catch (const qar::ReplayError&) {
    }
    return 0;
}
