#pragma once
// File names that come from outside (a peer, a record): reduced to a plain
// name and placed inside their target folder without replacing a file.

#include <QString>

namespace FileNames {

// The last component of `name` (after its last "/" or "\"), without control
// characters; "file" when nothing usable is left ("", ".", "..").
QString plainName(const QString &name);

// A path in `folder` for the plain name of `name` that does not exist yet:
// "name.ext", else "name (2).ext", "name (3).ext", ...
QString uniquePathIn(const QString &folder, const QString &name);

} // namespace FileNames
