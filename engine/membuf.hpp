#pragma once
// A read-only stream buffer over bytes in memory (an asset-pack entry), so
// that the readers can parse it without a copy.
#include <cstddef>
#include <streambuf>

namespace qar {

class membuf : public std::streambuf {
public:
    membuf(const void* data, std::size_t size) {
        char* p = const_cast<char*>(static_cast<const char*>(data));
        setg(p, p, p + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (which & std::ios_base::out) return pos_type(off_type(-1));
        off_type base = 0;
        if (dir == std::ios_base::cur)
            base = gptr() - eback();
        else if (dir == std::ios_base::end)
            base = egptr() - eback();
        const off_type target = base + off;
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

}  // namespace qar
