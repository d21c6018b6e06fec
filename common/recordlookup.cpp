/*
 * Turns typed codes, names, bar codes and identities into master records, accounts and voucher
 * details by querying the database. Most look-ups run a query through clsSuperData and copy
 * columns out by name; the bar code, identity and batch look-ups step through raw rows on the
 * process connection and read by position. Account resolution first works out which part of the
 * chart a category allows, then filters the matches and finally names the ancestors from the path.
 * Values are bound as parameters, and the table and column names put into SQL text come from
 * constants here.
 */
#include "recordlookup.h"

#include "stockbook.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <optional>

namespace mOften {

namespace {

// The master tables a typed code or name may be resolved in, with the
// column of their extra result. Nothing outside this list reaches SQL.
struct MasterTable {
    const char *table;
    const char *code;
    const char *name;
    const char *extra; // nullptr: no extra result
};

const MasterTable masterTables[] = {
    {"BaseCk", "ckbm", "ckmc", "NetId"},
    {"BaseDw", "dwbm", "dwmc", "XkZh"},
    {"BaseHp", "hpbm", "hpmc", "HpSubDw"},
    {"BaseZy", "zybm", "zymc", nullptr},
};

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// All three names must match one row, so a valid table with another table's columns gives nullptr.
// The result points into the constant array and stays valid; callers build SQL from its spellings,
// not from the arguments.
const MasterTable *masterTable(const QString &table, const QString &codeColumn, const QString &nameColumn)
{
    for (const MasterTable &t : masterTables)
        if (sameName(table, t.table) && sameName(codeColumn, t.code) && sameName(nameColumn, t.name))
            return &t;
    return nullptr;
}

QString text(Recordset &rs, const char *column)
{
    return rs.value(QLatin1String(column)).toText();
}

// The columns a goods look-up reads: the code, the name and readGoods's,
// in the order of Goods.
const char *const GoodsColumns[] = {"hpBm", "HpMc", "HpSubDw", "HpDw", "HpDj", "HpZk",
                                    "HpGG", "Hpcxq", "Hppzwh", "Hpcd", "HpYsZl", "xsdw"};
// The values double as indexes into GoodsColumns and as result column numbers of goodsSelect:
// Price is 4, which is "HpDj". Insert, remove or move entries in both lists together.
enum Goods { Code, Name, SubUnit, MainUnit, Price, Discount, PackSize, Urging, Approval, Maker, Acceptance, SalesUnit };

// The goods fields of a BaseHp row (the code and name are the caller's),
// each read by `value(place in GoodsColumns)`.
template <class Value>
void readGoods(const Value &value, BaseRecord &record)
{
    record.extra = value(SubUnit).toText();
    record.mainUnit = value(MainUnit).toText();
    record.price = value(Price).toNumber();
    record.discount = value(Discount).toNumber();
    record.packSize = value(PackSize).toText();
    // Val reads the leading number of a text column, so "30天" gives 30 and text without a number
    // gives 0.
    record.urgingDays = vb::Val(value(Urging).toText());
    record.approvalNumber = value(Approval).toText();
    record.manufacturer = value(Maker).toText();
    record.acceptanceKind = value(Acceptance).toText();
    record.salesUnit = value(SalesUnit).toText();
}

// Reads by column name because ResolveBaseRecord selects with `*`, where positions follow the
// table and not GoodsColumns.
void readGoods(Recordset &rs, BaseRecord &record)
{
    readGoods([&rs](Goods field) { return rs.value(QLatin1String(GoodsColumns[field])); }, record);
}

// Listing the columns in GoodsColumns order is what lets findGoods read them by position. `where`
// goes into the SQL as it stands, so pass constants and leave values to the `?`.
QString goodsSelect(const char *where)
{
    QStringList columns;
    for (const char *c : GoodsColumns)
        columns << QLatin1String(c);
    return QStringLiteral("SELECT %1 FROM BaseHp WHERE %2").arg(columns.join(QStringLiteral(", ")), QLatin1String(where));
}

// The goods of the first row `sql` gives (its name returned, `record`
// filled), through the connection's kept statement; `rows` counts the rows
// read, up to `upTo`. Nothing found leaves `record` and returns "".
QString findGoods(const QString &sql, const QString &value, int upTo, BaseRecord &record, int &rows)
{
    QString name;
    rows = 0;
    // The callback's result decides whether stepping goes on. With `upTo` 2, the first row fills
    // `record` and asks for another, and the second is merely counted and ends the loop; that is
    // enough to tell one match from several.
    ProcessConnection::get()->forEachRawRow(sql, {value}, [&](sqlite3_stmt *row) {
        if (rows++ == 0) {
            const auto at = [row](Goods field) { return Connection::columnValue(row, field); };
            record.code = at(Code).toText();
            readGoods(at, record);
            name = at(Name).toText();
        }
        return rows < upTo;
    });
    return name;
}

// ---- the chart of accounts

struct Account {
    QString myId;
    QString code;
    QString name;
    QString path;
};

// `where` is joined into the SQL, so user text belongs in `params`. The rowid order gives "first
// account" a fixed meaning for the callers.
QList<Account> accounts(const QString &where, const VariantList &params)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT MyID, KmBm, Kmmc, Kmzl FROM BaseHjkm WHERE ") + where +
                   QStringLiteral(" ORDER BY rowid"),
               params);
    QList<Account> list;
    for (auto rs = sd.Rs(); !rs->Eof(); rs->MoveNext())
        list.append(Account{text(*rs, "MyID"), text(*rs, "KmBm"), text(*rs, "Kmmc"), text(*rs, "Kmzl")});
    return list;
}

