#include "profitcarry.h"

#include "analysisrules.h"

#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <algorithm>

namespace Analysis {

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;
using mOften::foldCase;

const QChar Separator(31);

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The first number of a query.
double value(Connection &cn, const QString &sql, const VariantList &params)
{
    return cn.firstValue(sql, params).toNumber();
}

} // namespace

QString stockKey(const QString &netid, const QStringList &key)
{
    QString out = foldCase(netid);
    for (const QString &k : key) {
        out += Separator;
        out += foldCase(k);
    }
    return out;
}

// ---- the matching

ProfitPass::ProfitPass(const QString &start) : m_start(start) {}

int ProfitPass::key(const QString &joined)
{
    // Most rows repeat a key's texts exactly: found without folding them.
    const auto seen = m_asWritten.constFind(joined);
    if (seen != m_asWritten.constEnd())
        return seen.value();
    const QString folded = foldCase(joined);
    const auto it = m_index.constFind(folded);
    if (it != m_index.constEnd()) {
        m_asWritten.insert(joined, it.value());
        return it.value();
    }
    const int k = m_layers.key(folded);
    m_asWritten.insert(joined, k);
    QStringList parts = joined.split(Separator);
    while (parts.size() < 7)
        parts << QString();
    Key entry;
    entry.netid = parts.at(0);
    entry.texts = parts.mid(1, 6);
    m_keys.push_back(std::move(entry));
    m_index.insert(folded, k);
    return k;
}

void ProfitPass::carry(const Carry &c)
{
    Key &k = m_keys[size_t(key(c.netid + Separator + c.key.join(Separator)))];
    k.carried = true;
    k.carry = c;
}

void ProfitPass::flow(int key, const QString &moment, bool inbound, double quantity, double amount)
{
    Key &k = m_keys[size_t(key)];
    (inbound ? k.in : k.out).append(Flow{moment, quantity, amount});
}

void ProfitPass::mergeMoments(QList<Flow> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Flow &a, const Flow &b) { return a.moment < b.moment; });
    int to = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (to >= 0 && list.at(to).moment == list.at(i).moment) {
            list[to].quantity += list.at(i).quantity;
            list[to].amount += list.at(i).amount;
        } else {
            list[++to] = list.at(i);
        }
    }
    list.resize(to + 1);
}

void ProfitPass::run()
{
    for (int k = 0; k < int(m_keys.size()); ++k) {
        Key &e = m_keys[size_t(k)];
        mergeMoments(e.in);
        mergeMoments(e.out);
        // What the closing left comes first, then every layer of the rows,
        // whatever a group's moment.
        if (e.carried)
            m_layers.addLayer(k, e.carry.layerQuantity, e.carry.layerAmount);
        for (const Flow &f : e.in)
            m_layers.addLayer(k, f.quantity, f.amount);
        Booked &b = e.booked;
        double uncovered = 0;
        if (e.carried) {
            // The carried quantity no layer covered takes the first layers
            // after the closing: its cost lowers the profit it booked.
            const Carry &c = e.carry;
            if (m_start.isEmpty()) {
                b.quantity += c.outQuantity;
                b.profit += c.profit;
                b.firstOut = c.firstOut;
                double rest = 0;
                b.profit -= m_layers.take(k, c.deficit, &rest);
                uncovered += rest;
            } else {
                m_layers.take(k, c.deficit);
            }
        }
        for (const Flow &f : e.out) {
            if (!m_start.isEmpty() && f.moment < m_start) {
                m_layers.take(k, f.quantity); // before the period: uses layers up, books nothing
                continue;
            }
            if (b.firstOut.isEmpty())
                b.firstOut = f.moment;
            b.quantity += f.quantity;
            if (f.quantity <= 0) { // no quantity takes no layer
                b.profit += f.amount;
                continue;
            }
            double rest = 0;
            b.profit += f.amount - m_layers.take(k, f.quantity, &rest);
            uncovered += rest;
        }
        e.deficit = uncovered;
    }
}

Carry ProfitPass::state(int key) const
{
    const Key &e = m_keys.at(size_t(key));
    Carry c;
    c.netid = e.netid;
    c.key = e.texts;
    c.outQuantity = e.booked.quantity;
    c.profit = e.booked.profit;
    std::tie(c.layerQuantity, c.layerAmount) = m_layers.left(key);
    c.deficit = e.deficit;
    c.firstOut = e.booked.firstOut;
    return c;
}

