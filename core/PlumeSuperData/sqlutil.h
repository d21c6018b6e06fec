#pragma once
// Internal helpers of the data layer: binding, reading and errors.

#include "connection.h"

#include <sqlite3.h>

namespace SqlUtil {

// Throws the DataError for an SQLite result code of `db`.
[[noreturn]] void fail(sqlite3 *db, int rc, const QString &context = QString());

// Prepares one statement; `tail` (may be null) receives the rest of the text.
sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql, const char **tail = nullptr);

// Binds values to the statement's placeholders, starting at parameter
// `first` (1-based). Empty binds as empty text, Null as NULL, Boolean as
// 1 / 0, dates as "yyyy-mm-dd hh:mm:ss". Returns how many were bound.
int bind(sqlite3_stmt *st, const VariantList &params, int offset, int first = 1);
void bindOne(sqlite3_stmt *st, int position, const Variant &v);

// A result column as stored: Null, integer, double or text.
Variant readColumn(sqlite3_stmt *st, int i);

// Steps the statement to its end, failing on errors.
void runToEnd(sqlite3 *db, sqlite3_stmt *st);

// A statement that finalizes itself.
struct Statement {
    sqlite3_stmt *st = nullptr;
    explicit Statement(sqlite3_stmt *s = nullptr) : st(s) {}
    ~Statement() { if (st) sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

// "name" with embedded quotes doubled; names come from the program only.
QString quoteName(const QString &name);

} // namespace SqlUtil
