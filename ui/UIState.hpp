#pragma once
// "UI State": the few choices of the user interface kept between runs, a
// text store in the user folder. Its keys are "cr0" (the stored login
// e-mail address, encoded) and "gorvale-page" (the last service tab). The
// password key "cr1" is never held: the store refuses it and drops it from
// an older file, so no password is ever written here.
#include <string>

namespace qar::UIState {

inline constexpr const char* password_key = "cr1";

// Binds the store to "UI State" in the user folder (on first use, so that
// nothing touches the user folder before the program has started) and
// merges the file into it.
void load();
// "" when absent.
std::string get(const std::string& key);
// Stores the value and rewrites the file at once; false (nothing changed)
// for the password key or a key or value the file cannot hold.
bool set(const std::string& key, const std::string& value);
// Forgets the store and its binding, as at start-up: the next use binds to
// the user folder of that moment.
void reset();

}  // namespace qar::UIState
