#pragma once
// The popup message program: one short message in a borderless, shaped,
// always-on-top window that pulses and ends when clicked or when its display
// time is over. Components start it with startPopup(); the program reads one
// command line of five "~"-joined fields: the guard number, the style (0-9),
// the position (1-6), the text and the display time in milliseconds.

#include <QString>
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

// Starts the program as its own process (with an argument list, never
// through a shell). Returns false when the program file is not beside the
// calling program or could not be started. A "~" in the text would cut the
// message short and becomes a full-width "～".
bool startPopup(int style, int position, const QString &text, int displayMs);

// Where the program file is looked for.
QString programPath();

} // namespace KVTsay
