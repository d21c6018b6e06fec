#include "stocktotals.h"

#include "vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"
#include "core/PlumeSuperData/sqlutil.h"

#include <algorithm>
#include <sqlite3.h>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace StockTotals {

namespace {

const QString Table = QStringLiteral("warehouse_totals");
const QString RunTable = QStringLiteral("warehouse_totals_run");

// The goods key columns of the summary, after the unit and the type.
const QStringList &keyColumns()
{
    static const QStringList k = {"netid", "ckmc", "hpbm", "hpmc", "hpgg", "hpmaindw"};
    return k;
}

// The ledger columns a summary row is made of: an update of any other column
// leaves it as it is.
const QStringList &readColumns()
{
    static const QStringList c = {"djlx", "netid", "ckmc", "hpbm",  "hpmc",  "hpgg",
                                  "hpmaindw", "cklx", "hpsl", "shpsl", "hpje", "shpdj"};
    return c;
}

const char *const Kinds[] = {VoucherType::Purchase,   VoucherType::PurchaseReturn,   VoucherType::SaleReturn,
                             VoucherType::TransferIn, VoucherType::StocktakeSurplus, VoucherType::OpeningStock,
                             VoucherType::Assembly,   VoucherType::Splitting,        VoucherType::GoodsClosing,
                             VoucherType::Sale,       VoucherType::TransferOut,      VoucherType::StocktakeLoss};

const QStringList &triggerNames()
{
    static const QStringList n = {"warehouse_totals_insert", "warehouse_totals_delete", "warehouse_totals_update_old",
                                  "warehouse_totals_update_new"};
    return n;
}

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A program's word as an SQL literal (trigger bodies take no parameters).
QString literal(const char *utf8)
{
    return QStringLiteral("'%1'").arg(word(utf8).replace(QLatin1Char('\''), QStringLiteral("''")));
}

// djlx IN (the stock kinds) of the row `p` ("NEW.", "OLD." or "").
QString ofKinds(const QString &p)
{
    QStringList words;
    for (const char *k : Kinds)
        words << literal(k);
    return QStringLiteral("%1djlx IN (%2)").arg(p, words.join(QStringLiteral(", ")));
}

// The summary's key of the row `p`, in the summary's column order: unit,
// type, the goods key texts (Null as ""), then its class.
QStringList keyOf(const QString &p)
{
    QStringList k;
    k << QStringLiteral("ifnull(%1netid, '')").arg(p) << p + QStringLiteral("djlx");
    for (const QString &c : keyColumns().mid(1))
        k << QStringLiteral("ifnull(%1%2, '')").arg(p, c);
    auto sign = [&](const char *column, bool nullApart) {
        const QString c = p + QLatin1String(column);
        return nullApart ? QStringLiteral("(CASE WHEN %1 > 0 THEN 1 WHEN %1 < 0 THEN -1 WHEN %1 = 0 THEN 0 ELSE 2 END)").arg(c)
                         : QStringLiteral("(CASE WHEN %1 > 0 THEN 1 WHEN %1 < 0 THEN -1 ELSE 0 END)").arg(c);
    };
    k << sign("hpsl", true) << sign("shpsl", true) << sign("hpje", false) << QStringLiteral("(%1shpdj IS NULL)").arg(p)
      << QStringLiteral("(CASE trim(%1cklx) WHEN %2 THEN 1 WHEN %3 THEN 2 ELSE 0 END)")
             .arg(p, literal(LineRole::Product), literal(LineRole::Material));
    return k;
}

const QStringList &summaryKey()
{
    static const QStringList k = {"netid", "djlx", "ckmc", "hpbm", "hpmc", "hpgg", "hpmaindw", "hs", "ss", "js", "dn", "role"};
    return k;
}

// The summary row of the row `p`: its key as stored, the texts compared
// exactly (the unit and type as the ledger compares them).
QString whereKeyOf(const QString &p)
{
    const QStringList values = keyOf(p);
    QStringList terms;
    for (int i = 0; i < summaryKey().size(); ++i) {
        const QString &c = summaryKey().at(i);
        const bool text = i >= 2 && i < 7;
        terms << QStringLiteral("%1 = %2%3").arg(c, values.at(i), text ? QStringLiteral(" COLLATE BINARY") : QString());
    }
    return terms.join(QStringLiteral(" AND "));
}

QString allColumns()
{
    return summaryKey().join(QStringLiteral(", ")) + QStringLiteral(", hpsl, shpsl, hpje, shpdj, n");
}

// Adds the row `p` to its summary row: made at 0 (Null for a Null class:
// 0 times Null) when missing, then summed.
QString addRow(const QString &p)
{
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3, 0 * %4hpsl, 0 * %4shpsl, 0, 0 * %4shpdj, 0); "
                          "UPDATE %1 SET hpsl = hpsl + %4hpsl, shpsl = shpsl + %4shpsl, hpje = hpje + ifnull(%4hpje, 0), "
                          "shpdj = shpdj + %4shpdj, n = n + 1 WHERE %5;")
        .arg(Table, allColumns(), keyOf(p).join(QStringLiteral(", ")), p, whereKeyOf(p));
}