// The first account of that name whose path is `path` (empty: top level).
std::optional<Account> firstAccount(const QString &name, const QString &path)
{
    // ifnull makes a Null path count as empty, so top-level accounts are found whichever way their
    // path is stored.
    const QList<Account> found = accounts(QStringLiteral("Kmmc = ? AND ifnull(Kmzl, '') = ?"), {name, path});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// The name of the first account with that identity.
std::optional<QString> accountName(const QString &myId)
{
    // An empty identity is answered without a query, so it cannot match a row whose MyID is itself
    // empty.
    if (myId.isEmpty())
        return std::nullopt;
    const QList<Account> found = accounts(QStringLiteral("MyID = ?"), {myId});
    if (found.isEmpty())
        return std::nullopt;
    return found.first().name;
}

// Which accounts a category allows: the accounts under its anchors, and
// for payment methods every cash account.
struct Restriction {
    // Stays true for a category that is not in the table below, which therefore allows the whole
    // chart.
    bool wholeChart = true;
    bool cash = false;
    QStringList anchorIds;

    bool allows(const Account &a) const
    {
        if (wholeChart)
            return true;
        if (cash && a.name == QStringLiteral("现金"))
            return true;
        // Whole segments are compared, not substrings: the path "1\12" lies under anchor "12" but
        // not under anchor "2".
        const QStringList segments = a.path.split(QLatin1Char('\\'));
        for (const QString &id : anchorIds)
            if (a.myId == id || segments.contains(id))
                return true;
        return false;
    }
};

Restriction restriction(const QString &category)
{
    struct Category {
        const char *category;
        const char *top;
        QList<const char *> anchors;
        bool cash;
    };
    static const Category categories[] = {
        {"付款方式", "资产合计", {"银行存款"}, true},
        {"费用类型", "支出类", {"营业费用", "管理费用", "财务费用"}, false},
        {"收入类型", "收入类", {"营业外收入"}, false},
        {"固定资产", "资产合计", {"固定资产"}, false},
    };
    Restriction r;
    for (const Category &c : categories) {
        if (category != QString::fromUtf8(c.category))
            continue;
        // Cleared as soon as the category is recognised, before the anchors are looked up. If the
        // top account is then missing, the anchor list stays empty and nothing passes, except
        // accounts named 现金 for payment methods.
        r.wholeChart = false;
        r.cash = c.cash;
        // An anchor that is missing, or has no identity, allows nothing.
        const std::optional<Account> top = firstAccount(QString::fromUtf8(c.top), QString());
        if (!top || top->myId.isEmpty())
            break;
        for (const char *anchor : c.anchors) {
            // The path must equal the top account's MyID exactly, so an account of the same name
            // deeper in the chart, or under another top, is not taken as the anchor.
            const std::optional<Account> a = firstAccount(QString::fromUtf8(anchor), top->myId);
            if (a && !a->myId.isEmpty())
                r.anchorIds << a->myId;
        }
        break;
    }
    return r;
}

} // namespace