void addFlows(Connection &cn, const Condition &rows, ProfitPass &pass,
              const std::function<void(qint64 done, qint64 total)> &progress)
{
    qint64 done = 0;
    VariantList params;
    const QString side = Rules::sideSql(Kind::Profit, params);
    const QString quantity = Rules::quantitySql(params);
    params += rows.params();
    // A row on neither side is passed over here: in SQL its side would be
    // worked out twice (the condition and the column).
    cn.forEachRow(QStringLiteral("SELECT %1, djrq, %2, %3, %4 FROM warehouse WHERE %5")
                      .arg(Rules::stockKeySql(), side, quantity, Rules::amountSql(), rows.sqlText()),
                  params, [&](const VariantList &v) {
                      if (progress && ++done % 4096 == 0)
                          progress(done, 0);
                      const double s = v.at(2).toNumber();
                      if (s == 0)
                          return true;
                      pass.flow(pass.key(v.at(0).toText()), Rules::momentText(v.at(1)), s > 0,
                                v.at(3).toNumber(), v.at(4).toNumber());
                      return true;
                  });
}

// ---- what the closings carry

namespace ProfitCarry {

namespace {

const QString CarryTable = QStringLiteral("Zj_ProfitCarry");
const QString RunTable = QStringLiteral("Zj_ProfitCarryRun");

// The carry columns, in the order of carryValues.
const QStringList &carryColumns()
{
    static const QStringList c = {"netid", "djrq", "hpbm", "hpmc", "hpgg", "ckmc", "ph", "hpmaindw",
                                  "sshpsl", "lrje", "kcsl", "kcje", "qksl", "ckrq"};
    return c;
}

VariantList carryValues(const Carry &c, const QString &moment)
{
    VariantList v = {c.netid, moment};
    for (const QString &k : c.key)
        v << k;
    return v << c.outQuantity << c.profit << c.layerQuantity << c.layerAmount << c.deficit << c.firstOut;
}

// A closing of a unit (its batch, the djid of its rows) and the unit's
// closing before it, whose carries and the rows since give its own.
struct Step
{
    QString netid, moment;
    QString batch;
    QString previous; // "" for none
};

Condition rowsOf(const Step &s)
{
    const ClosingPeriod p = s.previous.isEmpty() ? ClosingPeriod::everything(s.moment)
                                                 : ClosingPeriod::fromBounds({{s.netid, s.previous}}, s.moment);
    return p.since(UnitScope::unit(s.netid), Rules::types(Kind::Profit));
}

Condition closingRows(const QString &netid, const QString &moment, const Condition &own)
{
    return ClosingPeriod::fromBounds({{netid, moment}}).closing(UnitScope::unit(netid), own);
}

Condition goodsClosing()
{
    return Condition::equals(QStringLiteral("djlx"), word(VoucherType::GoodsClosing));
}

Step stepOf(Connection &cn, const QString &netid, const QString &moment)
{
    Step s{netid, moment, QString(), ClosingPeriod::newestClosing(cn, netid, moment)};
    const Condition own = closingRows(netid, moment, Condition());
    cn.forEachRow(QStringLiteral("SELECT djid FROM warehouse WHERE %1").arg(own.sqlText()), own.params(),
                  [&](const VariantList &v) {
                      s.batch = v.at(0).toText();
                      return false;
                  });
    return s;
}

// Every ledger row written, changed or deleted removes the carries' record
// of its unit's closings at or after its moment (a row without a moment: all
// of them), so that a stored record is in step with the rows before its
// closing: replicated rows, a closing reversed or made again, a late row.
void ensureTriggers(Connection &cn)
{
    const QString drop =
        QStringLiteral("DELETE FROM %1 WHERE netid = ifnull(%2.netid, '') AND djrq >= ifnull(%2.djrq, '');");
    auto on = [&](const char *when, const QStringList &rows) {
        QString body;
        for (const QString &r : rows)
            body += drop.arg(RunTable, r);
        cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS zj_profitcarry_%1 AFTER %2 ON warehouse BEGIN %3 END")
                       .arg(QString::fromLatin1(when).toLower(), QString::fromLatin1(when), body));
    };
    on("INSERT", {QStringLiteral("NEW")});
    on("UPDATE", {QStringLiteral("OLD"), QStringLiteral("NEW")});
    on("DELETE", {QStringLiteral("OLD")});
}

// The stored carries of a closing are in step with the ledger: recorded for
// this closing (its batch), no row of its unit written at or before it
// since (the triggers), by this version of the derivation, all of them.
bool stored(Connection &cn, const Step &s)
{
    bool same = false;
    cn.forEachRow(QStringLiteral("SELECT djid, bb, ks, (SELECT count(*) FROM %1 WHERE netid = ?1 AND djrq = ?2) "
                                 "FROM %2 WHERE netid = ?1 AND djrq = ?2")
                      .arg(CarryTable, RunTable),
                  {s.netid, s.moment}, [&](const VariantList &v) {
                      same = v.at(0).toText() == s.batch && int(v.at(1).toNumber()) == Version &&
                             v.at(2).toNumber() == v.at(3).toNumber();
                      return false;
                  });
    return same;
}

QList<Carry> readCarries(Connection &cn, const QString &table, const Condition &rows)
{
    QList<Carry> out;
    cn.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(carryColumns().join(QStringLiteral(", ")), table, rows.sqlText()),
                  rows.params(), [&](const VariantList &v) {
                      Carry c;
                      c.netid = v.at(0).toText();
                      for (int i = 2; i < 8; ++i)
                          c.key << v.at(i).toText();
                      c.outQuantity = v.at(8).toNumber();
                      c.profit = v.at(9).toNumber();
                      c.layerQuantity = v.at(10).toNumber();
                      c.layerAmount = v.at(11).toNumber();
                      c.deficit = v.at(12).toNumber();
                      c.firstOut = Rules::momentText(v.at(13));
                      out << c;
                      return true;
                  });
    return out;
}

