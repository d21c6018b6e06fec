/*
 * Answers the batch list's lookups with bare SQLite statements: the batches a unit still holds, a
 * batch's expiry and approval number, and the goods behind a barcode. BatchFloor prepares its
 * statements once and keeps them, so a lookup costs only binding and stepping. Each lookup goes
 * through run, step and end on a RawQuery, and values are copied out before the next step.
 * batchList chains two of them: the closing moment found first decides how far back the batch rows
 * are read.
 */
#include "bench/support/batchfloor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sqlite3.h>
#include <stdexcept>

namespace Bench {

RawQuery::RawQuery(sqlite3 *db, const QByteArray &sql)
{
    // A throw here skips the destructor, but a failed prepare leaves m_st null, so there is no
    // statement to release.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("a floor's statement could not be prepared: ") + sqlite3_errmsg(db));
}

RawQuery::~RawQuery()
{
    sqlite3_finalize(m_st);
}

void RawQuery::run(const QStringList &texts)
{
    // SQLite refuses to bind to a statement that is still being stepped, so the reset comes before
    // the binding.
    sqlite3_reset(m_st);
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray t = texts.at(i).toUtf8();
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, needed because
        // t is gone after this pass of the loop.
        sqlite3_bind_text(m_st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

void RawQuery::end()
{
    // Ends the read without waiting for the next run; the prepared statement stays usable.
    sqlite3_reset(m_st);
}

bool RawQuery::step()
{
    return sqlite3_step(m_st) == SQLITE_ROW;
}

QString RawQuery::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, column)),
                             sqlite3_column_bytes(m_st, column));
}

QByteArray RawQuery::bytes(int column) const
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_st, column)), sqlite3_column_bytes(m_st, column));
}

double RawQuery::number(int column) const
{
    return sqlite3_column_double(m_st, column);
}

namespace {

// The closing moments: each type's newest row straight from the type index.
QByteArray closingSql(bool alone)
{
    // netid = ? never matches a NULL, so rows without a netid need their own SELECT, added when
    // alone is set.
    QByteArrayList parts;
    for (const char *type : {"物流月结", "钱流月结", "资产负债"}) {
        parts << QByteArray("SELECT max(djrq) AS d FROM warehouse WHERE djlx = '") + type + "' AND netid = ?";
        if (alone)
            parts << QByteArray("SELECT max(djrq) AS d FROM warehouse WHERE djlx = '") + type + "' AND netid IS NULL";
    }
    return "SELECT max(d) FROM (" + parts.join(" UNION ALL ") + ")";
}

// The goods item's rows of the unit over the goods index, with the columns
// the batch list's rules read.
QByteArray batchesSql(bool since)
{
    // The start moment is bound twice: rows after it all pass, but at exactly that moment only
    // closing rows do, because the closing's figure stands for the other rows up to then.
    return QByteArray("SELECT djlx, hpsl, shpsl, cklx, ph FROM warehouse WHERE hpbm = ? AND hpmc = ? AND unitid = ? ") +
           (since ? "AND djrq >= ? AND (djrq > ? OR djlx IN ('物流月结', '钱流月结', '资产负债')) " : "") +
           "AND djlx IN ('进货', '销售退货', '盘点报溢', '销售', '进货退货', '盘点报损', '药品期初数', '物流月结', "
           "'药品组装', '药品拆分')";
}

// A row counted inbound by the batch list (the stocktake's book counts the
// same rows inbound).
const char *const Inbound = "(djlx IN ('进货', '销售退货', '盘点报溢') OR (djlx IN ('药品期初数', '物流月结') AND hpsl > 0) "
                            "OR (djlx IN ('药品组装', '药品拆分') AND trim(cklx) = '成品'))";

} // namespace

BatchFloor::BatchFloor(sqlite3 *db)
    : m_closingOwn(std::make_unique<RawQuery>(db, closingSql(false))),
      m_closingAlone(std::make_unique<RawQuery>(db, closingSql(true))),
      m_batchesSince(std::make_unique<RawQuery>(db, batchesSql(true))),
      m_batchesAll(std::make_unique<RawQuery>(db, batchesSql(false))),
      m_details(std::make_unique<RawQuery>(
          db, QByteArray("SELECT hpyxq, hppzwh FROM warehouse WHERE rowid = (SELECT min(rowid) FROM warehouse "
                         "WHERE hpbm = ? AND hpmc = ? AND ifnull(ph, '') = ? COLLATE NOCASE AND ") +
                  Inbound + ")")),
      m_expiry(std::make_unique<RawQuery>(
          db, QByteArray("SELECT hpyxq FROM warehouse WHERE hpbm = ? AND hpmc = ? AND ifnull(ph, '') = ? COLLATE NOCASE "
                         "AND ifnull(hpyxq, '') <> '' AND ") +
                  Inbound + " ORDER BY djrq DESC, rowid DESC LIMIT 1")),
      m_goods(std::make_unique<RawQuery>(db, "SELECT hpBm, HpMc, HpSubDw, HpDw, HpDj, HpZk, HpGG, Hpcxq, Hppzwh, Hpcd, "
                                             "HpYsZl, xsdw FROM BaseHp WHERE hpcodebar = ? ORDER BY rowid LIMIT 2"))
{
}

