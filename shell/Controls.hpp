#pragma once
// Game controls, program key codes and their names, and the key bindings
// (`ControlScheme`) kept in the user folder's "Controls" file.
#include <istream>
#include <ostream>
#include <string>

namespace qar {

namespace Control {
enum Enum { Up = 0, Down, Left, Right, PickupDrop, UseItem, RestartLevel, Menu, None };
}

// "Up" .. "Menu" for 0-7, "None" for anything else.
const char* name_for_control(int control);
// Exact, case-sensitive; None when no control has that name.
Control::Enum control_for_name(const std::string& name);

namespace KeyCodes {
// The program's key codes 0-62; see name_for_keycode for their names.
enum KeyCode {
    Unknown = 0, Esc, Return, Space, Tab,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Backspace, Delete, Ctrl, Alt, Shift, Super, Up, Down, Left, Right,
    Count
};
}
using KeyCodes::KeyCode;

// The display name of a key code; empty outside 0-62.
const char* name_for_keycode(int code);
// Exact, case-sensitive; Unknown (0) when no key has that name.
KeyCode keycode_for_name(const std::string& name);

class ControlScheme {
public:
    static constexpr int key_count = KeyCodes::Count;  // 63
    static constexpr int button_count = 32;

    // Everything unbound, then the default bindings.
    ControlScheme();

    // Codes and buttons outside the tables read as unbound and bind nothing.
    Control::Enum key(int code) const;
    Control::Enum button(int n) const;
    void bind_key(int code, Control::Enum control);
    void bind_button(int n, Control::Enum control);

private:
    int keys_[key_count];
    int buttons_[button_count];
};

// The "Controls" text form: "key NAME CONTROL" and "button N CONTROL" lines
// for the bound entries, and "key NAME None" for default keys left unbound.
std::ostream& operator<<(std::ostream& out, const ControlScheme& scheme);
// Updates `scheme` from the text form; entries not mentioned keep their values.
std::istream& operator>>(std::istream& in, ControlScheme& scheme);

}  // namespace qar
