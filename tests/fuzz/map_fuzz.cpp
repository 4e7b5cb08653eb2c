// Any bytes given to the map reader, with every kind of the catalogue
// registered, either load or fail with its own errors; a map that loads saves
// and reloads to the same bytes.
#include <cstdlib>
#include <istream>
#include <sstream>

#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    qar::membuf buf(data, size);
    std::istream in(&buf);
    try {
        std::unique_ptr<qar::Map> map = qar::load_map(in);
        const std::string once = qar::save_map_bytes(map.get());
        std::istringstream again(once);
        std::unique_ptr<qar::Map> reloaded = qar::load_map(again);
        if (qar::save_map_bytes(reloaded.get()) != once) std::abort();
    } catch (const qar::CorruptFile&) {
    } catch (const qar::FileTooNew&) {
    } catch (const std::length_error&) {
        // More entries in a cell than a file can hold, or too many tile kinds.
    }
    try {
        qar::membuf kv_buf(data, size);
        std::istream kv_in(&kv_buf);
        qar::load_map_keyval(kv_in);
    } catch (const qar::CorruptFile&) {
    } catch (const qar::FileTooNew&) {
    }
    return 0;
}
