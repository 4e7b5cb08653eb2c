#pragma once
// The editor's brush keys: a table indexed by modifiers x 256 + key code - 17
// (in 16 bits), so that the digits and letters of the modifier sets none,
// Shift, Alt, Shift+Alt, Ctrl and Shift+Ctrl each choose a kind by name.
// The Ctrl layer is empty: Ctrl+digits never reach the page, and Ctrl+E, Z
// and P are the page's own.
namespace qar {

struct Key;

constexpr int key_table_size = 1316;

// The index of a key; may lie outside 0..key_table_size - 1.
int key_table_index(const Key& key);
// The kind name at an index, or null where there is none (outside the table too).
const char* key_table_entry(int index);

}  // namespace qar
