#pragma once
// Key codes of the forms runtime: a Qt key as the platform's virtual key
// code of the US keyboard layout (letters and digits are their capitals,
// Enter 13, arrows 37 to 40, F1 112, keypad digits 96 to 105, punctuation
// keys 186 to 222), and the modifier bits of key and mouse events.

#include <Qt>

namespace KeyCodes {

// The key code of a Qt key, 0 when it has none; keypad keys by the keypad
// modifier.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// 1 Shift, 2 Ctrl, 4 Alt.
int shiftBits(Qt::KeyboardModifiers modifiers);

} // namespace KeyCodes
