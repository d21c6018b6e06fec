/*
 * Turns the `warehouse` rows of a period into the sums behind the month-end figures. PeriodRows
 * reduces the money rows to groups, either by one grouped query or row by row through addRow(),
 * and its calculators only loop over those groups, so both routes have to group and sign alike.
 * GoodsRows numbers the items and collects events in take(); finish() must come after the last
 * row, because it sorts the events, prices the sales and values the stock. SheetRows runs one
 * query and hands each row to both sides, which share no state.
 */
#include "periodrows.h"
#include "dealdata.h"
#include "words.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace DealData {

namespace {

using mOften::foldCase;
using MonthEnd::Words::word;
using MonthEnd::Words::words;

// The voucher types a grouped pass tells apart, by their place here.
namespace K {
// The values are indexes into KindWords, the numbers kindSql() has the query return, and the first
// byte of addRow()'s group key. A new kind goes in before Count and at the same place in
// KindWords.
enum {
    Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale, Payment, Receipt, OpeningBalance, Expense,
    Income, PrepaidIncurred, PrepaidAmortised, Depreciation, OpeningStock, Journal, StocktakeSurplus, StocktakeLoss,
    Count
};
} // namespace K

// Must follow the order of K's enum word for word. A word left out would not fail to compile: the
// array would end in a null pointer and the later kinds would be named by the wrong word.
const char *const KindWords[K::Count] = {
    VoucherType::Purchase,         VoucherType::PurchaseReturn, VoucherType::Sale,
    VoucherType::SaleReturn,       VoucherType::AssetPurchase,  VoucherType::AssetSale,
    VoucherType::Payment,          VoucherType::Receipt,        VoucherType::OpeningBalance,
    VoucherType::Expense,          VoucherType::Income,         VoucherType::PrepaidIncurred,
    VoucherType::PrepaidAmortised, VoucherType::Depreciation,   VoucherType::OpeningStock,
    VoucherType::Journal,          VoucherType::StocktakeSurplus, VoucherType::StocktakeLoss};

bool oneOf(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The goods and asset vouchers, whose lines repeat their payment.
bool paysPerVoucher(int kind)
{
    // These have to be the same six types as payingTypes(), which decides the same question for
    // the grouped query.
    return oneOf(kind, {K::Purchase, K::PurchaseReturn, K::Sale, K::SaleReturn, K::AssetPurchase, K::AssetSale});
}

// A column of the current row as its UTF-8 text (Null: empty).
QByteArrayView textAt(sqlite3_stmt *row, int column)
{
    // The text is fetched before its length, since fetching may convert the value and the length
    // is that of the converted text. The view points into SQLite's own buffer and lasts only until
    // the statement moves on, so whatever must outlive the row is copied.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(row, column)) : QByteArrayView();
}

// Appends a text as the ledger compares it (NOCASE: ASCII letters folded).
void appendFolded(std::string &to, QByteArrayView text)
{
    const size_t at = to.size(), n = size_t(text.size());
    to.resize(at + n);
    char *out = to.data() + at;
    const char *in = text.data();
    for (size_t i = 0; i < n; ++i)
        out[i] = char(in[i] + ((in[i] >= 'A' && in[i] <= 'Z') ? ('a' - 'A') : 0));
}

void appendBytes(std::string &to, QByteArrayView text)
{
    to.append(text.data(), size_t(text.size()));
}

// Appends a column's value as DISTINCT tells values apart: Null apart from
// every text, a number by its value, a text without case.
void appendDistinct(std::string &to, sqlite3_stmt *row, int column)
{
    // Each value starts with a tag and has a known extent (a number its fixed bytes, a text its
    // length first), so values appended one after another cannot run together: "ab" then "c" gives
    // other bytes than "a" then "bc".
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        to.push_back('N');
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // Integers and reals both go in as a double, so 5 and 5.0 make the same key. The key is
        // compared by bytes, which is why the two zeros have to be made one first.
        double v = sqlite3_column_double(row, column);
        if (v == 0)
            v = 0; // -0 is 0
        to.push_back('R');
        to.append(reinterpret_cast<const char *>(&v), sizeof v);
        break;
    }
    default: {
        const QByteArrayView text = textAt(row, column);
        const quint32 length = quint32(text.size());
        to.push_back('T');
        to.append(reinterpret_cast<const char *>(&length), sizeof length);
        appendFolded(to, text);
    }
    }
}

