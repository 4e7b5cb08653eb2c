// Any bytes in the place of a store or the "Controls" file load without
// crashing; what loaded saves and loads back to the same entries, and a file
// that could not be read whole is kept aside before anything writes over it.
#include <cstdlib>
#include <sstream>

#include "fuzz_input.hpp"
#include "shell/Controls.hpp"
#include "shell/Storage.hpp"
#include "shell/files.hpp"

namespace {

namespace fs = std::filesystem;

template <class Store>
void check_store(const fs::path& path, const unsigned char* data, std::size_t size) {
    fs::remove(fs::path(path) += ".corrupt");
    qar::fuzz::put_file(path, data, size);
    Store loaded(path.string());
    loaded.load();
    // The file is either taken whole or kept aside with its bytes.
    if (!fs::exists(path) && !fs::exists(fs::path(path) += ".corrupt")) std::abort();
    loaded.save();
    Store back(path.string());
    back.load();
    if (back.values() != loaded.values()) std::abort();
    if (fs::exists(fs::path(path) += ".corrupt")) {
        // The second load read the complete file the save wrote.
        fs::remove(fs::path(path) += ".corrupt");
        Store third(path.string());
        third.load();
        if (fs::exists(fs::path(path) += ".corrupt")) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    const fs::path& dir = qar::fuzz::private_dir();
    check_store<qar::SecretStorage>(dir / "Progress", data, size);
    check_store<qar::Storage>(dir / "UI State", data, size);

    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    qar::ControlScheme scheme;
    text >> scheme;
    std::stringstream written;
    written << scheme;
    qar::ControlScheme back;
    written >> back;
    for (int k = 0; k < qar::ControlScheme::key_count; ++k)
        if (back.key(k) != scheme.key(k)) std::abort();
    for (int b = 0; b < qar::ControlScheme::button_count; ++b)
        if (back.button(b) != scheme.button(b)) std::abort();
    return 0;
}
