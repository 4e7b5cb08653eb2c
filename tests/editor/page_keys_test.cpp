// The editor page's keys: the brush table, lent tools, the Ctrl and Cmd
// actions and what is left for the game's bindings.
#include "editor/KeyTable.hpp"
#include "page_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_stand_in<0>};
const PageStandIn reg_hub{"hub", make_stand_in<1>};
const PageStandIn reg_playing{"playing", make_stand_in<2>};

using Calls = std::vector<std::string>;
constexpr int Shift = Key::Shift, Alt = Key::Alt, Ctrl = Key::Ctrl, Cmd = Key::Super;

// Scans from below zero to well past key_table_size, so any index outside the table must give
// null. An index splits into a layer, i / 256, and an offset, i % 256, which must not pass Z -
// Num0. Layer 4 must hold nothing, and 140 entries are expected in all.
TEST(KeyTable, EveryEntryNamesAKindAndOnlyTheListedLayersHaveEntries) {
    int entries = 0;
    for (int i = -5; i < key_table_size + 300; ++i) {
        const char* name = key_table_entry(i);
        if (!name) continue;
        ++entries;
        EXPECT_NO_THROW(Archetype::get(name)) << name;
        EXPECT_TRUE(i >= 0 && i < key_table_size);
        EXPECT_NE(i / 256, 4) << "the Ctrl layer is empty";
        EXPECT_LE(i % 256, KeyCodes::Z - KeyCodes::Num0);
    }
    EXPECT_EQ(entries, 35 + 29 + 32 + 25 + 19);
}

TEST_F(EditorPageTest, KeysChooseTheBrushByModifierLayer) {
    struct Case {
        KeyCode code;
        int modifiers;
        const char* kind;
    };
    const Case cases[] = {
        {KeyCodes::Z, 0, "Wall"},          {KeyCodes::Num0, 0, "IWarg"},       {KeyCodes::Num8, 0, "RC"},
        {KeyCodes::Num4, Shift, "Lock4"},  {KeyCodes::Num6, Alt, "Negotiator"}, {KeyCodes::Num9, Shift | Alt, "FloorN9"},
        {KeyCodes::A, Shift | Ctrl, "BlockL"}, {KeyCodes::V, Shift | Ctrl, "BlueLego"}, {KeyCodes::B, Shift | Alt, "Tunnel"},
        {KeyCodes::C, Shift, "Copier"},    {KeyCodes::O, 0, "Player"},         {KeyCodes::P, 0, "Player"},
        {KeyCodes::E, 0, "PegU"},          {KeyCodes::Y, Shift, "IWall"},      {KeyCodes::X, Shift | Alt, "Entrance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Resetting the brush to Floor before each key makes each case show its own change, not
        // one left over from the case before.
        host.editor.select(Archetype::get("Floor"));
        EXPECT_TRUE(down(c.code, c.modifiers));
        EXPECT_EQ(host.editor.get_brush(), Archetype::get(c.kind));
    }
    // Choosing a brush writes no undo record and leaves the editor page current.
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(root().current, &page());
}

TEST_F(EditorPageTest, KeysWithoutAnEntryGoToTheGame) {
    struct Case {
        KeyCode code;
        int modifiers;
    };
    const Case cases[] = {
        {KeyCodes::Num9, 0},     {KeyCodes::H, Shift},       {KeyCodes::A, Ctrl},   {KeyCodes::A, Cmd},
        {KeyCodes::A, Ctrl | Alt}, {KeyCodes::Left, 0},       {KeyCodes::Up, Shift}, {KeyCodes::F1, Alt},
        {KeyCodes::Return, 0},
    };
    // The trace packs the key as code * 100 + modifiers so that failing cases can be told apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code) * 100 + c.modifiers);
        EXPECT_FALSE(down(c.code, c.modifiers));
    }
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Floor"));
}