// The kind of each voucher type of a pass, the types compared as the ledger
// compares them; rows of one type come together, so the last is kept.
class TypeCodes
{
public:
    // The first code added for a type stays: emplace() leaves an existing entry alone, so adding
    // the same word again, in whatever case, changes nothing.
    void add(const QString &type, int code)
    {
        std::string folded;
        appendFolded(folded, type.toUtf8());
        m_codes.emplace(std::move(folded), code);
    }
    int of(QByteArrayView type, int otherwise)
    {
        // Compares the raw bytes, so a run of rows of one type costs no folding and no lookup.
        // m_known keeps an empty type on the first row from matching the still empty m_last.
        if (m_known && type == QByteArrayView(m_last))
            return m_lastCode;
        m_last.assign(type.data(), size_t(type.size()));
        std::string folded;
        appendFolded(folded, type);
        const auto it = m_codes.find(folded);
        // A miss is remembered too, with the `otherwise` of that call, so one object should be
        // asked with the same `otherwise` throughout, as both readers here do.
        m_lastCode = it == m_codes.end() ? otherwise : it->second;
        m_known = true;
        return m_lastCode;
    }

private:
    std::unordered_map<std::string, int> m_codes;
    std::string m_last;
    int m_lastCode = 0;
    bool m_known = false;
};

} // namespace

// Takes off U+0020 only, where QString::trimmed() would also take tabs and line ends. A text of
// nothing but blanks gives an empty one, as `from` stops at `to`.
QString trimBlanks(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from).toString();
}

// Builds "CASE djlx WHEN ? THEN 0 WHEN ? THEN 1 ... ELSE -1 END" and appends one parameter per
// WHEN. The parameters are bound by position, so this must be the first part of the statement to
// add any.
QString PeriodRows::kindSql(VariantList &params)
{
    QString kind = QStringLiteral("CASE djlx");
    for (int i = 0; i < K::Count; ++i) {
        kind += QStringLiteral(" WHEN ? THEN %1").arg(i);
        params << word(KindWords[i]);
    }
    return kind + QStringLiteral(" ELSE -1 END");
}

namespace {

// A goods or asset voucher's payment as the ledger's DISTINCT tells it apart
// (quote() keeps Null apart from the empty text, lower() folds the letters
// as the texts compare), and the same on its account.
const char VoucherPaymentSql[] = "lower(quote(djlx) || ',' || quote(netid) || ',' || quote(djrq) || ',' || "
                                 "quote(djbm) || ',' || quote(djid) || ',' || quote(fkje))";
const char AccountPaymentSql[] = "lower(quote(fkfs) || ',' || quote(kmzc) || ',' || quote(kmmc))";
// The four parts are joined by char(31), which setAccounts() splits at. ifnull() is needed because
// one Null operand would make the whole joined text Null.
const char AccountsSql[] = "lower(ifnull(kmzc, '')) || char(31) || lower(ifnull(kmmc, '')) || char(31) || "
                           "ifnull(zcbm, '') || char(31) || ifnull(zckmmc, '')";
// A line of negative quantity counts against the revenue: hpsl -2 with hpje 50 gives -50. A Null
// hpsl falls to ELSE and keeps hpje as it is; addRow() follows the same rule.
const char RevenueSql[] = "CASE WHEN hpsl < 0 THEN -hpje ELSE hpje END";

// Six types for the six placeholders of each `IN (?, ?, ?, ?, ?, ?)` in the constructor; a change
// in their number has to be made there too.
VariantList payingTypes()
{
    return words({VoucherType::Purchase, VoucherType::PurchaseReturn, VoucherType::Sale, VoucherType::SaleReturn,
                  VoucherType::AssetPurchase, VoucherType::AssetSale});
}

} // namespace

// SheetRows places the goods columns straight after these, from RawColumnCount on, so this list
// and the RawColumn enum must grow together or both sides read the wrong columns.
QString PeriodRows::rawColumns()
{
    return QStringLiteral("djlx, netid, djrq, djbm, djid, fkje, fkfs, kmzc, kmmc, zcbm, zckmmc, hpje, fyje, hpsl");
}

