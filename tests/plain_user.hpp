#pragma once
// While it lives, the calling thread is held to file permissions as a plain
// user is: root's capabilities to read and write past them are dropped from
// its effective set (and raised again after), so a mode 000 file cannot be
// read even when the tests run as root. A plain user has none to drop.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qar::test {

class PlainUserScope {
public:
    PlainUserScope() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PlainUserScope() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    PlainUserScope(const PlainUserScope&) = delete;
    PlainUserScope& operator=(const PlainUserScope&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

}  // namespace qar::test