// Takes the row `p` away from its summary row; a summary row of no rows
// goes.
QString takeRow(const QString &p)
{
    return QStringLiteral("UPDATE %1 SET hpsl = hpsl - %2hpsl, shpsl = shpsl - %2shpsl, hpje = hpje - ifnull(%2hpje, 0), "
                          "shpdj = shpdj - %2shpdj, n = n - 1 WHERE %3; "
                          "DELETE FROM %1 WHERE %3 AND n <= 0;")
        .arg(Table, p, whereKeyOf(p));
}

// The change mark: the run table's record below 0 (the version records are
// above), made at -1 and counted down by every write of a stock row, so that
// a grouping read in one snapshot is written only when the mark is still
// what that snapshot saw.
QString markWrite()
{
    return QStringLiteral("UPDATE %1 SET bb = bb - 1 WHERE bb < 0;").arg(RunTable);
}

void keepMark(Connection &cn)
{
    cn.Execute(QStringLiteral("INSERT INTO %1 (bb) SELECT -1 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE bb < 0)").arg(RunTable));
}

QString markSql()
{
    return QStringLiteral("(SELECT min(bb) FROM %1 WHERE bb < 0)").arg(RunTable);
}

int triggersThere(Connection &cn)
{
    QStringList names;
    for (const QString &t : triggerNames())
        names << QStringLiteral("'%1'").arg(t);
    return int(cn.firstValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
                                 .arg(names.join(QStringLiteral(", "))))
                   .toNumber());
}

void makeTriggers(Connection &cn)
{
    for (const QString &t : triggerNames())
        cn.Execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t));
    const QString columns = readColumns().join(QStringLiteral(", "));
    const QString neu = QStringLiteral("NEW."), old = QStringLiteral("OLD.");
    auto make = [&](const QString &name, const QString &event, const QString &row, const QString &body) {
        cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON warehouse WHEN %3 BEGIN %4 END")
                       .arg(name, event, ofKinds(row), body));
    };
    make(triggerNames().at(0), QStringLiteral("INSERT"), neu, addRow(neu) + markWrite());
    make(triggerNames().at(1), QStringLiteral("DELETE"), old, takeRow(old) + markWrite());
    make(triggerNames().at(2), QStringLiteral("UPDATE OF ") + columns, old, takeRow(old) + markWrite());
    make(triggerNames().at(3), QStringLiteral("UPDATE OF ") + columns, neu, addRow(neu) + markWrite());
    keepMark(cn);
}

bool countsAgree(Connection &cn)
{
    const VariantList kinds = types();
    const Condition rows = Condition::in(QStringLiteral("djlx"), kinds);
    const double ledger = cn.firstValue(QStringLiteral("SELECT count(*) FROM warehouse WHERE %1").arg(rows.sqlText()),
                                        rows.params())
                              .toNumber();
    const double summed = cn.firstValue(QStringLiteral("SELECT total(n) FROM %1").arg(Table)).toNumber();
    return ledger == summed;
}

// Appends a text as the ledger compares it (NOCASE: ASCII letters folded).
void appendFolded(std::string &to, const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        to.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
}