// Lets SQLite do the grouping and keeps one Group per result row. With Detail::PerAccount no
// payment is read and the two `first` flags stay false, so cashOrBank() and partnerNet() need
// PerVoucher to count the payments of goods and asset vouchers.
PeriodRows::PeriodRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const VariantList &types,
                       Detail detail)
{
    const Condition rows = period.since(unit, Condition::in(QStringLiteral("djlx"), types));
    const bool perVoucher = detail == Detail::PerVoucher;
    VariantList params;
    QString select = kindSql(params);
    if (perVoucher) {
        const VariantList paying = payingTypes();
        // The list goes in twice because the select tests the types twice, once for each payment
        // column. The order is that of the placeholders: the kinds, these two lists, then the
        // condition's own parameters.
        params += paying + paying;
        select += QStringLiteral(", CASE WHEN djlx IN (?, ?, ?, ?, ?, ?) THEN %1 END, CASE WHEN djlx IN "
                                 "(?, ?, ?, ?, ?, ?) THEN %2 END, fkje")
                      .arg(QLatin1String(VoucherPaymentSql), QLatin1String(AccountPaymentSql));
    } else {
        // Keeps the later columns at the places the Column enum gives them.
        select += QStringLiteral(", NULL, NULL, NULL");
    }
    // total() gives 0 where a group has only Nulls; sum() would give Null.
    select += QStringLiteral(", %1, total(hpje), total(fyje), total(fkje), total(%2)")
                  .arg(QLatin1String(AccountsSql), QLatin1String(RevenueSql));
    // Per voucher, the groups come ordered by the voucher's columns, its
    // payment and then its account: the groups of one payment are adjacent,
    // and so are those of one payment on one account.
    QString grouped = perVoucher ? QStringLiteral("djlx, netid, djrq, djbm, djid, fkje, fkfs") : QStringLiteral("djlx");
    grouped += QStringLiteral(", kmzc, kmmc, zcbm, zckmmc");
    QString voucherBefore, accountBefore;
    cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2 GROUP BY %3 ORDER BY %3")
                      .arg(select, rows.sqlText(), grouped),
                  params + rows.params(), [&](const VariantList &r) {
                      Group g;
                      g.kind = int(r.at(Kind).toNumber());
                      // Null for the types that do not pay per voucher, which keep both flags
                      // false and fkje at 0.
                      if (!r.at(VoucherPayment).isNull()) {
                          const QString payment = r.at(VoucherPayment).toText(),
                                        account = r.at(AccountPayment).toText();
                          // Relies on the ORDER BY, as only the group just before is compared. A
                          // voucher whose groups go by accounts A, A (another zckmmc) and B gets
                          // firstOfVoucher yes, no, no and firstOfAccount yes, no, yes, so its
                          // payment counts once in all and once on each account.
                          g.firstOfVoucher = payment != voucherBefore;
                          g.firstOfAccount = g.firstOfVoucher || account != accountBefore;
                          voucherBefore = payment;
                          accountBefore = account;
                          g.fkje = r.at(Paid).toNumber();
                      }
                      g.setAccounts(r.at(Accounts).toText());
                      g.hpje = r.at(Hpje).toNumber();
                      g.fyje = r.at(Fyje).toNumber();
                      g.fkjeLines = r.at(FkjeLines).toNumber();
                      g.revenue = r.at(Revenue).toNumber();
                      m_groups.push_back(std::move(g));
                      return true;
                  });
}

// Splits the joined text at U+001F into four parts kept as end and length, not as views, so they
// hold for the text of whichever copy of the group is asked. "a", "b", "" and "d" joined give ends
// 1, 3, 4, 6 and lengths 1, 1, 0, 1.
void PeriodRows::Group::setAccounts(const QString &joined)
{
    accounts = joined;
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        qsizetype to = i < 3 ? joined.indexOf(QChar(0x1f), from) : joined.size();
        // With a separator missing, this part takes the rest of the text and the parts after it
        // come out empty.
        if (to < 0)
            to = joined.size();
        ends[i] = to;
        lengths[i] = to - from;
        // Steps over the separator but never past the end of the text.
        from = qMin(to + 1, joined.size());
    }
}

// Gives the text of these bytes, decoded once and shared by the groups that have it. The reference
// is good only until the next new text is added, so callers copy it at once.
const QString &PeriodRows::accountsText(std::string_view bytes)
{
    // The size has to be read before number() adds to it: a number equal to the old size means the
    // text is new and belongs at the end of m_accountTexts.
    const int known = m_accounts.size(), at = m_accounts.number(bytes);
    if (at == known)
        m_accountTexts.push_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    return m_accountTexts[size_t(at)];
}

