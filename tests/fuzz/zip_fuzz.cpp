// Any archive bytes list their entries or fail without crashing, and every
// name the entry-name check lets through stays inside the folder it is
// unpacked into.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "updater/Updater.hpp"

namespace {

void check_name(const std::string& name) {
    if (!is_safe_entry_name(name)) return;
    const std::filesystem::path base("/unpack/here");
    const std::string joined = (base / name).lexically_normal().string();
    if (joined.rfind("/unpack/here/", 0) != 0 && joined != "/unpack/here") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_name(bytes);
    std::vector<ZipEntry> entries;
    if (list_zip(bytes, entries))
        for (const ZipEntry& e : entries) check_name(e.name);
    return 0;
}