// The period index's columns (type, unit, moment, …): the order in which a
// rows pass reads a branch, where a key's first spelling is found.
QString passOrder()
{
    static const QString order = [] {
        QStringList best;
        if (const Schema::Table *t = Schema::findTable(QStringLiteral("warehouse")))
            for (const Schema::Index &ix : t->indexes)
                if (ix.columns.mid(0, 3) == QStringList{"djlx", "netid", "djrq"} && ix.columns.size() > best.size())
                    best = ix.columns;
        best << QStringLiteral("rowid");
        for (QString &c : best)
            c = Condition::columnSql(c);
        return best.join(QStringLiteral(", "));
    }();
    return order;
}

// A key column equal to a key text as the pass groups it (Null as "",
// without regard to case).
Condition keyEquals(const QString &column, const QString &value)
{
    return value.isEmpty() ? Condition::isEmpty(column) : Condition::equals(column, value);
}

// Adds sums in the order in quantity and amount, out the same, cost the
// same, and rows in, out, cost.
void addInto(StockBook::Sums &to, const double sums[6], const int rows[3])
{
    to.inQty += sums[0];
    to.inAmount += sums[1];
    to.outQty += sums[2];
    to.outAmount += sums[3];
    to.costQty += sums[4];
    to.costAmount += sums[5];
    to.inRows += rows[0];
    to.outRows += rows[1];
    to.costRows += rows[2];
}

void addInto(StockBook::Sums &to, const StockBook::Sums &s)
{
    const double sums[6] = {s.inQty, s.inAmount, s.outQty, s.outAmount, s.costQty, s.costAmount};
    const int rows[3] = {s.inRows, s.outRows, s.costRows};
    addInto(to, sums, rows);
}

// The spelling of a key that the rows pass meets first among the rows of
// `whole` (its branches in order, each in the period index's order).
QStringList firstSpelling(Connection &cn, const StockBook::StockVariant &v, const Whole &whole, const QStringList &any)
{
    Condition key;
    QStringList columns;
    for (int i = 0; i < v.key.size(); ++i) {
        key &= keyEquals(v.key.at(i), any.at(i));
        columns << QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(v.key.at(i)));
    }
    for (const Condition &b : whole.rows) {
        const Condition rows = b && key;
        QStringList found;
        cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2 ORDER BY %3 LIMIT 1")
                          .arg(columns.join(QStringLiteral(", ")), rows.sqlText(), passOrder()),
                      rows.params(), [&](const VariantList &r) {
                          for (const Variant &x : r)
                              found << x.toText();
                          return false;
                      });
        if (!found.isEmpty())
            return found;
    }
    return any;
}

// The ledger's stock rows grouped as the summary keys them, in the summary's
// columns: the unit without regard to case (the column's own rule), the
// goods texts exactly.
QString groupedSql()
{
    QStringList select = keyOf(QString());
    select[0] += QStringLiteral(" COLLATE NOCASE");
    QStringList names;
    for (int i = 0; i < select.size(); ++i) {
        select[i] += QStringLiteral(" AS k%1").arg(i);
        names << QStringLiteral("k%1").arg(i);
    }
    return QStringLiteral("SELECT %1, sum(hpsl), sum(shpsl), total(hpje), sum(shpdj), count(*) FROM warehouse WHERE %2 "
                          "GROUP BY %3")
        .arg(select.join(QStringLiteral(", ")), ofKinds(QString()), names.join(QStringLiteral(", ")));
}

} // namespace

VariantList types()
{
    VariantList out;
    for (const char *k : Kinds)
        out << word(k);
    return out;
}

bool serves(const StockBook::StockVariant &variant)
{
    if (variant.trimKeys)
        return false;
    for (const QString &k : variant.key)
        if (!keyColumns().contains(k))
            return false;
    const VariantList all = types();
    for (const StockBook::Kind &k : variant.kinds)
        if (!all.contains(Variant(word(k.type))))
            return false;
    return true;
}

bool ready(Connection &cn)
{
    return cn.firstValue(QStringLiteral("SELECT count(*) FROM %1 WHERE bb = ?").arg(RunTable), {Version}).toNumber() == 1 &&
           triggersThere(cn) == int(triggerNames().size());
}

bool inStep(Connection &cn)
{
    return ready(cn) && countsAgree(cn);
}

void setAside(Connection &cn)
{
    cn.Execute(QStringLiteral("DELETE FROM %1 WHERE bb > 0").arg(RunTable));
}