// Builds in memory the groups the PerVoucher query would return. Rows may come in any order here,
// so the groups of a payment are chained through `next` instead of being found side by side.
void PeriodRows::addRow(int kind, sqlite3_stmt *row, int at)
{
    if (kind < 0)
        return;
    // The accounts: kmzc and kmmc folded, zcbm and zckmmc as stored, Null
    // as "".
    m_rest.clear();
    appendFolded(m_rest, textAt(row, at + RawKmzc));
    m_rest.push_back('\x1f');
    appendFolded(m_rest, textAt(row, at + RawKmmc));
    m_rest.push_back('\x1f');
    appendBytes(m_rest, textAt(row, at + RawZcbm));
    m_rest.push_back('\x1f');
    appendBytes(m_rest, textAt(row, at + RawZckmmc));
    int at0;
    if (!paysPerVoucher(kind)) {
        // Grouped by kind and accounts.
        m_key.assign(1, char(kind));
        // The kind's byte in front keeps two kinds with the same accounts in separate groups.
        m_key += m_rest;
        const int known = m_kindAccounts.size(), group = m_kindAccounts.number(m_key);
        if (group == known) {
            Group g;
            g.kind = kind;
            g.setAccounts(accountsText(m_rest));
            // Voucher groups share m_groups, so a number in m_kindAccounts is not a place there;
            // m_groupOf translates it.
            m_groupOf.push_back(int(m_groups.size()));
            m_groups.push_back(std::move(g));
        }
        at0 = m_groupOf[size_t(group)];
    } else {
        // Grouped by the voucher's payment (its type, unit, moment, number,
        // identity and amount), its accounts and the payment on its account
        // (fkfs, kmzc, kmmc).
        const size_t accountsEnd = m_rest.size();
        // From here m_rest has two halves: the accounts for display and matching, up to
        // accountsEnd, and the payment on the account. kmzc and kmmc occur in both because the
        // first half writes Null as "" and the second keeps the two apart.
        m_rest.push_back('\x1e');
        for (int c : {RawFkfs, RawKmzc, RawKmmc})
            appendDistinct(m_rest, row, at + c);
        // A new number is the next place in m_rests, so the two have to grow in step. Several
        // rests can share one `payment` number: they differ in zcbm or zckmmc but are paid on the
        // same account.
        const int knownRests = m_restKeys.size(), restAt = m_restKeys.number(m_rest);
        if (restAt == knownRests)
            m_rests.push_back(Rest{accountsText(std::string_view(m_rest).substr(0, accountsEnd)),
                                   m_payments.number(std::string_view(m_rest).substr(accountsEnd + 1))});
        m_key.clear();
        for (int c : {RawDjlx, RawNetid, RawDjrq, RawDjbm, RawDjid, RawFkje})
            appendDistinct(m_key, row, at + c);
        // Hashed once, for the search here and for add() below if the payment is new.
        const size_t hash = TextNumbers::hashOf(m_key);
        const int voucher = m_vouchers.find(m_key, hash);
        at0 = -1;
        bool paidOnAccount = false;
        int last = -1;
        if (voucher >= 0) {
            // Walks the voucher's chain for a group with the same accounts and payment. The walk
            // stops at a match, so `last` and `paidOnAccount` are complete only when there was
            // none, which is the one case that uses them.
            for (int g = m_firstGroup[size_t(voucher)]; g >= 0 && at0 < 0; g = m_groups[size_t(g)].next) {
                const Group &other = m_groups[size_t(g)];
                if (other.rest == restAt)
                    at0 = g;
                paidOnAccount = paidOnAccount || m_rests[size_t(other.rest)].payment == m_rests[size_t(restAt)].payment;
                last = g;
            }
        }
        if (at0 < 0) {
            Group g;
            g.kind = kind;
            g.rest = restAt;
            // The first group met carries the voucher's payment. For a payment of 100 on accounts
            // A and B, the first row on A sets both flags and the first on B only firstOfAccount:
            // partnerNet() counts 100 once, cashOrBank() 100 on each account.
            g.firstOfVoucher = voucher < 0;
            g.firstOfAccount = !paidOnAccount;
            g.fkje = sqlite3_column_double(row, at + RawFkje); // each row of the group pays it
            g.setAccounts(m_rests[size_t(restAt)].accounts);
            at0 = int(m_groups.size());
            if (last >= 0) {
                // Linked at the end of the chain, before push_back() below may move the groups in
                // memory.
                m_groups[size_t(last)].next = at0;
            } else {
                // The new payment's number must equal its place in m_firstGroup, so both are
                // extended together.
                m_vouchers.add(m_key, hash);
                m_firstGroup.push_back(at0);
            }
            m_groups.push_back(std::move(g));
        }
    }
    // Taken only now, as adding a group above could have left an earlier reference dangling.
    Group &g = m_groups[size_t(at0)];
    // A Null amount reads as 0 here, which matches the query's total().
    const double hpje = sqlite3_column_double(row, at + RawHpje);
    g.hpje += hpje;
    g.fyje += sqlite3_column_double(row, at + RawFyje);
    g.fkjeLines += sqlite3_column_double(row, at + RawFkje);
    g.revenue += sqlite3_column_double(row, at + RawHpsl) < 0 ? -hpje : hpje;
}

// The movement on one account of the cash or bank kind: money in counts up, money out counts down.
// Which column holds the amount, and which root the account must stand under, depends on the
// voucher type.
double PeriodRows::cashOrBank(const QString &account) const
{
    const QString a = foldCase(account), assets = foldCase(word(Account::AssetRoot)),
                  expenses = foldCase(word(Account::ExpenseRoot));
    double total = 0;
    for (const Group &g : m_groups) {
        if (g.kmmc() != a)
            continue;
        if (paysPerVoucher(g.kind)) {
            // Once per distinct payment of a voucher on the account.
            if ((g.kmzc() == assets || g.kmzc() == expenses) && g.firstOfAccount)
                total += oneOf(g.kind, {K::Purchase, K::SaleReturn, K::AssetPurchase}) ? -g.fkje : g.fkje;
        } else if (g.kind == K::PrepaidIncurred) {
            // This type counts under the expense root only, unlike the ones below, which need the
            // asset root.
            if (g.kmzc() == expenses)
                total -= g.fkjeLines;
        } else if (g.kmzc() == assets) {
            // Payments and receipts move fkje, expenses and income fyje; other types do not touch
            // the account.
            switch (g.kind) {
            case K::Payment: total -= g.fkjeLines; break;
            case K::Receipt: total += g.fkjeLines; break;
            case K::Expense: total -= g.fyje; break;
            case K::Income: total += g.fyje; break;
            default: break;
            }
        }
    }
    return total;
}

