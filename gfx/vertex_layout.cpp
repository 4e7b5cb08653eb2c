/*
 * Builds a vertex layout through chained calls: begin() resets it, add() and skip() append
 * attributes and padding at the running stride, and end() stores a hash. Equality and the hash
 * both depend on the stride and on each attribute's fields and offset.
 */
#include "gfx/gfx.hpp"

namespace qar::gfx {

namespace {
constexpr std::uint8_t attrib_type_size[AttribType::Count] = {1, 2, 2, 4};
}

VertexLayout& VertexLayout::begin() {
    *this = VertexLayout{};
    return *this;
}

VertexLayout& VertexLayout::add(Attrib::Enum attrib, std::uint8_t num, AttribType::Enum type, bool normalized,
                                bool as_int) {
    // Each attribute starts at the current stride. For example, num 3 of a type whose size entry
    // is 4 takes the old stride as its offset and grows the stride by 12.
    attributes_[attrib] = Attribute{num, type, normalized, as_int};
    offsets_[attrib] = stride_;
    stride_ = std::uint16_t(stride_ + num * attrib_type_size[type]);
    return *this;
}

VertexLayout& VertexLayout::skip(std::uint8_t bytes) {
    stride_ = std::uint16_t(stride_ + bytes);
    return *this;
}

bool VertexLayout::operator==(const VertexLayout& other) const {
    if (stride_ != other.stride_) return false;
    for (int a = 0; a < Attrib::Count; ++a) {
        const Attribute &x = attributes_[a], &y = other.attributes_[a];
        // Slots with num 0 compare equal whatever their other fields hold.
        if (x.num != y.num || (x.num && (x.type != y.type || x.normalized != y.normalized || x.as_int != y.as_int ||
                                         offsets_[a] != other.offsets_[a])))
            return false;
    }
    return true;
}

void VertexLayout::end() {
    // FNV-1a over what decides the memory layout.
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 16777619u;
        }
    };
    mix(stride_);
    for (int a = 0; a < Attrib::Count; ++a) {
        const auto& at = attributes_[a];
        // Packs num into bits 0-7, type into bits 8-15, normalized into bit 16 and as_int into bit
        // 17. Every slot is hashed, including unused ones.
        mix(std::uint32_t(at.num) | std::uint32_t(at.type) << 8 | std::uint32_t(at.normalized) << 16 |
            std::uint32_t(at.as_int) << 17);
        mix(offsets_[a]);
    }
    hash_ = h;
}

}  // namespace qar::gfx
