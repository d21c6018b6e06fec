// Shortcut texts and mnemonics (menudefs.h).

#include "menudefs.h"

namespace TMenuEx {

namespace {

// What the US keyboard layout gives for a key code (letters, digits and
// punctuation keys); 0 for keys without a character.
QChar layoutCharacter(int keyCode)
{
    // For letters and digits the key code is itself the character code, so 65 gives "A" without a
    // table entry.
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

// The fixed names are tried first, then the ranges for digits, keypad digits and function keys,
// and last the layout's punctuation. Code 186 matches none of the earlier steps and so comes out
// as ";".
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
    // Keypad digits count up from 96: 101 gives "Numpad5".
    if (k >= 96 && k <= 105)
        return QStringLiteral("Numpad") + QChar('0' + (k - 96));
    // 112 gives "F1" and 127 gives "F16".
    if (k >= 112 && k <= 127)
        return QStringLiteral("F") + QString::number(k - 111);
    // Keys without a character in the layout have no name.
    const QChar c = layoutCharacter(k);
    // A string built from a null character would have length 1, so an empty string is returned
    // instead.
    return c.isNull() ? QString() : QString(c);
}

// Splits the number into modifiers and key and builds the text from both. 0x0243 has modifier bits
// 2 and key code 0x43, which gives a tab followed by "Ctrl+C". Zero means no shortcut and returns
// the default record.
ShortcutInfo decodeShortcut(int shortcut)
{
    ShortcutInfo info;
    if (shortcut == 0)
        return info;
    // A high byte above 7 is held at 7, which sets all three modifier bits; bits above the low 16
    // are dropped.
    info.Shift = qMin((shortcut >> 8) & 0xFF, 7);
    info.KeyCode = shortcut & 0xFF;
    QString t = QStringLiteral("\t");
    if (info.Shift & 2)
        t += QStringLiteral("Ctrl+");
    if (info.Shift & 1)
        t += QStringLiteral("Shift+");
    if (info.Shift & 4)
        t += QStringLiteral("Alt+");
    // The tab leads the text even without modifiers: 0x74 gives a tab and "F5". A key without a
    // name adds nothing here.
    info.Text = t + keyName(info.KeyCode);
    return info;
}

// Only the first "&" counts: "Save &as" gives "A".
QString mnemonicOf(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    // An "&" at the very end marks no character, so the result is empty, as it is for text without
    // one.
    if (at < 0 || at + 1 >= text.size())
        return QString();
    return text.mid(at + 1, 1).toUpper();
}

} // namespace TMenuEx
