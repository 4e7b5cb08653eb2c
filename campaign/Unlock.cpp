#include "campaign/Unlock.hpp"

#include "shell/Storage.hpp"
#include "shell/system.hpp"

namespace qar {

// The progress store ("Progress" in the user folder), loaded at start-up.
SecretStorage g_progress((system::get_user_dir() / "Progress").string());

void Unlock::init() {}

}  // namespace qar