QString ResolveBaseRecord(const QString &typed, const QString &codeColumn, const QString &nameColumn,
                          const QString &table, BaseRecord &record)
{
    const MasterTable *t = masterTable(table, codeColumn, nameColumn);
    if (!t)
        return QString();
    // Filled in two steps: this arg() replaces %1 with the table, leaving %2 for the code column
    // and later the name column. Two rows are enough to recognise an ambiguous code.
    const QString select = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid LIMIT 2").arg(QLatin1String(t->table));
    clsSuperData sd;
    sd.SetData(select.arg(QLatin1String(t->code)), {typed});
    auto rs = sd.Rs();
    if (rs->RecordCount() > 1)
        return QString(); // an ambiguous code resolves nothing
    // The name is tried only when no row holds the code. Several rows of one name are accepted
    // here, and the first is used.
    if (rs->RecordCount() == 0) {
        sd.SetData(select.arg(QLatin1String(t->name)), {typed});
        rs = sd.Rs();
        if (rs->Eof())
            return QString();
    }
    // `record` is first written here, after the last early return, so a failed look-up leaves it
    // untouched.
    if (t->extra)
        record.extra = text(*rs, t->extra);
    if (sameName(table, "BaseHp"))
        readGoods(*rs, record);
    record.code = text(*rs, t->code);
    return text(*rs, t->name);
}

QString ResolveAccount(const QString &typed, const QString &category, QString &code, QString &topName,
                       QString &level2Name)
{
    const Restriction allowed = restriction(category);
    // Filtering happens before the matches are counted. If two accounts share a code and just one
    // lies in the category, that one resolves instead of being treated as ambiguous.
    auto within = [&](const QList<Account> &list) {
        QList<Account> kept;
        for (const Account &a : list)
            if (allowed.allows(a))
                kept.append(a);
        return kept;
    };
    QList<Account> found = within(accounts(QStringLiteral("KmBm = ?"), {typed}));
    if (found.size() > 1)
        return QString();
    if (found.isEmpty()) {
        // Runs also when the code exists but its accounts lie outside the category. As with master
        // records, the first of several names wins.
        found = within(accounts(QStringLiteral("Kmmc = ?"), {typed}));
        if (found.isEmpty())
            return QString();
    }
    const Account &account = found.first();
    // The path holds the ancestors and not the account itself. With path "7", the top name comes
    // from account 7 and the second stays empty, so the account is its own level 2. An empty path
    // returns false and leaves both names empty.
    if (GetAccountPathNames(account.path, topName, level2Name) && level2Name.isEmpty())
        level2Name = account.name;
    code = account.code;
    return account.name;
}

bool GetAccountPathNames(const QString &path, QString &firstName, QString &secondName)
{
    firstName.clear();
    secondName.clear();
    if (path.isEmpty())
        return false;
    const QStringList ids = path.split(QLatin1Char('\\'));
    const std::optional<QString> first = accountName(ids.at(0));
    firstName = first.value_or(QString());
    // With a single identity there is no second name to look up, and the answer depends on whether
    // that account exists.
    if (ids.size() == 1)
        return first.has_value();
    secondName = accountName(ids.at(1)).value_or(QString());
    return true;
}

