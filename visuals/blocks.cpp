// Blocks: a mesh (or two) at the block's position, the square shadow under a
// real block, and the ItemBlock's tray with the item it holds. A block is
// drawn where it is between cells, so it slides; a block falling into a pit
// is drawn by the pit as a preview, without shadow.
#include <initializer_list>
#include <vector>

#include "entities/blocks.hpp"
#include "render/drawing_state.hpp"
#include "visuals/families.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

// A block that draws its meshes in order, with the square shadow when it is
// a real block.
void def_block(const char* name, std::initializer_list<MeshMat*> meshes) {
    std::vector<MeshMat*> drawn(meshes);
    def(name, [drawn](const Entity* e) {
        for (MeshMat* mm : drawn) mm->draw();
        if (e) draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
}

void def_item_block(const char* name, MeshMat* tray) {
    def(name, [tray](const Entity* e) {
        if (const auto* block = dynamic_cast<const ent::ItemBlock*>(e)) {
            if (block->item && block->item->compiled) {
                s_transform_stack.push();
                draw_routine(block->item, nullptr);
                s_transform_stack.pop();
            }
        }
        tray->draw();
        draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
    });
}

}  // namespace

void register_blocks() {
    def_block("Block", {load_model(638).mm});
    def_block("IBlock", {load_model(658).mm});
    def_block("FBlock", {load_model(568).mm});
    def_item_block("ItemBlock", load_model(561).mm);
    def_block("BBomb", {load_model(580).mm});
    def_block("Heavy", {load_model(657).mm});

    MeshMat* magic = load_model(623).mm;
    MeshMat* letters[4];
    const int letter_entries[4] = {599, 593, 591, 579};
    for (int i = 0; i < 4; ++i) letters[i] = load_model(letter_entries[i]).mm;
    const char* magic_names[4] = {"MagicBlockA", "MagicBlockB", "MagicBlockC", "MagicBlockD"};
    for (int i = 0; i < 4; ++i) def_block(magic_names[i], {magic, letters[i]});

    Model cross = load_model(612);
    MeshMat* red = with(cross.mesh, "cross2");
    MeshMat* blue = with(cross.mesh, "cross1");
    def_block("RedLego", {red});
    def_block("BlueLego", {blue});

    // The gravity blocks: one mesh, turned toward the block's direction, with
    // the way arrow on top.
    MeshMat* dir_block = load_model(582).mm;
    MeshMat* arrow = shared.mm_way_arrow = make_way_arrow();
    const char* gravity_names[4] = {"BlockU", "BlockL", "BlockD", "BlockR"};
    for (int k = 0; k < 4; ++k)
        def(gravity_names[k], [dir_block, arrow, k](const Entity* e) {
            if (k != 0) turn(k);
            dir_block->draw();
            draw_way_arrow(arrow, 0.51f, 0.8f);
            if (e) draw_shadow(shared.mm_floor_SquareShadow, 2.0f);
        });
}

}  // namespace qar::families
