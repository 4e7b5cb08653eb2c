#pragma once
// Unlocking of editor pieces by campaign progress.
// Stand-in until the campaign lands: nothing is locked yet.
namespace qar::Unlock {
// Marks the pieces that the progress store does not list as unlocked.
void init();
}  // namespace qar::Unlock
