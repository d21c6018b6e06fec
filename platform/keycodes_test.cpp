// Key codes of Qt keys and the modifier bits.

#include "keycodes.h"

#include <gtest/gtest.h>

// Each stage of virtualKey has a case here: letters, digits with and without the keypad modifier,
// keypad operators, function keys, table entries and the 0 for an unknown key.
TEST(KeyCodes, QtKeysGiveUsLayoutKeyCodes)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_P, Qt::ControlModifier, 80},      {Qt::Key_0, Qt::NoModifier, 48},
        {Qt::Key_0, Qt::KeypadModifier, 96},       {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_F10, Qt::NoModifier, 121},        {Qt::Key_Colon, Qt::ShiftModifier, 186},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},   {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Space, Qt::AltModifier, 32},      {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_BraceLeft, Qt::ShiftModifier, 219}, {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    // The Qt key is printed on failure, since the loop gives every case the same source line.
    for (const auto &c : cases)
        EXPECT_EQ(KeyCodes::virtualKey(c.key, c.mods), c.code) << c.key;
    // Combined modifiers add up: Shift 1 + Ctrl 2 = 3.
    EXPECT_EQ(KeyCodes::shiftBits(Qt::ControlModifier | Qt::ShiftModifier), 3);
    EXPECT_EQ(KeyCodes::shiftBits(Qt::AltModifier), 4);
}
