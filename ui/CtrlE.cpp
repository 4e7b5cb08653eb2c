/*
 * Only with a game on an own level: pops when the named page lies just below the top, otherwise
 * replaces the top with it.
 */
#include "ui/CtrlE.hpp"

#include "engine/Game.hpp"
#include "ui/GUI.hpp"
#include "ui/Page.hpp"

namespace qar {

void CtrlE(Page& page, const char* name) {
    Game* game = page.get_game();
    if (!game || game->get_level().kind() != Level::Own) return;
    const std::vector<std::string>& stack = g_page_nvgui->stack;
    if (stack.size() >= 2 && stack[stack.size() - 2] == name)
        page.pop();
    else
        page.replace(name);
}

}  // namespace qar
