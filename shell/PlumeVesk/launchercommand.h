#pragma once
// Reading the texts that ask the launcher to start something: a command line
// (its own, a second instance's, or the one kept until a login) and the
// ProgID field of a Call message.

#include "platform/variant.h"

#include <QString>

struct LauncherCommand
{
    QString progId;     // field 1, trimmed
    QString startType;  // field 2 as written, "0" when empty
    qint32 callerHwnd = 0; // field 3 read as a number
    QString tag;        // field 4, trimmed
    QString rightCode;  // field 5, trimmed
};

namespace LauncherCommands {

// Five fields separated by ";"; missing trailing fields count as empty and
// fields after the fifth are ignored.
LauncherCommand parseCommandLine(const QString &text);

// True for the help commands ("plumehelp..." in any case).
bool isHelpCommand(const LauncherCommand &command);

// A Call's Two: "ProgID" or "ProgID~StartType". With exactly one "~" the
// start type is the text behind it read as a number and rounded (no number
// gives 0); without "~" or with more than one it is 0 and the ProgID is the
// text before the first "~".
struct CallTarget
{
    QString progId;
    int startType = 0;
};
CallTarget parseCallTarget(const QString &two);

// Whether a start type given to CallComponent counts as a number at all:
// numbers do, text only when it reads wholly as a number; Empty, Null and
// other text do not.
bool isStartTypeNumber(const Variant &startType);

// The right code that opening `progId` with `tag` needs: the code of the
// start-menu entry that opens the ProgID (the one with the same tag when
// several do, else the first); for the browser showing the page of a menu
// entry, that entry's code. Empty when no entry opens the ProgID.
QString rightCodeFor(const QString &progId, const QString &tag);

// A value read as a number and rounded to a 32-bit whole number the way the
// runtime converts (halves to even, clamped).
qint32 toWindowHandle(const QString &text);

} // namespace LauncherCommands