// The balance with partners, positive for what is due to us. A purchase with lines of 60 and 40
// and a payment of 30 gives +30 - 60 - 40 = -70; a sale with the same amounts gives +70.
double PeriodRows::partnerNet() const
{
    double total = 0;
    for (const Group &g : m_groups) {
        if (paysPerVoucher(g.kind)) {
            const bool towardsUs = oneOf(g.kind, {K::PurchaseReturn, K::Sale, K::AssetSale});
            // The voucher's payment once, the value of every line (assets
            // at fyje); the partner's side negated for what goes to it.
            if (g.firstOfVoucher)
                total += towardsUs ? -g.fkje : g.fkje;
            // Added for each group, not just the first, since the lines' values are different
            // amounts and not a repeated one.
            const double value = oneOf(g.kind, {K::AssetPurchase, K::AssetSale}) ? g.fyje : g.hpje;
            total -= towardsUs ? -value : value;
        } else if (oneOf(g.kind, {K::Payment, K::Receipt, K::OpeningBalance})) {
            // A receipt lowers what the partner owes; payments and opening balances raise it.
            total += g.kind == K::Receipt ? -g.fkjeLines : g.fkjeLines;
        }
    }
    return total;
}

// One formula serves both types: what stands in fkje adds and what stands in fyje takes away, so
// 1200 in fkje and 100 in fyje leave 1100.
double PeriodRows::prepaid() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::PrepaidIncurred, K::PrepaidAmortised}))
            total += g.fkjeLines - g.fyje;
    return total;
}

// Purchases add their fyje, sales and depreciation take theirs off: 5000 bought and 400
// depreciated leave 4600.
double PeriodRows::fixedAssets() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::AssetPurchase, K::AssetSale, K::Depreciation}))
            total += g.kind == K::AssetPurchase ? g.fyje : -g.fyje;
    return total;
}

// Adds both columns for either type, so an amount counts whichever of the two it stands in.
double PeriodRows::openingCapital() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::OpeningStock, K::OpeningBalance}))
            total += g.hpje + g.fkjeLines;
    return total;
}

// Compares zcbm and zckmmc, which the groups keep as stored, so case and outer blanks are evened
// out here on both sides.
double PeriodRows::journal(const QString &root, const QString &account) const
{
    const QString r = foldCase(root), a = foldCase(account.trimmed());
    double debit = 0, credit = 0;
    for (const Group &g : m_groups)
        if (g.kind == K::Journal && foldCase(g.zcbm().toString()) == r && foldCase(trimBlanks(g.zckmmc())) == a) {
            debit += g.fkjeLines;
            credit += g.fyje;
        }
    const bool debitSide = r == foldCase(word(Account::AssetRoot)) || r == foldCase(word(Account::ExpenseRoot));
    // With fkje 300 and fyje 120, an account under the asset or expense root gives 180 and one
    // under another root -180.
    return debitSide ? debit - credit : credit - debit;
}

// Groups that differ only in accounts their type does not go by, or only in letter case, meet
// under one key and are added up.
QHash<QString, PeriodRows::Sums> PeriodRows::profitSums() const
{
    QHash<QString, Sums> out;
    for (const Group &g : m_groups) {
        // The account a type's sums go by: amortisation by the account
        // charged, journal lines by class and account, the stocktake and
        // sales whole, the fees by their line's account.
        QString account;
        switch (g.kind) {
        case K::PrepaidAmortised: account = g.kmmc().toString(); break;
        case K::Journal: account = g.zcbm().toString() + QChar(0x1f) + trimBlanks(g.zckmmc()); break;
        case K::StocktakeSurplus:
        case K::StocktakeLoss:
        case K::Sale:
        case K::SaleReturn: break;
        case K::Income:
        case K::Expense:
        case K::Depreciation: account = g.zckmmc().toString(); break;
        // Also passes over groups of kind -1, which must not reach the KindWords lookup below.
        default: continue;
        }
        // The folded type and account are joined by U+001E, apart from the U+001F inside a journal
        // account. A new key starts with its sums at 0.
        Sums &s = out[foldCase(word(KindWords[g.kind])) + QChar(0x1e) + foldCase(account)];
        s.hpje += g.hpje;
        s.fyje += g.fyje;
        s.fkje += g.fkjeLines;
    }
    return out;
}

