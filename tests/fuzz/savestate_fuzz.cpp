// Any file in a save point's place either reads or is moved aside; nothing
// crashes or leaks.
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "engine/MapFile.hpp"
#include "engine/SaveState.hpp"
#include "fuzz_kinds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzzkinds::register_kinds();
    std::cout.setstate(std::ios::failbit);
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/qar-fuzz-savestate-XXXXXX";
        return std::filesystem::path(::mkdtemp(tmpl));
    }();
    const auto path = dir / "S";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    qar::SaveState state(path);
    qar::Replay replay;
    state.get_replay(replay);
    try {
        state.get_state();
    } catch (const qar::CorruptFile&) {
    } catch (const qar::FileTooNew&) {
    } catch (const std::length_error&) {
    }
    return 0;
}