void prepare(Connection &cn)
{
    Transaction tx(cn);
    setAside(cn);
    makeTriggers(cn);
    tx.commit();
}

Grouped group(Connection &cn)
{
    // One statement, so one snapshot: the mark first, then the groups, kept
    // as stored (a few allocations, so that handing them on and freeing
    // them costs nothing much).
    Grouped g;
    const int columns = int(summaryKey().size()) + 5;
    QString marked = QStringLiteral("SELECT 1, %1").arg(markSql());
    for (int i = 1; i < columns; ++i)
        marked += QStringLiteral(", NULL");
    bool first = true;
    cn.forEachRawRow(QStringLiteral("%1 UNION ALL SELECT 0, * FROM (%2)").arg(marked, groupedSql()), {},
                     [&](sqlite3_stmt *st) {
                         if (first) {
                             g.mark = Connection::columnValue(st, 1);
                             first = false;
                             return true;
                         }
                         for (int i = 1; i <= columns; ++i) {
                             Grouped::Value &v = g.values.emplace_back();
                             v.type = sqlite3_column_type(st, i);
                             if (v.type == SQLITE_INTEGER) {
                                 v.integer = sqlite3_column_int64(st, i);
                             } else if (v.type == SQLITE_FLOAT) {
                                 v.real = sqlite3_column_double(st, i);
                             } else if (v.type != SQLITE_NULL) {
                                 v.type = SQLITE_TEXT;
                                 const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                                 v.at = g.texts.size();
                                 v.size = sqlite3_column_bytes(st, i);
                                 g.texts.append(text, v.size);
                             }
                         }
                         return true;
                     });
    return g;
}

Stored store(Connection &cn, const Grouped &grouped)
{
    Transaction tx(cn);
    if (ready(cn))
        return Stored::AlreadyReady;
    // Written only when no stock row changed since the grouping's snapshot:
    // every insert, delete and update of a read column counts the mark down
    // in its own transaction (the triggers there all along).
    const Variant mark = cn.firstValue(QStringLiteral("SELECT ") + markSql());
    if (grouped.mark.isNull() || mark.isNull() || mark.toNumber() != grouped.mark.toNumber() ||
        triggersThere(cn) != int(triggerNames().size()))
        return Stored::Changed;
    cn.Execute(QStringLiteral("DELETE FROM %1").arg(Table));
    const int columns = int(summaryKey().size()) + 5;
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    sqlite3 *db = cn.handle();
    SqlUtil::Statement insert(SqlUtil::prepare(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table, allColumns(), marks.join(QStringLiteral(", "))).toUtf8()));
    for (size_t row = 0; row + size_t(columns) <= grouped.values.size(); row += size_t(columns)) {
        for (int i = 0; i < columns; ++i) {
            const Grouped::Value &v = grouped.values[row + size_t(i)];
            if (v.type == SQLITE_INTEGER)
                sqlite3_bind_int64(insert.st, i + 1, v.integer);
            else if (v.type == SQLITE_FLOAT)
                sqlite3_bind_double(insert.st, i + 1, v.real);
            else if (v.type == SQLITE_TEXT)
                sqlite3_bind_text(insert.st, i + 1, grouped.texts.constData() + v.at, int(v.size), SQLITE_STATIC);
            else
                sqlite3_bind_null(insert.st, i + 1);
        }
        SqlUtil::runToEnd(db, insert.st);
        sqlite3_reset(insert.st);
    }
    cn.Execute(QStringLiteral("INSERT INTO %1 (bb) VALUES (?)").arg(RunTable), {Version});
    tx.commit();
    return Stored::Done;
}

bool derive(Connection &cn, const std::function<void(const QString &)> &phase)
{
    if (ready(cn))
        return false;
    prepare(cn);
    for (int i = 0; i < GroupingTries; ++i) {
        if (phase)
            phase(QString::fromUtf8(GroupingStep));
        const Grouped g = group(cn);
        if (phase)
            phase(QString::fromUtf8(StoringStep));
        switch (store(cn, g)) {
        case Stored::Done:
            return true;
        case Stored::AlreadyReady:
            return false;
        case Stored::Changed:
            break;
        }
    }
    return false;
}

bool ensure(Connection &cn)
{
    if (inStep(cn))
        return false;
    rebuild(cn);
    return true;
}

