/*
 * Decodes a pack entry into a drawing-layer image: the pack read yields bytes and size, the
 * drawing layer decodes them, and a failed decode is logged and returned as 0.
 */
#include "ui/Image.hpp"

#include <cstdint>

#include "shell/Packfile.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar::Image {

int load(vg::Context* ctx, int entry, int flags) {
    unsigned size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(system::get_packfile().read(entry, size));
    const int image = vg::create_image_mem(ctx, flags, bytes, size);
    if (!image) log << "[ERROR] Pack entry " << entry << " is not a picture\n";
    return image;
}

}  // namespace qar::Image
