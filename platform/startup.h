#pragma once
// Checks a program of the suite makes before it starts, each reported with
// one clear message and a non-zero exit, before anything is written.

#include <QString>

namespace Startup {

// Before the QApplication is made: an error text when no display platform
// can be used (no QT_QPA_PLATFORM, no DISPLAY, no WAYLAND_DISPLAY), or empty.
QString displayProblem();

// After the QApplication is made: checks the program folder and the settings
// file; an error text, or empty.
QString installationProblem();

// Reports a start-up failure: on standard error, and in a message box when a
// QApplication exists on a real display. Returns the exit code to use (1).
int fail(const QString &message);

} // namespace Startup
