/*
 * Decides which tables travel, turns their rows into record texts and writes received records
 * back. Catalog::load() must run first: it pairs the Sys_DatabaseInfo rows with the schema, and
 * find() hands out the TableInfo that buildRecordText() and applyRecord() need. Those two take the
 * identifiers in their SQL from the TableInfo alone and pass keys and values as parameters.
 * permits() reads the permission text that allTablesPermission() writes.
 */
#include "replication.h"

#include "recordtext.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"

namespace Replication {

namespace {

// Quote marks inside the name are not doubled, so pass names from the schema, not received ones.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isLoginUser(const TableInfo &t)
{
    return sameName(t.sqlName, QStringLiteral("Login_User"));
}

} // namespace

const QStringList &travellingTables()
{
    static const QStringList names = {
        QStringLiteral("warehouse"), QStringLiteral("Login_User"),  QStringLiteral("BaseHp"),
        QStringLiteral("BaseDw"),    QStringLiteral("BaseCk"),      QStringLiteral("BaseZY"),
        QStringLiteral("BaseJhLx"),  QStringLiteral("BaseHjkm"),    QStringLiteral("Net_Message"),
        QStringLiteral("Net_icq"),
    };
    return names;
}

const Schema::Column *TableInfo::column(const QString &name) const
{
    for (const Schema::Column &c : columns)
        if (sameName(c.name, name))
            return &c;
    return nullptr;
}

void Catalog::load(Connection &cn)
{
    m_tables.clear();
    m_multiNames.clear();
    cn.forEachRow(QStringLiteral("SELECT TableName, tablekeyname, TableDataTag FROM Sys_DatabaseInfo ORDER BY rowid"),
                  {}, [this](const VariantList &row) {
                      const QString name = vb::Trim(row.at(0).toText());
                      const bool multi = vb::Trim(row.at(2).toText()) == QLatin1String("multi");
                      if (name.isEmpty())
                          return true;
                      // Recorded before the travelling check, so the permission text also names
                      // multi tables that do not travel.
                      if (multi)
                          m_multiNames << name;
                      bool travels = false;
                      for (const QString &t : travellingTables())
                          travels = travels || sameName(t, name);
                      const Schema::Table *def = travels ? Schema::findTable(name) : nullptr;
                      // The first usable row for a table wins; a later duplicate is passed over.
                      if (!def || find(name))
                          return true;
                      TableInfo info;
                      info.name = name;
                      info.sqlName = def->name;
                      info.multi = multi;
                      info.columns = def->columns;
                      const Schema::Column *key = info.column(vb::Trim(row.at(1).toText()));
                      if (!key)
                          return true;
                      info.keyColumn = key->name;
                      m_tables.append(info);
                      return true;
                  });
}

// The pointer leads into m_tables, so it holds only until the next load().
const TableInfo *Catalog::find(const QString &name) const
{
    const QString n = vb::Trim(name);
    for (const TableInfo &t : m_tables)
        if (sameName(t.name, n))
            return &t;
    return nullptr;
}

QString Catalog::allTablesPermission(bool grant) const
{
    // The leading ";" gives the first name a separator on its left, which permits() looks for.
    QString text = QStringLiteral(";");
    for (const QString &name : m_multiNames) {
        const bool on = grant && !sameName(name, QStringLiteral("Login_User"));
        text += name + (on ? QStringLiteral("=1;") : QStringLiteral("=0;"));
    }
    return text;
}

bool permits(const QString &commPower, const QString &table)
{
    // The separators make only whole names match: with ";BaseDw=1;" the table "Dw" is looked up as
    // ";dw=1;", which is not found.
    return commPower.toLower().contains(QLatin1Char(';') + vb::Trim(table).toLower() + QStringLiteral("=1;"));
}

QString buildRecordText(Connection &cn, const TableInfo &table, const QString &key)
{
    QStringList names;
    for (const Schema::Column &c : table.columns)
        names << quoted(c.name);
    RecordText::Pairs pairs;
    cn.forEachRow(QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                      + quoted(table.sqlName) + QStringLiteral(" WHERE ") + quoted(table.keyColumn)
                      + QStringLiteral(" = ? LIMIT 1"),
                  {key}, [&](const VariantList &row) {
                      // Values are read by position, so the SELECT list and table.columns must
                      // keep the same order. Without a matching row pairs stays empty and join()
                      // gives "".
                      for (qsizetype i = 0; i < table.columns.size(); ++i)
                          pairs.append({table.columns.at(i).name,
                                        RecordText::valueText(row.at(i), table.columns.at(i).type)});
                      return false;
                  });
    return RecordText::join(pairs);
}

// Modes "0" and "1" update the row if it exists and insert it otherwise, "2" only updates and "3"
// only deletes. False means nothing was written.
bool applyRecord(Connection &cn, const TableInfo &table, const QString &mode, const QString &key,
                 const QString &recordData)
{
    if (mode != QLatin1String("0") && mode != QLatin1String("1") && mode != QLatin1String("2")
        && mode != QLatin1String("3"))
        return false;
    const QString where = QStringLiteral(" WHERE ") + quoted(table.keyColumn) + QStringLiteral(" = ?");
    bool exists = false;
    cn.forEachRow(QStringLiteral("SELECT 1 FROM ") + quoted(table.sqlName) + where + QStringLiteral(" LIMIT 1"),
                  {key}, [&](const VariantList &) {
                      exists = true;
                      return false;
                  });
    if (mode == QLatin1String("3")) {
        if (!exists)
            return false;
        cn.Execute(QStringLiteral("DELETE FROM ") + quoted(table.sqlName) + where, {key});
        return true;
    }
    if (mode == QLatin1String("2") && !exists)
        return false;

    // For "0" the first field is the destination unit; left in, it would shift each name into a
    // value's place.
    const QString text = mode == QLatin1String("0") ? RecordText::after(recordData, 1) : recordData;
    // Last pair of a column wins; the key stays the message's; a user's Tag
    // (who last logged in here) is this unit's own.
    QStringList columns;
    VariantList values;
    for (const RecordText::Pair &p : RecordText::parse(text)) {
        const Schema::Column *c = table.column(vb::Trim(p.first));
        if (!c || sameName(c->name, table.keyColumn) || (isLoginUser(table) && sameName(c->name, QStringLiteral("Tag"))))
            continue;
        Variant v;
        if (!RecordText::convert(p.second, c->type, &v))
            continue;
        // columns and values run in parallel, so a repeated column overwrites its value in place.
        // A later pair whose text cannot be converted leaves the earlier value standing.
        const qsizetype at = columns.indexOf(quoted(c->name));
        if (at >= 0) {
            values[at] = v;
        } else {
            columns << quoted(c->name);
            values << v;
        }
    }
    if (exists) {
        // With no usable column the UPDATE would have an empty SET list; the record still counts
        // as applied.
        if (columns.isEmpty())
            return true;
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        // The key goes last because its placeholder stands in the WHERE clause, after those of
        // SET.
        values << key;
        cn.Execute(QStringLiteral("UPDATE ") + quoted(table.sqlName) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                       + where,
                   values);
        return true;
    }
    // The loop skipped the key column, so the key is added here from the message. A record without
    // usable columns still makes a row that holds the key alone.
    columns.prepend(quoted(table.keyColumn));
    values.prepend(key);
    cn.Execute(QStringLiteral("INSERT INTO ") + quoted(table.sqlName) + QStringLiteral(" (") + columns.join(QLatin1Char(','))
                   + QStringLiteral(") VALUES (") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                   + QLatin1Char(')'),
               values);
    return true;
}

} // namespace Replication
