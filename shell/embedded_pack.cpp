/*
 * Wraps the linked-in pack data in one Packfile, built and checked at first call.
 */
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

extern "C" const unsigned char qar_pack_data[];

namespace qar::system {

const Packfile& get_packfile() {
    static const Packfile pack(qar_pack_data);
    return pack;
}

}  // namespace qar::system