void rebuild(Connection &cn, const std::function<void(const QString &)> &phase)
{
    auto step = [&](const char *text) {
        if (phase)
            phase(QString::fromUtf8(text));
    };
    Transaction tx(cn);
    // The version record first goes, and comes back last: nothing of a
    // derivation stopped half way is read as ready.
    setAside(cn);
    makeTriggers(cn);
    cn.Execute(QStringLiteral("DELETE FROM %1").arg(Table));
    step(GroupingStep);
    cn.Execute(QStringLiteral("INSERT INTO %1 (%2) %3").arg(Table, allColumns(), groupedSql()));
    step(StoringStep);
    cn.Execute(QStringLiteral("INSERT INTO %1 (bb) VALUES (?)").arg(RunTable), {Version});
    tx.commit();
}

QString readSql(const StockBook::StockVariant &variant, const Whole &whole, VariantList &params)
{
    // Each class as one row of the ledger's columns: its sums, with the
    // class's sign and Null (so a rule reads the class as it reads its
    // rows), its role as the text.
    QStringList keys;
    for (const QString &k : variant.key)
        keys << Condition::columnSql(k);
    QString sql = QStringLiteral("SELECT %1, n").arg(keys.join(QStringLiteral(", ")));
    sql += QStringLiteral(", ") + StockBook::sideSql(variant, params);
    sql += QStringLiteral(", ") + StockBook::quantitySql(variant, params);
    sql += QStringLiteral(", ") + StockBook::signedAmountSql();
    sql += QStringLiteral(", ") + StockBook::costQuantitySql(variant, params);
    sql += QStringLiteral(", ") + StockBook::costAmountSql(variant, params);
    sql += QStringLiteral(", djlx FROM (SELECT netid, djlx, ckmc, hpbm, hpmc, hpgg, hpmaindw, n, "
                          "CASE hs WHEN 1 THEN abs(hpsl) WHEN -1 THEN -abs(hpsl) WHEN 0 THEN 0.0 END AS hpsl, "
                          "CASE ss WHEN 1 THEN abs(shpsl) WHEN -1 THEN -abs(shpsl) WHEN 0 THEN 0.0 END AS shpsl, "
                          "CASE js WHEN 1 THEN abs(hpje) WHEN -1 THEN -abs(hpje) ELSE 0.0 END AS hpje, shpdj, "
                          "CASE role WHEN 1 THEN ? WHEN 2 THEN ? ELSE '' END AS cklx FROM %1 WHERE %2)")
               .arg(Table, whole.summary.sqlText());
    params << word(LineRole::Product) << word(LineRole::Material);
    params += whole.summary.params();
    return sql;
}

