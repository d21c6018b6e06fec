/*
 * Keeps a process-wide list of table definitions and brings a SQLite database up to them.
 * registerTable adds to the list or merges into an entry, and ensure walks it inside one
 * transaction. The version table is made first, because ensureTable reads and writes each table's
 * version there. A missing table is created, seeded and stamped with its version, while an
 * existing one gains its missing columns and then runs its upgrades if its version is behind.
 * Indexes come last in both cases.
 */
#include "schema.h"

#include "connection.h"
#include "sqlutil.h"

#include <QHash>
#include <QSet>

using namespace SqlUtil;

namespace Schema {

namespace {

// Being local to the function, the list is built on first use, so a static Registrar in another
// source file can add to it whatever the order of static initialization.
QList<Table> &registry()
{
    static QList<Table> tables;
    return tables;
}

// The pointer leads into the registry's own list, so a later registerTable that appends may leave
// it dangling.
Table *findMutable(const QString &name)
{
    for (Table &t : registry())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace

// A Double column qty with the default 0 gives its quoted name, then DOUBLE DEFAULT 0. The default
// goes in as raw SQL, so a text default must carry its own quotes.
QString columnDefinition(const Column &c)
{
    QString sql = quoteName(c.name) + QLatin1Char(' ') + declaredType(c.type);
    if (c.type == ColumnType::Text || c.type == ColumnType::LongText)
        sql += QStringLiteral(" COLLATE NOCASE");
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + c.defaultSql;
    return sql;
}

namespace {

// The version each table of the file has reached.
const char *const VersionTable = "plume_schema";

int storedVersion(Connection &cn, const QString &table)
{
    int version = 1; // a table from before versions were kept
    cn.forEachRow(QStringLiteral("SELECT version FROM %1 WHERE name = ?").arg(QLatin1String(VersionTable)), {table},
                  [&](const VariantList &row) {
                      version = row.at(0).toInt32();
                      return false;
                  });
    return version;
}

// Deleting first makes this work whether or not the table has a row yet, where a bare INSERT would
// break the primary key on the second call.
void storeVersion(Connection &cn, const QString &table, int version)
{
    cn.Execute(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(QLatin1String(VersionTable)), {table});
    cn.Execute(QStringLiteral("INSERT INTO %1 (name, version) VALUES (?, ?)").arg(QLatin1String(VersionTable)),
               {table, version});
}

// SQLite ignores case in table names, so the lookup must too: otherwise a table stored in another
// case would seem missing and CREATE TABLE would fail.
bool tableExists(Connection &cn, const QString &name)
{
    Statement st(prepare(cn.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    bindOne(st.st, 1, name);
    return sqlite3_step(st.st) == SQLITE_ROW;
}

QSet<QString> existingColumns(Connection &cn, const QString &table)
{
    QSet<QString> names;
    Statement st(prepare(cn.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(table)).toUtf8()));
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1))).toLower());
    // An error must not pass for the end of the list: with only part of the names, ensureTable
    // would add columns that already exist.
    if (rc != SQLITE_DONE)
        fail(cn.handle(), rc);
    return names;
}

void ensureTable(Connection &cn, const Table &t)
{
    if (!tableExists(cn, t.name)) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << columnDefinition(c);
        cn.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(t.name), cols.join(QStringLiteral(", "))));
        // The seed runs before the indexes exist, so rows that break a unique index fail only when
        // that index is created below.
        if (t.seed)
            t.seed(cn);
        storeVersion(cn, t.name, t.version);
    } else {
        QSet<QString> have = existingColumns(cn, t.name);
        for (const Column &c : t.columns) {
            if (have.contains(c.name.toLower()))
                continue;
            cn.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t.name), columnDefinition(c)));
            // Noting the new name keeps a column listed twice in the definition from being added
            // twice.
            have.insert(c.name.toLower());
        }
        // A newer definition: its upgrade runs once, after the new columns
        // are there and before the indexes are made, so it can drop an index
        // that changed, or fill a new column from an old one.
        const int stored = storedVersion(cn, t.name);
        // Every upgrade is called with the same stored version, so each has to judge from it
        // whether it applies: a file at 1 under a definition at 3 passes 1 to all of them. A file
        // with a newer version than the definition is left as it is and its number is not lowered.
        if (stored < t.version) {
            for (const Upgrade &u : t.upgrades)
                u(cn, stored);
            storeVersion(cn, t.name, t.version);
        }
    }
    for (const Index &ix : t.indexes) {
        QStringList cols;
        for (const QString &c : ix.columns)
            cols << (ix.expressions ? c : quoteName(c));
        // IF NOT EXISTS looks at the name alone. An index whose columns changed under the same
        // name stays as it was unless an upgrade has dropped it.
        cn.Execute(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(ix.name),
                            quoteName(t.name), cols.join(QStringLiteral(", "))));
    }
}

void ensureVersionTable(Connection &cn)
{
    cn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT COLLATE NOCASE PRIMARY KEY, version INTEGER)")
                   .arg(QLatin1String(VersionTable)));
}

} // namespace