// Each group's revenue is already signed by quantity: sales of 100 with a line of -20 give 80, and
// a return of 30 brings that to 50.
double PeriodRows::revenue() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (g.kind == K::Sale)
            total += g.revenue;
        else if (g.kind == K::SaleReturn)
            total -= g.revenue;
    return total;
}

QList<std::pair<QString, int>> GoodsRows::kinds()
{
    QList<std::pair<QString, int>> out = {{word(VoucherType::Sale), SaleRow},
                                          {word(VoucherType::SaleReturn), ReturnRow},
                                          {word(VoucherType::GoodsClosing), ClosingRow}};
    // The three types above are left out so that none is listed twice: SheetRows adds the code to
    // a type's number per entry, and a second entry would spoil it.
    for (const StockBook::Kind &k : StockBook::stockValue().kinds)
        if (qstrcmp(k.type, VoucherType::Sale) && qstrcmp(k.type, VoucherType::SaleReturn) &&
            qstrcmp(k.type, VoucherType::GoodsClosing))
            out.append({word(k.type), OtherGoods});
    return out;
}

namespace {

// The item's key columns: the unit, then the goods review's key.
QStringList itemColumns()
{
    // The unit must stay first, as take() reads the first field as the unit when it looks up the
    // bound.
    return QStringList{QStringLiteral("netid")} + StockBook::goodsReview().key;
}

} // namespace

// The columns after the item's key must come in the order of the Column enum. Each StockBook
// expression adds its parameters as it is written, so moving a column moves its parameters along
// with it.
QString GoodsRows::columns(VariantList &params)
{
    // The rows that enter the average are the stock value's (the goods
    // review's are the same ledger kinds).
    const StockBook::StockVariant &stock = StockBook::stockValue();
    QStringList select;
    for (const QString &c : itemColumns())
        select << Condition::columnSql(c);
    select << QStringLiteral("djrq");
    // (The sides' amounts, which the value does not read, are left out.)
    select << StockBook::sideSql(stock, params) << StockBook::quantitySql(stock, params)
           << StockBook::costQuantitySql(stock, params) << StockBook::costAmountSql(stock, params);
    select << QStringLiteral("shpsl") << QStringLiteral("shpdj");
    return select.join(QStringLiteral(", "));
}

GoodsRows::GoodsRows(const ClosingPeriod &period, bool withStock) : m_period(period), m_withStock(withStock)
{
    // The stock-value key's fields among the item's.
    const QStringList item = itemColumns();
    m_keyColumns = int(item.size());
    // Notes where each stock-value column stands in the item's key. All of them have to be there,
    // because take() uses the positions without a check.
    for (const QString &c : StockBook::stockValue().key)
        m_valueFields << int(item.indexOf(c));
}

GoodsRows::GoodsRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, bool withStock)
    : GoodsRows(period, withStock)
{
    VariantList params;
    // The first arg() fills only the columns; %2 stays open and is filled with the condition of
    // each read.
    const QString sql = QStringLiteral("SELECT djlx, %1 FROM warehouse WHERE %2").arg(columns(params));
    auto read = [&](const Condition &rows) {
        TypeCodes codes;
        for (const auto &[type, code] : kinds())
            codes.add(type, code);
        cn.forEachRawRow(sql.arg(rows.sqlText()), params + rows.params(), [&](sqlite3_stmt *row) {
            take(codes.of(textAt(row, 0), NoGoods), row, 1);
            return true;
        });
    };
    const StockBook::StockVariant &stock = StockBook::stockValue();
    if (withStock) {
        read(period.from(unit, StockBook::kinds(stock)));
    } else {
        // Without the stock, only rows that are priced or enter the average are needed: sales,
        // returns and the kinds whose cost is counted.
        VariantList costed = words({VoucherType::Sale, VoucherType::SaleReturn});
        for (const StockBook::Kind &k : stock.kinds)
            if (k.cost == StockBook::Cost::Counted && !costed.contains(Variant(word(k.type))))
                costed << word(k.type);
        read(period.since(unit, Condition::in(QStringLiteral("djlx"), costed)));
        // The closing rows may be read last because finish() is the first to use the starts, and
        // without a sale there is nothing to price from them.
        if (m_sold)
            read(period.closing(unit, Condition::equals(QStringLiteral("djlx"), word(VoucherType::GoodsClosing))));
    }
    finish();
}

namespace {

// A moment's digits (the first fourteen, padded), for ordering.
qint64 momentOf(QByteArrayView text)
{
    // Fourteen digits fit a qint64 easily. A text holding only a day's eight digits gets six
    // zeros, so it sorts as the start of that day; an empty text gives 0 and sorts first.
    qint64 v = 0;
    int digits = 0;
    for (char c : text)
        if (c >= '0' && c <= '9' && digits < 14) {
            v = v * 10 + (c - '0');
            ++digits;
        }
    for (; digits < 14; ++digits)
        v *= 10;
    return v;
}

} // namespace