BatchFloor::~BatchFloor() = default;

QString BatchFloor::newestClosing(const QString &networkId)
{
    RawQuery &q = networkId.isEmpty() ? *m_closingAlone : *m_closingOwn;
    q.run({networkId});
    // max() gives one row even when nothing matches; its NULL becomes an empty string, which
    // batches takes as no closing and reads the whole history.
    const QString newest = q.step() ? q.text(0) : QString();
    q.end();
    return newest;
}

QStringList BatchFloor::batches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                                const QString &since)
{
    RawQuery &q = since.isEmpty() ? *m_batchesAll : *m_batchesSince;
    q.run(since.isEmpty() ? QStringList{goodsCode, goodsName, unitId}
                          : QStringList{goodsCode, goodsName, unitId, since, since});
    // Per batch (folded as the ledger compares): inbound rows, in - out.
    struct Batch
    {
        QString shown;
        int inRows = 0;
        double stock = 0;
    };
    std::map<QByteArray, Batch> byBatch;
    // These types carry their direction in the name and keep the sign of shpsl, so a sale of -2
    // adds 2 to the stock.
    static const QByteArray inTypes[] = {"进货", "销售退货", "盘点报溢"}, outTypes[] = {"销售", "进货退货", "盘点报损"};
    while (q.step()) {
        const QByteArray type = q.bytes(0), role = q.bytes(3).trimmed();
        const double hpsl = q.number(1), shpsl = q.number(2);
        int side = 0;
        double qty = shpsl;
        if (std::find(std::begin(inTypes), std::end(inTypes), type) != std::end(inTypes))
            side = 1;
        else if (std::find(std::begin(outTypes), std::end(outTypes), type) != std::end(outTypes))
            side = -1;
        else if (type == "药品期初数")
            side = hpsl > 0 ? 1 : hpsl < 0 ? -1 : 0, qty = std::fabs(shpsl);
        else if (type == "物流月结")
            side = hpsl > 0 ? 1 : hpsl < 0 ? -1 : 0, qty = std::fabs(hpsl);
        else
            side = role == "成品" ? 1 : role == "原料" ? -1 : 0;
        // toLower folds ASCII letters only, as NOCASE does, so 'ab1' and 'AB1' share an entry,
        // shown in the first spelling read. A NULL ph falls under the empty key.
        Batch &b = byBatch[q.bytes(4).toLower()];
        if (b.shown.isEmpty())
            b.shown = q.text(4);
        if (side > 0)
            ++b.inRows;
        b.stock += side * qty;
    }
    q.end();
    QStringList held;
    for (const auto &[key, b] : byBatch)
        if (b.inRows > 0 && std::round(b.stock * 1e6) > 0)
            held << b.shown;
    return held;
}

QString BatchFloor::details(const QString &goodsCode, const QString &goodsName, const QString &batch,
                            QString &approvalNumber)
{
    // Reads the inbound row with the lowest rowid. When there is none, the expiry is empty and
    // approvalNumber keeps the caller's value.
    m_details->run({goodsCode, goodsName, batch});
    QString expiry;
    if (m_details->step()) {
        expiry = m_details->text(0);
        approvalNumber = m_details->text(1);
    }
    m_details->end();
    return expiry;
}

QString BatchFloor::expiry(const QString &goodsCode, const QString &goodsName, const QString &batch)
{
    // Unlike details, this takes the newest inbound row that has an expiry, the higher rowid
    // winning on equal djrq.
    m_expiry->run({goodsCode, goodsName, batch});
    const QString expiry = m_expiry->step() ? m_expiry->text(0) : QString();
    m_expiry->end();
    return expiry;
}

QString BatchFloor::goods(const QString &barcode)
{
    m_goods->run({barcode});
    QStringList first;
    int rows = 0;
    // The query stops at two rows, enough to tell a unique barcode from a shared one: one match
    // returns its hpBm, none or two return an empty string.
    for (; m_goods->step(); ++rows) {
        QStringList row;
        for (int c = 0; c < 12; ++c)
            row << m_goods->text(c);
        if (rows == 0)
            first = row;
    }
    m_goods->end();
    return rows == 1 ? first.first() : QString();
}

QStringList BatchFloor::batchList(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                                  const QString &networkId)
{
    return batches(goodsCode, goodsName, unitId, newestClosing(networkId));
}

} // namespace Bench
