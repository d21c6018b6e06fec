#include "shortcuts.h"

#include <QHash>

namespace TMenuEx {

namespace {

// What the US keyboard layout gives for a key code (letters, digits and
// punctuation keys); 0 for keys without a character.
QChar layoutCharacter(int keyCode)
{
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        return QChar(keyCode);
    switch (keyCode) {
    case 32: return QChar(' ');
    case 106: return QChar('*');
    case 107: return QChar('+');
    case 109: return QChar('-');
    case 110: return QChar('.');
    case 111: return QChar('/');
    case 186: return QChar(';');
    case 187: return QChar('=');
    case 188: return QChar(',');
    case 189: return QChar('-');
    case 190: return QChar('.');
    case 191: return QChar('/');
    case 192: return QChar('`');
    case 219: return QChar('[');
    case 220: return QChar('\\');
    case 221: return QChar(']');
    case 222: return QChar('\'');
    default: return QChar();
    }
}

} // namespace

QString keyName(int k)
{
    switch (k) {
    case 8: return QStringLiteral("BackSpace");
    case 9: return QStringLiteral("Tab");
    case 12: return QStringLiteral("Clear");
    case 13: return QStringLiteral("Enter");
    case 16: return QStringLiteral("Shift");
    case 17: return QStringLiteral("Ctrl");
    case 18: return QStringLiteral("Alt");
    case 19: return QStringLiteral("Pause");
    case 20: return QStringLiteral("CapsLock");
    case 27: return QStringLiteral("ESC");
    case 32: return QStringLiteral("[□]");
    case 33: return QStringLiteral("[PAGE UP]");
    case 34: return QStringLiteral("[PAGE DOWN]");
    case 35: return QStringLiteral("END");
    case 36: return QStringLiteral("HOME");
    case 37: return QStringLiteral("[←]");
    case 38: return QStringLiteral("[↑]");
    case 39: return QStringLiteral("[→]");
    case 40: return QStringLiteral("[↓]");
    case 41: return QStringLiteral("SELECT");
    case 42: return QStringLiteral("[PRINT SCREEN]");
    case 43: return QStringLiteral("EXECUTE");
    case 44: return QStringLiteral("SNAPSHOT");
    case 45: return QStringLiteral("INS");
    case 46: return QStringLiteral("DEL");
    case 47: return QStringLiteral("HELP");
    case 106: return QStringLiteral("Numpad{*}");
    case 107: return QStringLiteral("Numpad{+}");
    case 108: return QStringLiteral("Numpad{ENTER}");
    case 109: return QStringLiteral("Numpad{-}");
    case 110: return QStringLiteral("Numpad{.}");
    case 111: return QStringLiteral("Numpad{/}");
    case 144: return QStringLiteral("NUM LOCK");
    default: break;
    }
    if (k >= 48 && k <= 57)
        return QString(QChar(k));
    if (k >= 96 && k <= 105)
        return QStringLiteral("Numpad") + QChar('0' + (k - 96));
    if (k >= 112 && k <= 127)
        return QStringLiteral("F") + QString::number(k - 111);
    // Keys without a character in the layout have no name.
    const QChar c = layoutCharacter(k);
    return c.isNull() ? QString() : QString(c);
}

ShortcutInfo decodeShortcut(int shortcut)
{
    ShortcutInfo info;
    if (shortcut == 0)
        return info;
    info.Shift = qMin((shortcut >> 8) & 0xFF, 7);
    info.KeyCode = shortcut & 0xFF;
    QString t = QStringLiteral("\t");
    if (info.Shift & 2)
        t += QStringLiteral("Ctrl+");
    if (info.Shift & 1)
        t += QStringLiteral("Shift+");
    if (info.Shift & 4)
        t += QStringLiteral("Alt+");
    info.Text = t + keyName(info.KeyCode);
    return info;
}

QString mnemonicOf(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= text.size())
        return QString();
    return text.mid(at + 1, 1).toUpper();
}

int virtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 65 to 90
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Comma: return 108;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    static const QHash<int, int> table = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Clear, 12},
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16}, {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18}, {Qt::Key_AltGr, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35}, {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38},
        {Qt::Key_Right, 39}, {Qt::Key_Down, 40}, {Qt::Key_Select, 41}, {Qt::Key_Printer, 42},
        {Qt::Key_Execute, 43}, {Qt::Key_Print, 44}, {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
        {Qt::Key_Help, 47}, {Qt::Key_Meta, 91}, {Qt::Key_Menu, 93}, {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145},
        // Punctuation keys of the US layout, shifted or not.
        {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Plus, 187},
        {Qt::Key_Comma, 188}, {Qt::Key_Less, 188}, {Qt::Key_Minus, 189}, {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190}, {Qt::Key_Greater, 190}, {Qt::Key_Slash, 191}, {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
        {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220},
        {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
        {Qt::Key_QuoteDbl, 222},
        // Shifted digits of the US layout.
        {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'}, {Qt::Key_ParenRight, '0'},
    };
    return table.value(qtKey, 0);
}

int modifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 1;
    if (modifiers & Qt::ControlModifier)
        bits |= 2;
    if (modifiers & Qt::AltModifier)
        bits |= 4;
    return bits;
}

} // namespace TMenuEx