bool GetAccountNameByPath(const QString &path, const QString &defaultName, QString &name)
{
    if (path.isEmpty()) {
        name = defaultName;
        return true;
    }
    // Takes the part before the first backslash: "5\9" looks up "5". A path without a backslash is
    // used whole.
    if (const std::optional<QString> first = accountName(path.section(QLatin1Char('\\'), 0, 0)))
        name = *first;
    return true;
}

void GetPartnerDetails(const QString &partnerName, QString &address, QString &telephone, QString &licence)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT dwdz, dwtel, XkZh FROM BaseDw WHERE dwmc = ? ORDER BY rowid LIMIT 1"),
               {partnerName});
    auto rs = sd.Rs();
    if (rs->Eof())
        return;
    // Once a row is found all three are overwritten, so a Null column replaces the caller's text
    // with an empty one.
    address = text(*rs, "dwdz");
    telephone = text(*rs, "dwtel");
    licence = text(*rs, "XkZh");
}

void GetOwnCompanyDetails(QString &companyName, QString &address, QString &telephone, QString &licence)
{
    clsSuperData sd;
    // No condition is needed: the lowest rowid stands for the own company, even if the table holds
    // more rows.
    sd.SetData(QStringLiteral("SELECT Unit, Dz, tel, XkZh FROM Login_Self ORDER BY rowid LIMIT 1"));
    auto rs = sd.Rs();
    if (rs->Eof())
        return;
    companyName = text(*rs, "Unit");
    address = text(*rs, "Dz");
    telephone = text(*rs, "tel");
    licence = text(*rs, "XkZh");
}

QString FindGoodsByBarcode(const QString &barcode, BaseRecord &record)
{
    // Built on the first call and reused, so the same statement text reaches the connection each
    // time.
    static const QString sql = goodsSelect("hpcodebar = ? ORDER BY rowid LIMIT 2");
    // A separate record is filled because findGoods stores the first row before it knows whether a
    // second follows. `record` then receives either the single match or a blank one.
    BaseRecord found;
    int rows = 0;
    const QString name = findGoods(sql, barcode, 2, found, rows);
    record = rows == 1 ? std::move(found) : BaseRecord();
    return rows == 1 ? name : QString();
}

QString FindGoodsById(const QString &myId, BaseRecord &record)
{
    static const QString sql = goodsSelect("MyID = ?");
    int rows = 0;
    // The caller's record can be passed straight in: findGoods writes to it only when a row
    // arrives, and one row is all that is asked for.
    return findGoods(sql, myId, 1, record, rows);
}

void GetBatchDetails(const QString &goodsCode, const QString &goodsName, const QString &batch, QString &expiry,
                     QString &approvalNumber)
{
    // The first row is found in the goods' index alone; only that row is
    // read. The text, with the inbound rule written into it, is made once.
    static const QString statement = StockBook::sideStatement(
        StockBook::batchList(),
        QStringLiteral("SELECT hpyxq, hppzwh FROM warehouse WHERE rowid = (SELECT min(rowid) FROM warehouse "
                       "WHERE hpbm = ? AND hpmc = ? AND ")
            + TextRule::sql(QStringLiteral("ifnull(ph, '')")) + QStringLiteral(" = ? AND %1 > 0)"));
    // Emptied up front because the callback does not run when no row matches.
    expiry.clear();
    approvalNumber.clear();
    // The values bind in the order of the question marks: code, name, batch. The inner min(rowid)
    // picks the earliest matching row, so the callback runs at most once.
    ProcessConnection::get()->forEachRawRow(statement, {goodsCode, goodsName, batch}, [&](sqlite3_stmt *row) {
        // A stored day reads as a day, as the ledger's date column gives it.
        const Variant day = Connection::columnValue(row, 0);
        // Empty or non-text values skip the parser and leave `d` invalid. An invalid day falls
        // back to the stored value as text, so an unreadable expiry is still shown as entered.
        const QDate d = day.isText() && !day.toText().isEmpty() ? vb::parseDay(day.toText()) : QDate();
        expiry = d.isValid() ? vb::dayText(d) : day.toText();
        approvalNumber = Connection::columnValue(row, 1).toText();
        return false;
    });
}

} // namespace mOften