void GoodsRows::take(int kind, sqlite3_stmt *row, int at)
{
    if (kind < 0)
        return;
    // The item: its key's texts folded, each ended by char(31).
    const int keys = m_keyColumns;
    // Ending each field with char(31) keeps neighbouring fields from running together and lets the
    // fields be cut out again below.
    m_key.clear();
    for (int i = 0; i < keys; ++i) {
        appendFolded(m_key, textAt(row, at + i));
        m_key.push_back('\x1f');
    }
    const int known = m_items.size(), at0 = m_items.number(m_key);
    // A new item: m_starts, m_stock, m_bound and m_valueOf each gain one entry here, which keeps
    // an item's number valid as a place in all four.
    if (at0 == known) {
        m_starts.push_back(Start{});
        m_stock.push_back(Stock{});
        // The bound of its unit (the first field), and its stock-value key.
        std::vector<std::string_view> fields;
        // The fields are views into m_key, so m_key must not change until the bound and the
        // stock-value key have been taken from them.
        size_t from = 0;
        for (int i = 0; i < keys; ++i) {
            const size_t to = m_key.find('\x1f', from);
            fields.emplace_back(m_key.data() + from, to - from);
            from = to + 1;
        }
        m_bound.push_back(
            m_period.bound(QString::fromUtf8(fields[0].data(), qsizetype(fields[0].size()))).toStdString());
        m_valueKey.clear();
        for (qsizetype i = 0; i < m_valueFields.size(); ++i) {
            // Joined with no separator at the end, because finish() splits this text and a
            // trailing one would add an empty field to the key.
            if (i > 0)
                m_valueKey.push_back('\x1f');
            m_valueKey.append(fields[size_t(m_valueFields.at(i))]);
        }
        const int values = m_values.size(), value = m_values.number(m_valueKey);
        if (value == values)
            m_valueKeys << QString::fromStdString(m_valueKey);
        m_valueOf.push_back(value);
    }
    const size_t item = size_t(at0);
    // A Null cost quantity marks a row that does not enter the average; a 0 would still be counted
    // as a row.
    const bool costed = sqlite3_column_type(row, at + keys + CostQty) != SQLITE_NULL;
    if (m_withStock) {
        const double side = sqlite3_column_double(row, at + keys + Side),
                     q = sqlite3_column_double(row, at + keys + Quantity);
        Stock &s = m_stock[item];
        // A side of 0 is neither inbound nor outbound, though such a row can still add to the cost
        // below.
        if (side > 0) {
            s.inQty += q;
            ++s.inRows;
        } else if (side < 0) {
            s.outQty += q;
            ++s.outRows;
        }
        if (costed) {
            s.costQty += sqlite3_column_double(row, at + keys + CostQty);
            s.costAmount += sqlite3_column_double(row, at + keys + CostAmount);
            ++s.costRows;
        }
    }
    const QByteArrayView when = textAt(row, at + keys + Moment);
    if (kind == ClosingRow) {
        // A goods closing row: the start of its item when it is its unit's
        // closing at the bound.
        if (when == QByteArrayView(m_bound[item])) {
            // Added, not assigned: rows whose key texts differ only in case are one item here.
            m_starts[item].qty += sqlite3_column_double(row, at + keys + Shpsl);
            m_starts[item].amount += sqlite3_column_double(row, at + keys + Shpdj);
        }
        // Closing rows add to the stock sums above but make no event, as their totals are the
        // point the average starts from.
        return;
    }
    const qint64 moment = momentOf(when);
    if (kind == SaleRow || kind == ReturnRow) {
        const double shpsl = sqlite3_column_double(row, at + keys + Shpsl);
        // A return is priced like a sale with its quantity negated, so it takes cost back off.
        m_events.push_back(Event{int(item), moment, 1, kind == SaleRow ? shpsl : -shpsl, 0});
        m_sold = true;
    }
    // The phase settles ties at one moment: inbound rows enter first, then sales and returns are
    // priced, and a return's own goods enter last, so a return is priced at the average before it.
    if (costed)
        m_events.push_back(Event{int(item), moment, kind == ReturnRow ? 2 : 0,
                                 sqlite3_column_double(row, at + keys + CostQty),
                                 sqlite3_column_double(row, at + keys + CostAmount)});
}

