// The palette's layout table, apart from its drawing: the level checker
// reads which kinds the palette offers without linking the view.
#include "editor/Palette.hpp"

namespace qar {

// Rows of the strip from the top (y 3.45) down to the magic blocks (y -30.2);
// "!Bounds" marks how far it scrolls. "BBomb" and "Floor" stand twice.
const std::vector<LayoutSpec> layout_specs = {
    {"QComp", 4.0f, 3.45f}, {"Mimic", -1.19f, -25.95f}, {"Antimimic", 0.01f, -25.95f}, {"Shy", 1.2f, -25.95f},
    {"Evom", 4.2f, -20.44f}, {"HappyDoor", -4.65f, -20.44f}, {"SadDoor", -3.59f, -20.44f},
    {"MagicBlockA", -5.26f, -27.09f}, {"MagicBlockB", -5.26f, -28.14f}, {"MagicBlockC", -5.26f, -29.21f},
    {"MagicBlockD", -5.26f, -30.2f}, {"TeamTurner", 4.52f, -29.07f}, {"Team2Lock", 3.35f, -29.07f},
    {"Team1Lock", 2.11f, -29.07f}, {"Team2", 0.84f, -29.07f}, {"Team1", -0.42f, -29.07f},
    {"IWarg", -2.46f, -29.07f}, {"Warg", -3.49f, -29.07f}, {"Drone", 5.25f, -24.62f}, {"ShiftOn", -4.27f, -21.94f},
    {"ShiftOff", -4.27f, -22.95f}, {"Hardball", 2.7f, 3.45f}, {"Warp", 1.3f, 3.45f}, {"Pea", 4.47f, -0.71f},
    {"!Bounds", 0.0f, -26.71f}, {"OneWayCD", -2.52f, -18.77f}, {"OneWayCU", -3.52f, -17.77f},
    {"OneWayCL", -3.52f, -18.77f}, {"OneWayCR", -2.52f, -17.77f}, {"Switcher", 4.22f, -15.87f},
    {"PegD", 3.02f, -15.87f}, {"PegU", 1.81f, -15.87f}, {"FloorN0", 4.4f, -10.68f}, {"FloorN9", 3.4f, -10.68f},
    {"FloorN8", 2.4f, -10.68f}, {"FloorN7", 1.4f, -10.68f}, {"FloorN6", 0.4f, -10.68f},
    {"FloorN5", -0.6f, -10.68f}, {"FloorN4", -1.6f, -10.68f}, {"FloorN3", -2.6f, -10.68f},
    {"FloorY12", -3.13f, -13.94f}, {"FloorY9", -3.13f, -12.94f}, {"FloorY6", -4.13f, -13.94f},
    {"FloorY3", -4.13f, -12.94f}, {"FloorY10", -3.13f, -12.0f}, {"FloorY5", -4.13f, -12.0f},
    {"Floor", 1.8f, -12.0f}, {"Floor4", 0.5f, -12.0f}, {"Floor2R2", -1.8f, -12.0f}, {"FloorS2", 1.8f, -14.0f},
    {"FloorGlyph2", 0.5f, -14.0f}, {"Grille", -1.8f, -14.0f}, {"FloorGlyph1", -0.5f, -14.0f},
    {"FloorHan1", -0.5f, -13.0f}, {"FloorS1", 1.8f, -13.0f}, {"FloorHan2", 0.5f, -13.0f},
    {"Floor2R1", -1.8f, -13.0f}, {"FloorOm", -0.5f, -12.0f}, {"MirBS", -3.3f, -5.35f}, {"PMirO", 2.01f, -5.85f},
    {"PMirBS", 1.01f, -5.85f}, {"PMirFS", 0.01f, -5.85f}, {"MirBSS", -3.3f, -6.35f}, {"Onion", 4.2f, -5.85f},
    {"MirFSS", -4.3f, -6.35f}, {"MirFS", -4.3f, -5.35f}, {"FloorN1", -4.6f, -10.68f}, {"FloorN2", -3.6f, -10.68f},
    {"HWall1", -3.3f, 1.33f}, {"Floor1", 3.05f, -0.73f}, {"Pit", 1.6f, -0.73f}, {"TWall", 0.11f, -0.75f},
    {"Player", 1.3f, 1.73f}, {"Goal", 3.8f, 1.73f}, {"IWall", -4.3f, 1.33f}, {"AWall", -1.39f, -0.75f},
    {"Wall", -4.3f, 2.33f}, {"Lock4", 2.63f, -18.77f}, {"Lock3", 1.63f, -18.77f}, {"Lock2", 0.63f, -18.77f},
    {"Safety", -1.02f, -20.44f}, {"Raiser", -2.8f, -15.87f}, {"ContU", -4.13f, -15.87f},
    {"Customs", -2.08f, -20.44f}, {"DiamondLock", 2.22f, -20.44f}, {"CLockdown", 4.19f, -18.26f},
    {"Diamond", 1.02f, -20.44f}, {"Lock", -1.09f, -15.87f}, {"Lock1", -0.37f, -18.77f}, {"Door4", 2.63f, -17.77f},
    {"Door3", 1.63f, -17.77f}, {"Door2", 0.63f, -17.77f}, {"ForceL", 3.0f, -13.0f}, {"ForceR", 5.0f, -13.0f},
    {"ForceD", 4.0f, -14.0f}, {"Ice", 4.0f, -13.0f}, {"ForceU", 4.0f, -12.0f}, {"IBomb", -2.15f, -8.75f},
    {"OFloor", -3.55f, -8.75f}, {"Mine", 0.65f, -8.75f}, {"PBomb", -0.75f, -8.75f}, {"BBomb", 2.05f, -8.75f},
    {"IBlock", 3.71f, -22.51f}, {"BBomb", 2.3f, -23.01f}, {"FBlock", 2.3f, -22.01f}, {"Heavy", 1.3f, -23.01f},
    {"BlueLego", -0.1f, -23.01f}, {"RedLego", -0.1f, -22.01f}, {"T3Out", 3.4f, -27.45f}, {"T2Out", 2.2f, -27.45f},
    {"T1Out", 1.0f, -27.45f}, {"TRR", -0.2f, -27.45f}, {"T3In", -1.4f, -27.45f}, {"T2In", -2.6f, -27.45f},
    {"PProtect", 4.64f, -27.45f}, {"T1In", -3.8f, -27.45f}, {"Block", 1.3f, -22.01f}, {"Key", 0.1f, -15.87f},
    {"Door1", -0.37f, -17.77f}, {"Missile", -2.0f, -5.85f}, {"Sw", -1.0f, -5.85f}, {"PManip", 3.0f, -5.85f},
    {"Negotiator", 4.05f, -24.62f}, {"RRunner", 2.85f, -24.62f}, {"RWalker", 1.65f, -24.62f},
    {"Follower", 0.45f, -24.62f}, {"Twirlybob", -0.74f, -24.62f}, {"Flyer", -1.94f, -24.62f},
    {"Oscillatrix", -3.15f, -24.62f}, {"Oscillator", -4.34f, -24.62f}, {"Save", -0.8f, 1.32f},
    {"Frame", -3.3f, 2.33f}, {"Suction", -1.8f, 1.32f}, {"IMine", 4.79f, -8.73f}, {"Grill", 3.45f, -8.75f},
    {"GrillM", -2.89f, -0.75f}, {"Copier", -4.39f, -0.75f}, {"Safe", -0.8f, 2.32f}, {"Floor", -1.8f, 2.32f},
    {"BlockR", -1.46f, -22.01f}, {"BlockL", -2.46f, -23.01f}, {"BlockU", -2.46f, -22.01f},
    {"BlockD", -1.46f, -23.01f}, {"TurR", 4.21f, -2.85f}, {"TurL", 3.21f, -3.85f}, {"TurU", 3.21f, -2.85f},
    {"TurD", 4.21f, -3.85f}, {"LasR", 1.71f, -2.85f}, {"LasL", 0.71f, -3.85f}, {"LasU", 0.71f, -2.85f},
    {"LasD", 1.71f, -3.85f}, {"Gun1R", -0.79f, -2.85f}, {"Gun1L", -1.79f, -3.85f}, {"Gun1U", -1.79f, -2.85f},
    {"Gun1D", -0.79f, -3.85f}, {"GunR", -3.29f, -2.85f}, {"GunL", -4.29f, -3.85f}, {"GunU", -4.29f, -2.85f},
    {"GunD", -3.29f, -3.85f},
};

std::vector<LayoutSpec> get_layout_specs() { return layout_specs; }

}  // namespace qar
