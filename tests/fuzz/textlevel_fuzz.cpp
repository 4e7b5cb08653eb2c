// Any text given to the text level compiler either compiles or fails with a
// LevelError; a level that compiles decompiles to a text that compiles to the
// same map bytes.
#include <cstdlib>
#include <string>

#include "engine/MapFile.hpp"
#include "entities/levels/TextLevel.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    qar::levels::TextLevel level;
    try {
        level = qar::levels::compile_level(text);
    } catch (const qar::levels::LevelError&) {
        return 0;
    }
    std::string bytes;
    try {
        bytes = qar::save_map_bytes(level.map.get());
    } catch (const std::length_error&) {
        return 0;  // more in one cell than a file holds
    }
    const std::string again = qar::levels::decompile_level(level.map.get());
    if (qar::levels::compile_level_bytes(again) != bytes) std::abort();
    return 0;
}