QList<StockBook::Sums> sums(Connection &cn, const StockBook::StockVariant &variant, const Reading &reading)
{
    const int keys = int(variant.key.size());
    // The types whose amount counts negated (their first kind's side).
    std::vector<std::pair<QByteArray, bool>> types;
    for (const StockBook::Kind &k : variant.kinds)
        if (std::none_of(types.cbegin(), types.cend(), [&](const auto &t) { return t.first == k.type; }))
            types.emplace_back(QByteArray(k.type), k.side == StockBook::Side::InNegated);
    auto negated = [&](QByteArrayView type) {
        for (const auto &[word, neg] : types)
            if (word == type)
                return neg;
        return false;
    };

    // Each part's items, then merged in key order: the first part's spelling
    // of a key is the key's. Keys live in stores per part: their folded
    // bytes (as they sort and group) and their bytes as stored (the keys'
    // shared store), each text followed by a zero byte.
    struct Piece
    {
        std::string_view folded;
        int part = 0;
        StockBook::Sums sums;
    };
    std::deque<std::string> foldedStores;
    std::vector<Piece> pieces;
    for (int part = 0; part < reading.whole.size(); ++part) {
        const Whole &w = reading.whole.at(part);
        // A summary row: where its key lies in the stores, and its sums by
        // the variant's rules.
        struct Class
        {
            size_t folded = 0, foldedSize = 0;
            qsizetype exact = 0, exactSize = 0;
            double sums[6] = {}; // in quantity and amount, out the same, cost the same
            int rows[3] = {};    // in, out, cost
        };
        std::vector<Class> classes;
        std::string &folded = foldedStores.emplace_back();
        QByteArray exact;
        VariantList params;
        const QString sql = readSql(variant, w, params);
        cn.forEachRawRow(sql, params, [&](sqlite3_stmt *st) {
            Class &c = classes.emplace_back();
            c.folded = folded.size();
            c.exact = exact.size();
            for (int i = 0; i < keys; ++i) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                const int size = sqlite3_column_bytes(st, i);
                appendFolded(folded, text, size);
                folded.push_back('\0');
                exact.append(text, size);
                exact.append('\0');
            }
            c.foldedSize = folded.size() - c.folded;
            c.exactSize = exact.size() - c.exact;
            const int n = sqlite3_column_int(st, keys);
            const int side = sqlite3_column_int(st, keys + 1);
            if (side != 0) {
                const int at = side > 0 ? 0 : 1;
                const bool negate = negated(QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(st, keys + 6)),
                                                           sqlite3_column_bytes(st, keys + 6)));
                c.sums[2 * at] = sqlite3_column_double(st, keys + 2);
                c.sums[2 * at + 1] = (negate ? -1 : 1) * sqlite3_column_double(st, keys + 3);
                c.rows[at] = n;
            }
            if (sqlite3_column_type(st, keys + 4) != SQLITE_NULL) {
                c.sums[4] = sqlite3_column_double(st, keys + 4);
                c.rows[2] = n;
            }
            c.sums[5] = sqlite3_column_double(st, keys + 5);
            return true;
        });
        auto foldedOf = [&](const Class &c) { return std::string_view(folded).substr(c.folded, c.foldedSize); };
        auto exactOf = [&](const Class &c) { return QByteArrayView(exact).sliced(c.exact, c.exactSize); };
        std::vector<int> order(classes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return foldedOf(classes[size_t(a)]) < foldedOf(classes[size_t(b)]); });
        for (size_t i = 0; i < order.size();) {
            const Class &first = classes[size_t(order[i])];
            Piece p{foldedOf(first), part, {}};
            bool several = false;
            size_t j = i;
            for (; j < order.size() && foldedOf(classes[size_t(order[j])]) == p.folded; ++j) {
                const Class &c = classes[size_t(order[j])];
                several = several || exactOf(c) != exactOf(first);
                addInto(p.sums, c.sums, c.rows);
            }
            p.sums.key = StockBook::Key(exact, first.exact, first.exactSize, keys);
            if (several)
                p.sums.key = StockBook::Key(firstSpelling(cn, variant, w, p.sums.key.texts()));
            pieces.push_back(std::move(p));
            i = j;
        }
    }
    if (!reading.rows.isEmpty()) {
        const QList<StockBook::Sums> rows = StockBook::sums(cn, variant, reading.rows);
        std::string &folded = foldedStores.emplace_back();
        std::vector<size_t> from;
        for (const StockBook::Sums &s : rows) {
            from.push_back(folded.size());
            const QByteArrayView bytes = s.key.bytes();
            appendFolded(folded, bytes.data(), int(bytes.size()));
        }
        from.push_back(folded.size());
        for (int i = 0; i < rows.size(); ++i)
            pieces.push_back(Piece{std::string_view(folded).substr(from[size_t(i)], from[size_t(i) + 1] - from[size_t(i)]),
                                   int(reading.whole.size()), rows.at(i)});
    }

    // In key order, as the ledger sorts its texts (each text ends in a zero
    // byte, below every byte of a text); a key's pieces in part order.
    std::vector<int> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Piece &x = pieces[size_t(a)], &y = pieces[size_t(b)];
        return x.folded != y.folded ? x.folded < y.folded : x.part < y.part;
    });
    QList<StockBook::Sums> out;
    out.reserve(qsizetype(order.size()));
    for (size_t i = 0; i < order.size();) {
        const Piece &first = pieces[size_t(order[i])];
        StockBook::Sums s = first.sums;
        size_t j = i + 1;
        for (; j < order.size() && pieces[size_t(order[j])].folded == first.folded; ++j)
            addInto(s, pieces[size_t(order[j])].sums);
        if (s.inRows || s.outRows || s.costRows)
            out << s;
        i = j;
    }
    return out;
}

} // namespace StockTotals