// Must run once, after the last take(): it adds to m_cost, and the order in which the rows came no
// longer matters once the events are sorted.
void GoodsRows::finish()
{
    if (m_withStock) {
        // Each item's sums added up per stock-value key, in the key's order,
        // as StockBook's grouped sums come.
        std::vector<Stock> byKey(size_t(m_valueKeys.size()));
        for (size_t i = 0; i < m_stock.size(); ++i) {
            Stock &to = byKey[size_t(m_valueOf[i])];
            const Stock &from = m_stock[i];
            to.inQty += from.inQty;
            to.outQty += from.outQty;
            to.costQty += from.costQty;
            to.costAmount += from.costAmount;
            to.inRows += from.inRows;
            to.outRows += from.outRows;
            to.costRows += from.costRows;
        }
        std::vector<int> order(byKey.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return m_valueKeys.at(a) < m_valueKeys.at(b); });
        QList<StockBook::Sums> list;
        for (int k : order) {
            const Stock &s = byKey[size_t(k)];
            // Keys whose rows had no side and no cost make no line in the book.
            if (!s.inRows && !s.outRows && !s.costRows)
                continue;
            StockBook::Sums sums;
            sums.key = StockBook::Key(m_valueKeys.at(k).split(QChar(0x1f)));
            sums.inQty = s.inQty;
            sums.outQty = s.outQty;
            sums.costQty = s.costQty;
            sums.costAmount = s.costAmount;
            sums.inRows = s.inRows;
            sums.outRows = s.outRows;
            sums.costRows = s.costRows;
            list << sums;
        }
        m_stockValue = StockBook::totalValue(StockBook::book(StockBook::stockValue(), list));
    }
    if (!m_sold)
        return;
    // std::sort may reorder events equal in all three, which does no harm: pricing leaves the
    // running totals alone, and entering rows are only added up.
    std::sort(m_events.begin(), m_events.end(), [](const Event &a, const Event &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.at != b.at)
            return a.at < b.at;
        return a.phase < b.phase;
    });
    // Never an item's number, so the first event loads its item's start.
    int current = -1;
    double qty = 0, amount = 0;
    for (const Event &e : m_events) {
        if (e.key != current) {
            current = e.key;
            qty = m_starts[size_t(e.key)].qty;
            amount = m_starts[size_t(e.key)].amount;
        }
        if (e.phase == 1) {
            // A quantity of 0 has no average, so such a line costs 0 instead of dividing by zero.
            const double average = qty == 0 ? 0.0 : amount / qty;
            // Rounded per line before adding. With a start of 10 for 100 and 10 more for 140, the
            // average is 240 / 20 = 12, so a sale of 3 costs 36.00 and a return of 1 gives -12.00.
            m_cost += vb::roundHalfAway(e.qty * average, 2);
        } else {
            qty += e.qty;
            amount += e.amount;
        }
    }
}

SheetRows::SheetRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
    : m_goods(period, true)
{
    // Every row of the period once: the money side's types (rows after the
    // bound) and the goods (the `from` rule, the closing's goods rows with
    // them); a row counts on the side(s) of its type. Its kind on each side
    // in one number: money kind + 1, times 8, plus goods kind + 1.
    QHash<QString, int> packed;
    // Keeps the types in the order added, since a QHash has none of its own, and holds each type
    // once even if it is on both sides.
    QStringList order;
    for (int i = 0; i < K::Count; ++i) {
        order << word(KindWords[i]);
        packed[word(KindWords[i])] = (i + 1) * 8;
    }
    for (const auto &[type, code] : GoodsRows::kinds()) {
        if (!packed.contains(type)) {
            order << type;
            packed[type] = 0;
        }
        // Goods codes plus 1 run from 1 to 4 and so fit below the 8 of the money side. A sale is
        // (2 + 1) * 8 + (1 + 1) = 26, read back as 26 / 8 - 1 = 2 and 26 % 8 - 1 = 1.
        packed[type] += code + 1;
    }
    VariantList params, types;
    TypeCodes codes;
    for (const QString &type : std::as_const(order)) {
        codes.add(type, packed.value(type));
        types << type;
    }
    // Only the goods columns bring parameters into the select; the condition's follow them, in the
    // order of the statement.
    const QString goods = GoodsRows::columns(params);
    const Condition rows = period.from(unit, Condition::in(QStringLiteral("djlx"), types));
    const int goodsAt = int(PeriodRows::RawColumnCount);
    cn.forEachRawRow(
        QStringLiteral("SELECT %1, %2 FROM warehouse WHERE %3").arg(PeriodRows::rawColumns(), goods, rows.sqlText()),
        params + rows.params(), [&](sqlite3_stmt *row) {
            // An unknown type gives 0, which decodes to -1 on both sides, and both then skip the
            // row. The same happens on one side for a type that only the other knows.
            const int k = codes.of(textAt(row, PeriodRows::RawDjlx), 0);
            m_money.addRow(k / 8 - 1, row, 0);
            m_goods.take(k % 8 - 1, row, goodsAt);
            return true;
        });
    m_goods.finish();
}

} // namespace DealData