Condition ofClosing(const Step &s)
{
    return Condition::equals(QStringLiteral("netid"), s.netid) && Condition::equals(QStringLiteral("djrq"), s.moment);
}

// A closing whose unit has no goods voucher before it in this ledger (its
// history stays with another unit) counts by its own rows: the sales side
// it carried, costed at its average cost, and its balance as the layer.
QList<Carry> fromClosingRows(Connection &cn, const Step &s)
{
    QList<Carry> out;
    const Condition rows = closingRows(s.netid, s.moment, goodsClosing());
    cn.forEachRow(QStringLiteral("SELECT %1, hpsl, hpdj, fylx, fyje FROM warehouse WHERE %2")
                      .arg(Rules::stockKeySql(), rows.sqlText()),
                  rows.params(), [&](const VariantList &v) {
                      QStringList parts = v.at(0).toText().split(Separator);
                      Carry c;
                      c.netid = parts.takeFirst();
                      c.key = parts;
                      const double hpsl = v.at(1).toNumber(), hpdj = v.at(2).toNumber();
                      c.outQuantity = vb::Val(v.at(3).toText());
                      const double sold = v.at(4).toNumber();
                      c.profit = sold - c.outQuantity * hpdj;
                      if (hpsl > 0) {
                          c.layerQuantity = hpsl;
                          c.layerAmount = hpsl * hpdj;
                      }
                      if (c.outQuantity != 0 || sold != 0)
                          c.firstOut = s.moment;
                      out << c;
                      return true;
                  });
    return out;
}

bool hasGoodsHistory(Connection &cn, const Step &s)
{
    using namespace VoucherType;
    VariantList types;
    for (const char *t : {Purchase, PurchaseReturn, Sale, SaleReturn, TransferIn, TransferOut, StocktakeSurplus,
                          StocktakeLoss, OpeningStock, Assembly, Splitting})
        types << word(t);
    const Condition rows = ClosingPeriod::everything(s.moment).since(UnitScope::unit(s.netid),
                                                                       Condition::in(QStringLiteral("djlx"), types));
    bool any = false;
    cn.forEachRow(QStringLiteral("SELECT 1 FROM warehouse WHERE %1 LIMIT 1").arg(rows.sqlText()), rows.params(),
                  [&](const VariantList &) {
                      any = true;
                      return false;
                  });
    return any;
}

// The carries of a closing derived from its previous closing's carries and
// the unit's rows since; the stock left becomes one layer per key at the
// closing's average cost (its goods row's hpdj).
QList<Carry> derive(Connection &cn, const Step &s, const QList<Carry> &before)
{
    if (s.previous.isEmpty() && !hasGoodsHistory(cn, s))
        return fromClosingRows(cn, s);
    ProfitPass pass;
    for (const Carry &c : before)
        pass.carry(c);
    addFlows(cn, rowsOf(s), pass);
    pass.run();
    QHash<QString, double> cost;
    const Condition rows = closingRows(s.netid, s.moment, goodsClosing());
    cn.forEachRow(QStringLiteral("SELECT %1, hpdj FROM warehouse WHERE %2").arg(Rules::stockKeySql(), rows.sqlText()),
                  rows.params(), [&](const VariantList &v) {
                      cost.insert(foldCase(v.at(0).toText()), v.at(1).toNumber());
                      return true;
                  });
    QList<Carry> out;
    for (int k = 0; k < pass.keyCount(); ++k) {
        Carry c = pass.state(k);
        if (c.layerQuantity > 0) {
            const auto it = cost.constFind(stockKey(c.netid, c.key));
            if (it != cost.constEnd())
                c.layerAmount = c.layerQuantity * it.value();
        }
        if (c.wentOut() || c.layerQuantity > 0 || c.deficit > 0 || c.profit != 0 || c.outQuantity != 0)
            out << c;
    }
    return out;
}

