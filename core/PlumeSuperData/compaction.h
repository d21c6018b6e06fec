#pragma once
// Compaction of the database file, for the start-up component. It runs while
// no connection of the process has the file open (before the first
// clsSuperData).

#include <QString>
#include <functional>

class Connection;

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

// File helpers shared with the other whole-file copies (backups):
// SQLite's quick check of an open file gives "ok";
bool quickCheck(Connection &cn);
// flushes a file or a folder (after a rename) to the disk;
void syncPath(const QString &path, bool directory);
// creates an empty file readable by its owner only; false when it exists or
// cannot be made;
bool createOwnerOnly(const QString &path);
// attaches `file` to `cn` as `schema` without a key clause (the file takes
// the connection's key, which so never appears in SQL), runs `work` and
// detaches the file again, also when `work` throws.
void withAttached(Connection &cn, const QString &file, const QString &schema, const std::function<void()> &work);

} // namespace Compaction