TEST_F(EditorPageTest, ALockedKindIsRefusedButItsKeyIsTaken) {
    Archetype* wall = Archetype::get("Wall");
    // The lock state is saved and put back at the end, and both Locked and Hidden are tried. The
    // page still takes Z, but the brush is expected to stay Floor.
    const int was = wall->lock_state;
    for (const int state : {int(Archetype::Locked), int(Archetype::Hidden)}) {
        wall->lock_state = state;
        EXPECT_TRUE(down(KeyCodes::Z));
        EXPECT_EQ(host.editor.get_brush(), Archetype::get("Floor"));
    }
    wall->lock_state = was;
}

TEST_F(EditorPageTest, HeldKeysLendTheirToolUntilReleased) {
    click(50 + 70 * 2, 12);  // the toolbar's Pickup
    ASSERT_EQ(page().selected_tool, ToolIndex::Pickup);

    // Holding Shift lends Fill, and a Shift letter then picks a brush without ending the loan.
    EXPECT_TRUE(down(KeyCodes::Shift, Shift));
    EXPECT_EQ(page().active_tool, ToolIndex::Fill);
    EXPECT_TRUE(down(KeyCodes::G, Shift));
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Grill"));
    EXPECT_EQ(page().active_tool, ToolIndex::Fill) << "still lent";
    EXPECT_TRUE(down(KeyCodes::Space));
    EXPECT_EQ(page().active_tool, ToolIndex::Pan) << "the last key pressed lends";
    // page().key_up is called directly because up() drops the return value. Releasing a key other
    // than the lending one returns false and keeps the loan.
    EXPECT_FALSE(page().key_up(key(KeyCodes::Shift))) << "not the active tool's key";
    EXPECT_TRUE(page().key_up(key(KeyCodes::Space)));
    EXPECT_EQ(page().active_tool, ToolIndex::Pickup) << "back to the toolbar's tool";

    // Alt held together with Ctrl lends nothing, so Pickup stays active.
    EXPECT_TRUE(down(KeyCodes::Alt, Alt | Ctrl));
    EXPECT_EQ(page().active_tool, ToolIndex::Pickup);
    EXPECT_TRUE(down(KeyCodes::Unknown));
    EXPECT_EQ(page().active_tool, ToolIndex::Draw) << "a key without a code makes Draw active";
    EXPECT_TRUE(host.editor.calls.empty());
    EXPECT_TRUE(down(KeyCodes::Unknown, Cmd));
    EXPECT_EQ(host.editor.calls, (Calls{"zoom_in"})) << "with Cmd: the first action of code 0";
}

// A shortcut a tooltip shows is what runs the action: Ctrl and the key it names.
TEST_F(EditorPageTest, ActionTooltipsNameTheCtrlKeysThatRunThem) {
    for (const EditorPage::Action& action : EditorPage::actions) {
        // Only a tooltip that holds a '+' names a shortcut, and it must read "Ctrl+" followed by
        // the name of the action's key_code.
        if (!action.tooltip || std::string(action.tooltip).find('+') == std::string::npos) continue;
        SCOPED_TRACE(action.label);
        EXPECT_EQ(std::string(action.tooltip), std::string("Ctrl+") + name_for_keycode(action.key_code));
    }
}

TEST_F(EditorPageTest, CtrlAndCmdRunTheActionsOfTheirKeys) {
    // G picks Block, as the check after the loop confirms, so each click below puts a Block on the
    // Floor at (3, 2).
    ASSERT_TRUE(down(KeyCodes::G));
    for (const int modifiers : {Ctrl, Cmd, Shift | Ctrl}) {
        SCOPED_TRACE(modifiers);
        click(px(3), px(2));
        ASSERT_EQ(cell(3, 2), "Floor Block");
        // Ctrl, Cmd, and Shift with Ctrl each run the Z action, which undoes the click, and none
        // of them switches the brush to Wall.
        EXPECT_TRUE(down(KeyCodes::Z, modifiers));
        EXPECT_EQ(cell(3, 2), "Floor") << "undone";
    }
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Block"));

    host.view.calls.clear();
    // Tab is expected to show the palette and then hide it again.
    EXPECT_TRUE(down(KeyCodes::Tab));
    EXPECT_TRUE(page().palette_shown);
    EXPECT_TRUE(down(KeyCodes::Tab));
    EXPECT_FALSE(page().palette_shown);
}

}  // namespace
}  // namespace qar::test
