/*
 * Appends values to a growing byte vector, lowest byte first. A generator calls the writer once
 * per field in the entry format's order, then takes the finished bytes; f32 writes the float's raw
 * IEEE bits through u32.
 */
#pragma once
// Little-endian byte writer shared by every entry generator.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace packbuild {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    void u8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xff);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void raw(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Length below 255 in one byte, otherwise 255 and a 16-bit length.
    void short_string(std::string_view s) {
        // A 254-byte string costs one length byte; a 255-byte one costs three: 255, then 0xFF,
        // 0x00.
        if (s.size() < 255) {
            u8(static_cast<unsigned>(s.size()));
        } else {
            u8(255);
            u16(static_cast<unsigned>(s.size()));
        }
        raw(s);
    }
    // Pads with zero bytes; an already aligned size adds nothing.
    void pad_to(std::size_t multiple) {
        while (out_.size() % multiple) u8(0);
    }
    std::size_t size() const { return out_.size(); }
    Bytes& bytes() { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

}  // namespace packbuild
