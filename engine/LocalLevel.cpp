#include "engine/LocalLevel.hpp"

#include <cstdlib>
#include <stdexcept>

#include "engine/Map.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

const std::string& checked(const std::string& name) {
    if (!is_plain_name(name)) throw std::runtime_error("Bad level name");
    return name;
}

std::string checked_number(int n) {
    if (n <= 0) throw std::runtime_error("Bad level name");
    return std::to_string(n);
}

std::string take_instance(Map* map) {
    auto [it, added] = map->keyval.try_emplace("IN", "");
    return it->second;
}

[[noreturn]] void bad_index(const char* what, int index) {
    log << "[ERROR] No " << what << " " << index << "\n";
    std::exit(1);
}

}  // namespace

bool is_plain_name(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::vector<LocalLevel>& LocalLevel::list() {
    static std::vector<LocalLevel> levels;
    return levels;
}

LocalLevel& LocalLevel::get(int index) {
    if (index < 0 || std::size_t(index) >= list().size()) bad_index("own level", index);
    return list()[std::size_t(index)];
}

std::filesystem::path LocalLevel::get_path() const { return system::get_user_dir() / "Levels" / checked(identity); }

std::filesystem::path LocalLevel::get_proof_path() const {
    return system::get_user_dir() / "Proofs" / checked(identity);
}

std::filesystem::path LocalLevel::get_save_state_path() const {
    if (!instance.empty()) checked(instance);
    return system::get_save_states_dir() / ("S" + instance);
}

void LocalLevel::saved(Map* map) { instance = take_instance(map); }

std::vector<LocalEdit>& LocalEdit::list() {
    static std::vector<LocalEdit> edits;
    return edits;
}

LocalEdit& LocalEdit::get(int index) {
    if (index < 0 || std::size_t(index) >= list().size()) bad_index("local edit", index);
    return list()[std::size_t(index)];
}

std::filesystem::path LocalEdit::get_path() const {
    return system::get_user_dir() / "Edits" / checked_number(published_id);
}

std::filesystem::path LocalEdit::get_proof_path() const {
    return system::get_user_dir() / "Proofs" / checked_number(published_id);
}

std::filesystem::path LocalEdit::get_save_state_path() const {
    if (!instance.empty()) checked(instance);
    return system::get_save_states_dir() / ("S" + instance);
}

void LocalEdit::saved(Map* map) { instance = take_instance(map); }

}  // namespace qar
