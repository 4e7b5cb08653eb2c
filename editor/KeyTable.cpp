/*
 * Maps a brush key to a kind name. key_table_index folds the modifiers and the key code into one
 * number, and key_table_entry splits it back into a modifier column and a key row of the rows
 * table. The two must agree on first_code and layer_size.
 */
#include "editor/KeyTable.hpp"

#include <cstdint>

#include "shell/Key.hpp"

namespace qar {

namespace {

constexpr int first_code = KeyCodes::Num0;  // 17
// Each modifier set owns one block of 256 indices, of which only the first row_count are used.
constexpr int layer_size = 256;

// One row per key from 0 to 9 and A to Z; columns: no modifier, Shift, Alt,
// Shift+Alt, Shift+Ctrl. Null: no kind.
constexpr const char* rows[][5] = {
    {"IWarg", nullptr, nullptr, "FloorN0", nullptr},  // 0
    {"Key", "Lock1", "Oscillator", "FloorN1", nullptr},
    {"PMirFS", "Lock2", "Twirlybob", "FloorN2", nullptr},
    {"PMirBS", "Lock3", "Flyer", "FloorN3", nullptr},
    {"IBomb", "Lock4", "RWalker", "FloorN4", nullptr},
    {"Missile", "Door1", "RRunner", "FloorN5", nullptr},
    {"Sw", "Door2", "Negotiator", "FloorN6", nullptr},
    {"PManip", "Door3", nullptr, "FloorN7", nullptr},
    {"RC", "Door4", nullptr, "FloorN8", nullptr},
    {nullptr, nullptr, nullptr, "FloorN9", nullptr},  // 9
    {"MirFS", "Floor1", "T2In", "FloorY6", "BlockL"},  // A
    {"PBomb", "IWall", "Safety", "Tunnel", "RedLego"},
    {"Lock", "Copier", "ShiftOn", "CPU", "BBomb"},
    {"Drone", "Diamond", "ForceL", "FloorY5", "BlockR"},
    {"PegU", "GrillM", "TRR", "FloorY10", nullptr},
    {"Frame", "DiamondLock", "ForceD", "Grille", "TurL"},
    {"Block", "Grill", "ForceR", nullptr, "TurD"},
    {"Save", nullptr, "ForceM", nullptr, "TurR"},
    {"GunU", "Gun1U", "OneWayCU", nullptr, "LasU"},
    {"GunL", "Gun1L", "OneWayCL", nullptr, "LasL"},
    {"GunD", "Gun1D", "OneWayCD", nullptr, "LasD"},
    {"GunR", "Gun1R", "OneWayCR", nullptr, "LasR"},
    {"PMirO", nullptr, "Mine", nullptr, "Receiver"},
    {"Floor", "Suction", "Onion", nullptr, "Button"},
    {"Player", nullptr, "HappyDoor", "Pea", nullptr},
    {"Player", "Pit", "SadDoor", nullptr, nullptr},
    {"Pea", "CLockdown", "T1In", "FloorY3", "AWall"},
    {"PegD", nullptr, "ForceU", "FloorGlyph1", nullptr},
    {"MirBS", "Safe", "T2Out", "FloorY12", "BlockD"},
    {"TWall", "OFloor", "ForceM", "FloorGlyph2", "TurU"},
    {"Goal", nullptr, "MirBSS", nullptr, nullptr},
    {"Customs", "HWall1", "ShiftOff", "Machine0", "BlueLego"},
    {"Switcher", "Bridge", "T1Out", "FloorY9", "BlockU"},
    {"Exit", "Raiser", "T3Out", "Entrance", "FBlock"},
    {"Ice", "IWall", "MirFSS", nullptr, nullptr},
    {"Wall", "ContU", "T3In", "FloorHan1", nullptr},  // Z
};
constexpr int row_count = sizeof rows / sizeof rows[0];
// Keeps the table at one row per code from Num0 to Z.
static_assert(row_count == KeyCodes::Z - KeyCodes::Num0 + 1);

// The column of a modifier set (Shift 1, Alt 2, Ctrl 4); -1: the empty Ctrl layer.
constexpr int columns[6] = {0, 1, 2, 3, -1, 4};

}  // namespace

int key_table_index(const Key& key) {
    // E.g. Shift+3: 1 × 256 + 3 = 259. With no modifier, the 16-bit cast turns a code below Num0
    // into a large index, which key_table_entry rejects.
    return std::uint16_t(key.modifiers * layer_size + key.code - first_code);
}

const char* key_table_entry(int index) {
    // Indices from key_table_size (5 × 256 + 36) on belong to modifier sets past Shift+Ctrl, or to
    // Shift+Ctrl keys past Z.
    if (index < 0 || index >= key_table_size) return nullptr;
    // Index 259 lies in layer 1, which is column 1 (Shift); its row is 3, so the result is
    // "Lock3".
    const int column = columns[index / layer_size];
    const int row = index % layer_size;
    // Ctrl alone (layer 4), codes past Z in any layer, and null cells all give null.
    if (column < 0 || row >= row_count) return nullptr;
    return rows[row][column];
}

}  // namespace qar