struct Derived
{
    Step step;
    QList<Carry> carries;
};

// The carries of a unit's closing: from the newest closing up to it whose
// stored carries are in step, each later one derived in turn; `derived`
// gets those derived.
QList<Carry> carriesAt(Connection &cn, const Step &newest, QList<Derived> &derived)
{
    QList<Step> chain;
    QList<Carry> carries;
    for (QString m = newest.moment; !m.isEmpty();) {
        const Step s = m == newest.moment ? newest : stepOf(cn, newest.netid, m);
        if (stored(cn, s)) {
            carries = readCarries(cn, CarryTable, ofClosing(s));
            break;
        }
        chain.prepend(s);
        m = s.previous;
    }
    for (const Step &s : chain) {
        carries = derive(cn, s, carries);
        derived << Derived{s, carries};
    }
    return carries;
}

void insert(Connection &cn, const QString &table, const QStringList &columns, const QList<VariantList> &rows)
{
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")),
                                 QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?"));
    for (const VariantList &row : rows)
        cn.Execute(sql, row);
}

QList<VariantList> carryRows(const Derived &d)
{
    QList<VariantList> rows;
    rows.reserve(d.carries.size());
    for (const Carry &c : d.carries)
        rows << carryValues(c, d.step.moment);
    return rows;
}

} // namespace

QList<Carry> read(Connection &cn, const ClosingPeriod &period, const UnitScope &scope, const Condition &keys)
{
    QList<Carry> out;
    const QHash<QString, QString> bounds = period.bounds();
    for (auto it = bounds.cbegin(); it != bounds.cend(); ++it) {
        if (!scope.isAll() && foldCase(scope.netid()) != foldCase(it.key()))
            continue;
        const Step step = stepOf(cn, it.key(), it.value());
        if (stored(cn, step)) {
            out += readCarries(cn, CarryTable, ofClosing(step) && keys);
            continue;
        }
        // Derived now: the keys of the closing's goods rows that meet the
        // filter (every key a carry has, the closing run wrote a goods row
        // for).
        QList<Derived> derived;
        const QList<Carry> carries = carriesAt(cn, step, derived);
        QHash<QString, const Carry *> byKey;
        for (const Carry &c : carries)
            byKey.insert(stockKey(c.netid, c.key), &c);
        const Condition rows = closingRows(it.key(), it.value(), goodsClosing() && keys);
        cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2").arg(Rules::stockKeySql(), rows.sqlText()),
                      rows.params(), [&](const VariantList &v) {
                          if (const Carry *c = byKey.take(foldCase(v.at(0).toText())))
                              out << *c;
                          return true;
                      });
    }
    return out;
}

void record(Connection &cn, const QString &netid, const QString &moment)
{
    ensureTriggers(cn);
    QList<Derived> derived;
    carriesAt(cn, stepOf(cn, netid, moment), derived);
    for (const Derived &d : derived) {
        const Condition own = ofClosing(d.step);
        cn.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(CarryTable, own.sqlText()), own.params());
        cn.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(RunTable, own.sqlText()), own.params());
        insert(cn, CarryTable, carryColumns(), carryRows(d));
        insert(cn, RunTable, {"netid", "djrq", "djid", "ks", "bb"},
               {{d.step.netid, d.step.moment, d.step.batch, int(d.carries.size()), Version}});
    }
    // The carries of the unit's closings reversed since (their record went
    // with their rows): each moment of the unit's carries, found from the
    // index one after another, kept only with its record.
    QString m;
    for (;;) {
        Variant next;
        cn.forEachRow(QStringLiteral("SELECT min(djrq) FROM %1 WHERE netid = ? AND djrq > ?").arg(CarryTable),
                      {netid, m}, [&](const VariantList &v) {
                          next = v.at(0);
                          return false;
                      });
        if (next.isEmptyOrNull())
            break;
        m = Rules::momentText(next);
        const Condition own = ofClosing(Step{netid, m, QString(), QString()});
        if (value(cn, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(RunTable, own.sqlText()), own.params()) == 0)
            cn.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(CarryTable, own.sqlText()), own.params());
    }
}

} // namespace ProfitCarry

} // namespace Analysis
