// Any bytes given to the KTX reader either give a mip chain that lies wholly
// inside the data or fail with KtxError; the flags reader likewise.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "gfx/ktx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    std::cerr.setstate(std::ios::failbit);
    try {
        const qar::gfx::KtxImage image = qar::gfx::parse_ktx(data, size);
        unsigned sum = 0;
        for (const auto& level : image.levels) {
            if (level.data < data || level.data + level.size > data + size) std::abort();
            // Touches every byte, so a level outside the data shows under the sanitizer.
            for (std::uint32_t i = 0; i < level.size; ++i) sum += level.data[i];
        }
        (void)sum;
    } catch (const qar::gfx::KtxError&) {
    }
    try {
        qar::gfx::read_ktx_flags(data, size, "fuzz");
    } catch (const qar::gfx::KtxError&) {
    }
    return 0;
}
