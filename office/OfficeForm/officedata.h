#pragma once
// Data helpers of the office tools: the duplicate tests, built from a list of
// columns and the values to compare them with, and the placeholder row of an
// empty list.

#include "platform/variant.h"

#include <QList>
#include <QString>

#include "common/moften.h"

class Recordset;

namespace OfficeData {

// One column of a duplicate test: the column's text (trimmed when `trimmed`,
// a Null read as empty) equals `value`.
struct Match
{
    QString column;
    QString value;
    bool trimmed = true;
};

// The number of rows of `table` that match every column; a row whose
// `idColumn` is `excludedId` (when given) does not count, so a changed row
// never matches itself. Names come from the program, values are bound.
int countMatching(const QString &table, const QList<Match> &matches, const QString &idColumn = QString(),
                  const QString &excludedId = QString());

// Adds the row that a list shows while it has nothing to show: never
// updated, so never stored; the named columns hold empty text.
void addPlaceholderRow(Recordset &rs, const QStringList &emptyColumns);

// The current row's column as trimmed text (Null as empty).
QString trimmedValue(const Recordset &rs, const QString &column);

// The unit directory: a Login_Unit row of the unit (a route to it), and one
// that is on line (inline '1').
bool unitKnown(const QString &unitId);
bool IsUnitOnline(const QString &unitId);

// Adds one row of the named columns; names come from the program.
void insertRow(const QString &table, const PairList &values);
// Writes the named columns of the rows whose `idColumn` is `id`.
void updateRow(const QString &table, const QString &idColumn, const QString &id, const PairList &values);
// Deletes the rows whose `idColumn` is `id`.
void deleteRow(const QString &table, const QString &idColumn, const QString &id);

} // namespace OfficeData
