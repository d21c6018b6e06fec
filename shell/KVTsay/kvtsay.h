#pragma once
// The popup message program: one short message in a borderless, shaped,
// always-on-top window that pulses and ends when clicked or when its display
// time is over. Components start it with startPopup(); the program reads one
// command line of five "~"-joined fields: the guard number, the style (0-9),
// the position (1-6), the text and the display time in milliseconds.
// Started as "KVTsay --stdin <line>" it takes the text from its standard
// input instead of the fourth field: command lines are visible to every
// user of the computer, message texts should not be. startPopup() starts it
// so.

#include <QString>
#include <QStringList>
#include <optional>

namespace KVTsay {

// The fixed number every caller puts first; any other first field makes the
// program end at once.
inline constexpr int GuardNumber = 5217;

struct Popup
{
    int style = 0;
    int position = 0;
    QString text;
    int displayMs = 0;
};

// The display time used when the command line gives none that is a positive
// number, so that the window still goes away by itself.
inline constexpr int FallbackDisplayMs = 3000;

// The command line for a popup.
QString commandLine(int style, int position, const QString &text, int displayMs);

// Reads a command line; nothing when it is empty or the guard number is
// wrong. Missing fields count as empty, style and position that are no
// number give 0.
std::optional<Popup> parse(const QString &line);

// The option that makes the program read the text from its standard input.
inline constexpr char StdinOption[] = "--stdin";
// The most bytes of text read from the standard input.
inline constexpr qint64 MaxTextBytes = 16384;

// The popup of the program's arguments (without the program name): the
// command line, or StdinOption and the command line with the text read
// from `input` (UTF-8, at most MaxTextBytes).
std::optional<Popup> fromArguments(const QStringList &arguments, class QIODevice &input);

// Starts the program as its own process (with an argument list, never
// through a shell), the text on its standard input. Returns false when the
// program file is not beside the calling program or could not be started;
// `pid` receives the process id. A "~" in the text becomes a full-width
// "～", as on the command line.
bool startPopup(int style, int position, const QString &text, int displayMs, qint64 *pid = nullptr);

// Where the program file is looked for.
QString programPath();

} // namespace KVTsay
