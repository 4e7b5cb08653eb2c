#pragma once
// A level identifier: one 64-bit value whose low three bits give the kind
// and the rest the number. From it follow the level's map file, its map, its
// save point, its display name and where an edited map is saved.
//
// kind 0  a level object in this process (the value is its address; 0 is no level)
// kind 1  a built-in level, by number (1-108, 200-214)
// kind 2  a level of the online service, by instance number
// kind 3  one of the player's own levels, by index into their list
// kind 4  a local edit of a published level, by index into their list
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Map.hpp"
#include "engine/SaveState.hpp"

namespace qar {

class Level {
public:
    enum Kind { Object = 0, BuiltIn = 1, Service = 2, Own = 3, Edit = 4 };

    // What a kind 0 level must answer.
    class LevelObject {
    public:
        virtual ~LevelObject() = default;
        virtual std::filesystem::path get_path() const = 0;
        virtual std::unique_ptr<Map> load() const = 0;
        virtual SaveState get_save_state() const = 0;
    };

    static const Level invalid;  // the value 1: built-in level 0, no level

    constexpr Level() = default;
    static constexpr Level make(Kind kind, int n) {
        return Level((std::uint64_t(std::uint32_t(n)) << 3) | std::uint64_t(kind));
    }
    static Level object(const LevelObject* o) { return Level(reinterpret_cast<std::uintptr_t>(o)); }

    // A value read from a file or received from the network. Only kinds 1 to
    // 4 are accepted: a kind 0 value is an address in some process and is
    // never taken from outside.
    static std::optional<Level> from_stored(std::uint64_t v);

    constexpr std::uint64_t value() const { return v_; }
    constexpr int kind() const { return int(v_ & 7); }
    constexpr int number() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v_ >> 3)); }

    // A built-in level number that has a map in the asset pack.
    static bool is_builtin_number(int n);
    // The pack entry of a built-in level: n below 200, n - 91 from 200 on.
    static int pack_entry(int n) { return n < 200 ? n : n - 91; }

    // The value's file; a value with no file ends the program with status 1.
    std::filesystem::path get_path() const;
    SaveState get_save_state() const;
    // A new map that the caller owns, or null (a service level whose file
    // cannot be opened). Loader errors pass to the caller; a built-in number
    // outside the shipped ranges is a CorruptFile before the pack is read.
    std::unique_ptr<Map> load() const;
    std::string describe() const;
    // Writes an edited map back; true when it did.
    bool save(Map* map) const;

    friend constexpr bool operator==(Level a, Level b) { return a.v_ == b.v_; }

private:
    constexpr explicit Level(std::uint64_t v) : v_(v) {}
    const LevelObject* as_object() const { return reinterpret_cast<const LevelObject*>(std::uintptr_t(v_)); }

    std::uint64_t v_ = 0;
};

inline constexpr Level Level::invalid = Level::make(Level::BuiltIn, 0);

namespace system {
// Writes a built-in level's map file (the level files of the install
// folder); throws std::runtime_error "Can't save" when it cannot.
void save_map(Map* map, int n);
}  // namespace system

}  // namespace qar
