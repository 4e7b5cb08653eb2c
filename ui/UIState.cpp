#include "ui/UIState.hpp"

#include <memory>

#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar::UIState {

namespace {

std::string path() { return (system::get_user_dir() / "UI State").string(); }

std::unique_ptr<Storage>& bound() {
    static std::unique_ptr<Storage> s;
    return s;
}

Storage& store() {
    std::unique_ptr<Storage>& s = bound();
    if (!s) s = std::make_unique<Storage>(path());
    return *s;
}

}  // namespace

void load() {
    Storage& s = store();
    s.load();
    if (!s.values().count(password_key)) return;
    // A file written by an older program may still hold a password: it is
    // dropped from the store and from the file.
    log << "UI State: dropping a stored password\n";
    Storage clean(path());
    for (const auto& [key, value] : s.values())
        if (key != password_key) clean.set(key, value);
    s = clean;
    s.save();
}

std::string get(const std::string& key) { return store().get_string(key); }

void reset() { bound().reset(); }

bool set(const std::string& key, const std::string& value) {
    if (key == password_key) {
        log << "UI State: a password is never stored\n";
        return false;
    }
    if (!store().set(key, value)) return false;
    store().save();
    return true;
}

}  // namespace qar::UIState
