// Any file in a save point's place, with every kind of the catalogue
// registered, either loads or is moved aside: nothing crashes, and a save
// point that does not load never stays to fail the next start.
#include <cstdlib>

#include "engine/SaveState.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    const auto path = qar::fuzz::private_dir() / "S";
    qar::fuzz::put_file(path, data, size);
    qar::SaveState state(path);
    qar::Replay replay;
    state.get_replay(replay);
    if (state.exists() && !state.get_state() && state.exists()) std::abort();
    return 0;
}