// For a known name the first definition of a column or index wins; a second one with another type,
// default or column list is ignored. The merged entry takes the higher version and the upgrades of
// both, in order of registration.
void registerTable(const Table &table)
{
    Table *have = findMutable(table.name);
    if (!have) {
        registry().append(table);
        have = &registry().last();
    } else {
        for (const Column &c : table.columns) {
            bool known = false;
            for (const Column &k : std::as_const(have->columns))
                known = known || k.name.compare(c.name, Qt::CaseInsensitive) == 0;
            if (!known)
                have->columns.append(c);
        }
        for (const Index &ix : table.indexes) {
            bool known = false;
            for (const Index &k : std::as_const(have->indexes))
                known = known || k.name.compare(ix.name, Qt::CaseInsensitive) == 0;
            if (!known)
                have->indexes.append(ix);
        }
        have->version = qMax(have->version, table.version);
        have->upgrades += table.upgrades;
        if (table.seed) {
            auto first = have->seed;
            auto second = table.seed;
            // Both seeds are copied into the closure, since calling have->seed from inside it
            // would call the closure itself.
            have->seed = first ? std::function<void(Connection &)>([first, second](Connection &cn) {
                first(cn);
                second(cn);
            })
                               : second;
        }
    }
    // Registered late: bring the open database up to date at once.
    if (ProcessConnection::isOpen()) {
        // The whole merged entry is checked, not just the new part. A seed added to a table the
        // database already has does not run.
        std::shared_ptr<Connection> cn = ProcessConnection::get();
        Transaction tx(*cn);
        ensureVersionTable(*cn);
        ensureTable(*cn, *have);
        tx.commit();
    }
}

QList<Table> registeredTables()
{
    return registry();
}

const Table *findTable(const QString &name)
{
    return findMutable(name);
}

void ensure(Connection &cn)
{
    Transaction tx(cn);
    ensureVersionTable(cn);
    for (const Table &t : std::as_const(registry()))
        ensureTable(cn, t);
    tx.commit();
}

QList<Column> textColumns(const QStringList &names)
{
    QList<Column> cols;
    for (const QString &n : names)
        cols.append(Column{n, ColumnType::Text, QString()});
    return cols;
}

// The name leaves out uniqueness, so a unique and a plain index over the same columns of a table
// share it, and only the first registered is kept.
Index indexOn(const QString &table, const QStringList &columns, bool unique)
{
    return Index{QStringLiteral("ix_%1_%2").arg(table.toLower(), columns.join(QLatin1Char('_')).toLower()), columns,
                 unique};
}

Index indexOnExpressions(const QString &table, const QString &name, const QStringList &expressions)
{
    return Index{QStringLiteral("ix_%1_%2").arg(table.toLower(), name.toLower()), expressions, false, true};
}

QString declaredType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text: return QStringLiteral("TEXT");
    case ColumnType::LongText: return QStringLiteral("LONGTEXT");
    case ColumnType::SmallInt: return QStringLiteral("SMALLINT");
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::Byte: return QStringLiteral("TINYINT");
    case ColumnType::Boolean: return QStringLiteral("BOOLEAN");
    case ColumnType::Single: return QStringLiteral("FLOAT");
    case ColumnType::Double: return QStringLiteral("DOUBLE");
    case ColumnType::Currency: return QStringLiteral("CURRENCY");
    case ColumnType::DateTime: return QStringLiteral("DATETIME");
    case ColumnType::Date: return QStringLiteral("DATE");
    }
    return QStringLiteral("TEXT");
}

// Known names are looked up whole before the looser tests, since SMALLINT must give 2 while the
// search for INT would give 3. Other names go by what they contain: BIGINT gives 3, VARCHAR(50)
// gives 202, and FLOAT(10) gives 5 although plain FLOAT gives 4. INT is tested first, so it wins
// in a name that also contains CHAR. An empty declaration gives 0, and a name that matches nothing
// counts as text, 202.
int fieldTypeOfDeclared(const QString &declared)
{
    QString d = declared.trimmed().toUpper();
    if (d.isEmpty())
        return 0;
    static const QHash<QString, int> exact = {
        {QStringLiteral("TEXT"), 202},     {QStringLiteral("LONGTEXT"), 203}, {QStringLiteral("MEMO"), 203},
        {QStringLiteral("SMALLINT"), 2},   {QStringLiteral("INTEGER"), 3},    {QStringLiteral("INT"), 3},
        {QStringLiteral("LONG"), 3},       {QStringLiteral("TINYINT"), 17},   {QStringLiteral("BYTE"), 17},
        {QStringLiteral("BOOLEAN"), 11},   {QStringLiteral("BIT"), 11},       {QStringLiteral("FLOAT"), 4},
        {QStringLiteral("SINGLE"), 4},     {QStringLiteral("DOUBLE"), 5},     {QStringLiteral("REAL"), 5},
        {QStringLiteral("CURRENCY"), 6},   {QStringLiteral("MONEY"), 6},      {QStringLiteral("DATETIME"), 7},
        {QStringLiteral("DATE"), 7}};
    auto it = exact.constFind(d);
    if (it != exact.constEnd())
        return it.value();
    if (d.contains(QLatin1String("INT")))
        return 3;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB")))
        return 202;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return 5;
    return 202;
}

} // namespace Schema
