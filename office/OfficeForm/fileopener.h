#pragma once
// Opening an archived file with the desktop's program for it (in place of
// the system shell's open verb). Only a regular file opens: nothing for an
// empty or missing path, a folder, an executable or a desktop entry. Tests
// put their own opener in place of the desktop.

#include <QString>
#include <functional>

namespace FileOpener {

// Opens the file; false when it was not handed on.
bool open(const QString &path);
// Whether the path is a file that may be handed on.
bool openable(const QString &path);
// Replaces the desktop (an empty function restores it).
void setOpener(std::function<void(const QString &path)> opener);

} // namespace FileOpener
