#pragma once
// Test fixture of the ledger's tests (the helper module's, the month-end
// library's): a test hub with the own unit's identity, and voucher lines
// written straight into the ledger.

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <memory>

// One voucher line; the quantity in base units defaults to hpsl, and the
// Variant columns left Empty are stored as Null.
struct LedgerLine
{
    QString djlx = QStringLiteral("进货");
    QString djid = QStringLiteral("D1");
    QString djbm;
    Variant djrq = QStringLiteral("2023-06-01 10:00:00");
    Variant unitid = QStringLiteral("U1");
    QString hpbm = QStringLiteral("HP1");
    QString hpmc = QStringLiteral("阿莫西林");
    Variant ph = QStringLiteral("A");
    double hpsl = 0;
    Variant shpsl;           // Empty: as hpsl
    QString cklx;
    Variant hpyxq;
    QString hppzwh;
    QString netid = QStringLiteral("N1");
    QString table = QStringLiteral("warehouse");
};

// A ledger row of any columns: column -> value; unset columns stay Null.
// Rows add up (`goods(...) + with("ph", "B")`): a column named again takes
// the later value.
using Row = QList<std::pair<QString, Variant>>;

inline Row with(const char *column, const Variant &value)
{
    return {{QString::fromLatin1(column), value}};
}

// A goods line of the own unit: `qty` in the base unit (hpsl and shpsl),
// amount hpje; goods 药<code>, pack size 10mg, warehouse 本地仓库, batch
// A, unit 盒.
inline Row goods(const char *type, const char *code, double qty, double amount,
                 const char *when = "2023-06-10 10:00:00")
{
    return {{"djlx", QString::fromUtf8(type)},      {"hpbm", QString::fromUtf8(code)},
            {"hpmc", QStringLiteral("药") + QString::fromUtf8(code)},
            {"hpgg", QStringLiteral("10mg")},       {"ckmc", QStringLiteral("本地仓库")},
            {"ph", QStringLiteral("A")},            {"hpmaindw", QStringLiteral("盒")},
            {"hpdw", QStringLiteral("盒")},         {"hpsl", qty},
            {"shpsl", qty},                         {"hpje", amount},
            {"djrq", QString::fromUtf8(when)}};
}

// A money line with a partner (nullptr: Null) and fkje on an account.
inline Row money(const char *type, const char *partner, double fkje, const char *when = "2023-06-10 10:00:00",
                 const char *kmmc = "现金", const char *kmzc = "资产合计")
{
    return {{"djlx", QString::fromUtf8(type)},
            {"dwmc", partner ? Variant(QString::fromUtf8(partner)) : Variant::null()},
            {"fkje", fkje},
            {"kmzc", QString::fromUtf8(kmzc)},
            {"kmmc", QString::fromUtf8(kmmc)},
            {"djrq", QString::fromUtf8(when)}};
}

class LedgerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hub = std::make_unique<clsMemory>();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("总店"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        hub->setSys(HubSys::OperatorName, QStringLiteral("张三"));
        cn = ProcessConnection::get();
    }
    void TearDown() override { vb::setClock({}); }

    static void post(const LedgerLine &l)
    {
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT 1"));
        sd.Cn()->Execute(QStringLiteral("INSERT INTO %1 (djlx, djid, djbm, djrq, unitid, netid, hpbm, hpmc, ph, "
                                        "hpsl, shpsl, cklx, hpyxq, hppzwh) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(l.table),
                         {l.djlx, l.djid, l.djbm, l.djrq.isEmpty() ? Variant::null() : l.djrq,
                          l.unitid.isEmpty() ? Variant::null() : l.unitid, l.netid, l.hpbm, l.hpmc,
                          l.ph.isEmpty() ? Variant::null() : l.ph, l.hpsl, l.shpsl.isEmpty() ? Variant(l.hpsl) : l.shpsl,
                          l.cklx, l.hpyxq.isEmpty() ? Variant::null() : l.hpyxq, l.hppzwh});
    }

    static void today(const QDate &day)
    {
        vb::setClock([day] { return QDateTime(day, QTime(9, 30)); });
    }

    // Writes a row of any columns; netid N1, unitid U1 and a djid and myid of
    // their own unless given.
    void post(Row r)
    {
        ++m_serial;
        r = Row{{"netid", QStringLiteral("N1")},
                {"djid", QStringLiteral("D%1").arg(m_serial)},
                {"myid", QStringLiteral("M%1").arg(m_serial)},
                {"unitid", QStringLiteral("U1")}} +
            r;
        QStringList cols, marks;
        VariantList values;
        for (const auto &[c, v] : r) {
            const int at = int(cols.indexOf(QStringLiteral("\"%1\"").arg(c)));
            if (at >= 0) {
                values[at] = v.isEmpty() ? Variant::null() : v;
                continue;
            }
            cols << QStringLiteral("\"%1\"").arg(c);
            marks << QStringLiteral("?");
            values << (v.isEmpty() ? Variant::null() : v);
        }
        cn->Execute(QStringLiteral("INSERT INTO warehouse (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")),
                    values);
    }

    // A chart of accounts: each root and its children, in this order.
    void accounts(const QList<std::pair<QString, QStringList>> &roots)
    {
        for (const auto &[root, children] : roots) {
            const QString rootId = QStringLiteral("R%1").arg(++m_serial);
            cn->Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, Kmmc, Kmzl) VALUES (?, ?, '')"), {rootId, root});
            for (const QString &c : children)
                cn->Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, Kmmc, Kmzl) VALUES (?, ?, ?)"),
                            {QStringLiteral("C%1").arg(++m_serial), c, rootId});
        }
    }

    // The first value of a query.
    Variant value(const QString &sql, const VariantList &params = {})
    {
        Variant v;
        cn->forEachRow(sql, params, [&](const VariantList &r) {
            v = r.value(0);
            return false;
        });
        return v;
    }

    // A generated ledger for the property tests ("a closing changes no
    // figure"): `count` voucher lines of the own unit over January to April
    // 2023, the same for the same seed. Two thirds are goods lines (three
    // goods, seven goods voucher types, a partner, a salesman, a paid amount
    // on 现金), the rest money lines (seven money voucher types, a partner,
    // an expense account, an expense or income type and an asset name).
    void generateLedger(quint32 seed, int count = 120)
    {
        const char *goodsTypes[] = {"进货", "销售", "销售退货", "进货退货", "盘点报溢", "盘点报损", "药品期初数"};
        const char *moneyTypes[] = {"收款", "付款", "费用开支", "一般收入", "待摊费用摊销", "记帐凭证", "资产折旧"};
        const char *partners[] = {"甲", "乙", "丙"};
        const char *expenses[] = {"营业费用", "管理费用", "财务费用"};
        const char *staff[] = {"王五", "赵六"};
        const char *kinds[] = {"房租", "水电"};
        QRandomGenerator rnd(seed);
        for (int i = 0; i < count; ++i) {
            const QByteArray when = QStringLiteral("2023-%1-%2 1%3:00:00")
                                        .arg(1 + rnd.bounded(4), 2, 10, QChar('0'))
                                        .arg(1 + rnd.bounded(28), 2, 10, QChar('0'))
                                        .arg(rnd.bounded(10))
                                        .toLatin1();
            const char *partner = partners[rnd.bounded(3)];
            const char *who = staff[i % 2];
            if (rnd.bounded(3) > 0) {
                const char code[2] = {char('A' + rnd.bounded(3)), 0};
                const double qty = 1 + rnd.bounded(9);
                const double price = 5 + rnd.bounded(20) + rnd.bounded(100) / 100.0;
                post(goods(goodsTypes[rnd.bounded(7)], code, qty, qty * price, when.constData()) +
                     with("dwmc", partner) + with("kmzc", "资产合计") + with("kmmc", "现金") +
                     with("fkje", rnd.bounded(int(qty * price))) + with("zymc", who));
            } else {
                const char *type = moneyTypes[rnd.bounded(7)];
                const bool journal = QByteArray(type) == "记帐凭证";
                post(money(type, partner, rnd.bounded(300), when.constData()) + with("fyje", rnd.bounded(200)) +
                     with("zckmmc", expenses[rnd.bounded(3)]) + with("kmmc", journal ? "" : "现金") +
                     with("zcbm", journal ? "支出类" : "") + with("fylx", kinds[i % 2]) +
                     with("zcmc", "货车") + with("zymc", who));
            }
        }
    }

    // A wider generated ledger for the property tests of every figure that
    // reads the goods and the accounts: `count` lines over January to April
    // 2023 in the units N1 and N2 (and the stand-alone unit's Null netid),
    // two warehouses, three goods in two batches, goods vouchers of every
    // kind (negative opening lines, transfers between the warehouses as a
    // pair of lines, assembly with its material and product lines), money
    // lines with a partner, and journal lines on balance-sheet, income and
    // expense accounts. Quantities may have halves; amounts are quantity ×
    // a price in cents. The same seed gives the same rows.
    void generateWideLedger(quint32 seed, int count = 240)
    {
        const char *goodsTypes[] = {"进货", "销售", "销售", "销售退货", "进货退货", "盘点报溢", "盘点报损", "药品期初数"};
        const char *moneyTypes[] = {"收款", "付款", "费用开支", "一般收入", "待摊费用摊销", "应收应付期初数", "资产折旧"};
        const char *journalAccounts[][2] = {{"资产合计", "现金"},       {"资产合计", "银行存款"}, {"负债合计", "应付账款"},
                                            {"负债合计", "短期借款"},   {"收入类", "营业外收入"}, {"支出类", "管理费用"},
                                            {"资产合计", "应收账款"}};
        const char *partners[] = {"甲", "乙", "丙"};
        const char *expenses[] = {"营业费用", "管理费用", "财务费用"};
        const char *warehouses[] = {"本地仓库", "二号仓库"};
        const char *units[] = {"N1", "N1", "N2", nullptr};
        QRandomGenerator rnd(seed);
        Transaction tx(*cn);
        for (int i = 0; i < count; ++i) {
            const QByteArray when = QStringLiteral("2023-%1-%2 1%3:%4:00")
                                        .arg(1 + rnd.bounded(4), 2, 10, QChar('0'))
                                        .arg(1 + rnd.bounded(28), 2, 10, QChar('0'))
                                        .arg(rnd.bounded(10))
                                        .arg(rnd.bounded(60), 2, 10, QChar('0'))
                                        .toLatin1();
            const char *unit = units[rnd.bounded(4)];
            const Row own = with("netid", unit ? Variant(QString::fromLatin1(unit)) : Variant::null()) +
                            with("zymc", i % 2 ? "王五" : "赵六");
            const char *partner = partners[rnd.bounded(3)];
            const int pick = rnd.bounded(12);
            if (pick < 7) {
                const char code[2] = {char('A' + rnd.bounded(3)), 0};
                const double qty = 1 + rnd.bounded(9) + (rnd.bounded(4) == 0 ? 0.5 : 0.0);
                const double price = 5 + rnd.bounded(20) + rnd.bounded(100) / 100.0;
                const double amount = vb::roundHalfAway(qty * price, 2);
                const Row where = with("ckmc", warehouses[rnd.bounded(2)]) + with("ph", rnd.bounded(2) ? "A" : "B");
                const char *type = goodsTypes[rnd.bounded(8)];
                Row line = goods(type, code, qty, amount, when.constData()) + where + own + with("dwmc", partner) +
                           with("kmzc", "资产合计") + with("kmmc", rnd.bounded(3) ? "现金" : "银行存款") +
                           with("fkje", rnd.bounded(int(amount) + 1));
                if (QByteArray(type) == "药品期初数" && rnd.bounded(3) == 0)
                    line = line + with("hpsl", -qty); // a negative opening line, its base quantity as stored
                post(line);
            } else if (pick == 7) {
                // A transfer between the warehouses: the out and in lines of one voucher.
                const char code[2] = {char('A' + rnd.bounded(3)), 0};
                const double qty = 1 + rnd.bounded(4);
                const double amount = vb::roundHalfAway(qty * (6 + rnd.bounded(10)), 2);
                const int from = rnd.bounded(2);
                const Row batch = with("ph", rnd.bounded(2) ? "A" : "B") + own + with("djid", QStringLiteral("T%1").arg(i));
                post(goods("调拨调出", code, qty, amount, when.constData()) + with("ckmc", warehouses[from]) + batch);
                post(goods("调拨调入", code, qty, amount, when.constData()) + with("ckmc", warehouses[1 - from]) + batch);
            } else if (pick == 8) {
                // Assembly: two materials into a product of their cost.
                const double qty = 1 + rnd.bounded(3);
                const double a = vb::roundHalfAway(qty * 7.25, 2), b = vb::roundHalfAway(qty * 3.1, 2);
                const Row batch = with("ph", "A") + with("ckmc", warehouses[0]) + own +
                                  with("djid", QStringLiteral("Z%1").arg(i));
                post(goods("药品组装", "A", qty, a, when.constData()) + with("cklx", "原料") + batch);
                post(goods("药品组装", "B", qty, b, when.constData()) + with("cklx", "原料") + batch);
                post(goods("药品组装", "C", qty, a + b, when.constData()) + with("cklx", "成品") + batch);
            } else if (pick == 9) {
                const auto &[root, account] = journalAccounts[rnd.bounded(7)];
                const bool debit = rnd.bounded(2);
                const double amount = rnd.bounded(30000) / 100.0;
                post(money("记帐凭证", nullptr, debit ? amount : 0, when.constData()) + with("fyje", debit ? 0 : amount) +
                     with("zcbm", root) + with("zckmmc", account) + with("kmmc", "") + own);
            } else {
                const char *type = moneyTypes[rnd.bounded(7)];
                post(money(type, partner, rnd.bounded(30000) / 100.0, when.constData()) +
                     with("fyje", rnd.bounded(20000) / 100.0) + with("zckmmc", expenses[rnd.bounded(3)]) +
                     with("kmmc", rnd.bounded(3) ? "现金" : "银行存款") + with("fylx", i % 2 ? "房租" : "水电") +
                     with("zcmc", "货车") + own);
            }
        }
        tx.commit();
    }

    std::unique_ptr<clsMemory> hub;
    std::shared_ptr<Connection> cn;

private:
    int m_serial = 0;
};
