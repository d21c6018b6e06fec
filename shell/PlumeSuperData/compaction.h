#pragma once
// Compaction of the database file, for the start-up component. It runs while
// no connection of the process has the file open (before the first
// clsSuperData).

#include <QString>

namespace Compaction {

// Copies the database `file` (keyed with `key`) into a new, compact file
// `target` with the same key, checks that the new file opens and holds the
// same tables and row counts, then puts it in place of `file` with an atomic
// rename. The old file is kept beside it until the new one has opened, and
// restored if it does not. Throws DataError on any failure, leaving `file`
// as it was; an existing `target` is a failure (it is not overwritten).
void compactDatabase(const QString &file, const QString &target, const QString &key);

// The same for the program folder: vesk.kvt into new.mdb, with the
// installation's database key.
void compactProgramDatabase();

} // namespace Compaction
