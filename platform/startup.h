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

// Exit codes of the launcher.
enum ExitCode {
    ExitInstallation = 1, // no display, or a broken program folder or settings file
    ExitDatabase = 2,     // the database cannot be opened
    ExitHubLost = 3,      // the message hub stopped or could not be started
};

// Reports a start-up failure: on standard error, and in a message box when a
// QApplication exists on a real display (or a test answers the boxes).
void report(const QString &message);
// Reports, and returns the exit code to use.
int fail(const QString &message, int exitCode = ExitInstallation);

} // namespace Startup
