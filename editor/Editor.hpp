#pragma once
// The level editor.
// Stand-in until the editor lands: it only keeps the game it edits in.
namespace qar {

class Game;

class Editor {
public:
    explicit Editor(Game* game) : game_(game) {}
    Game* get_game() const { return game_; }

private:
    Game* game_;
};

}  // namespace qar
