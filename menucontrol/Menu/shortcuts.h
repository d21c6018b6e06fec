#pragma once
// Shortcut values, key names and key codes: a shortcut keeps the modifier
// bits in its high byte and the key code in its low byte. Key codes are the
// platform's virtual keys as the US keyboard layout gives them.

#include "menudefs.h"

#include <Qt>

namespace TMenuEx {

// The key code of a Qt key (0 when it has none); keypad keys by the
// keypad modifier.
int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The modifier bits of a key event: 1 Shift, 2 Ctrl, 4 Alt.
int modifierBits(Qt::KeyboardModifiers modifiers);

} // namespace TMenuEx
