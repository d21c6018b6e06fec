/*
 * Builds parameterised SQL for the office tools and runs it on the shared process connection.
 * Table and column names are pasted into the statement text, while values travel as bound
 * parameters, so each "?" must meet its value in the same order. The two unit lookups are thin
 * layers over the row count, which joins its conditions with AND.
 */
#include "officedata.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

namespace OfficeData {

// Each match adds one condition and one parameter. A trimmed match on column a and an untrimmed
// one on b give "trim(ifnull(a, '')) = ? AND ifnull(b, '') = ?", each column text first passing
// through TextRule::sql(). The trimming applies to the column; the value is bound as given.
int countMatching(const QString &table, const QList<Match> &matches, const QString &idColumn,
                  const QString &excludedId)
{
    QStringList where;
    VariantList params;
    for (const Match &m : matches) {
        // Text compares by the text rule, as the columns themselves do.
        where << TextRule::sql((m.trimmed ? QStringLiteral("trim(ifnull(%1, ''))") : QStringLiteral("ifnull(%1, '')"))
                                   .arg(m.column))
                     + QStringLiteral(" = ?");
        params << Variant(m.value);
    }
    // Without both a column and an id nothing is excluded, as for a new row that has no id yet.
    if (!idColumn.isEmpty() && !excludedId.isEmpty()) {
        where << QStringLiteral("ifnull(%1, '') <> ?").arg(idColumn);
        params << Variant(excludedId);
    }
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Stays 0 when the query delivers no row.
    int count = 0;
    ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &row) {
        count = row.value(0).toInt32();
        return false;
    });
    return count;
}

void addPlaceholderRow(Recordset &rs, const QStringList &emptyColumns)
{
    rs.AddNew();
    for (const QString &c : emptyColumns)
        rs.setValue(c, Variant(QString()));
}

QString trimmedValue(const Recordset &rs, const QString &column)
{
    return vb::Trim(rs.value(column).toText());
}

bool unitKnown(const QString &unitId)
{
    return countMatching(QStringLiteral("Login_Unit"), {Match{QStringLiteral("UnitID"), unitId, false}}) > 0;
}

bool IsUnitOnline(const QString &unitId)
{
    // Both conditions must hold in the same Login_Unit row.
    return countMatching(QStringLiteral("Login_Unit"), {Match{QStringLiteral("UnitID"), unitId, false},
                                                        Match{QStringLiteral("inline"), QStringLiteral("1"), false}})
        > 0;
}

void insertRow(const QString &table, const PairList &values)
{
    // Names, marks and parameters grow together, one of each per pair. The list needs at least one
    // pair, or the column list would be empty.
    QStringList names;
    QStringList marks;
    VariantList params;
    for (const Pair &p : values) {
        names << p.name;
        marks << QStringLiteral("?");
        params << p.value;
    }
    ProcessConnection::get()->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                      params);
}

void updateRow(const QString &table, const QString &idColumn, const QString &id, const PairList &values)
{
    QStringList sets;
    VariantList params;
    for (const Pair &p : values) {
        sets << p.name + QStringLiteral(" = ?");
        params << p.value;
    }
    // The id is bound last because its mark stands after those of SET: two pairs give "SET a = ?,
    // b = ? WHERE id = ?" and three parameters.
    params << Variant(id);
    ProcessConnection::get()->Execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), idColumn), params);
}

void deleteRow(const QString &table, const QString &idColumn, const QString &id)
{
    ProcessConnection::get()->Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, idColumn), {Variant(id)});
}

} // namespace OfficeData
