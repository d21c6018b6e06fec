#pragma once
// The floors of the batch list and the goods scans: the raw SQLite look-ups
// that the figures need, each through the index that serves it, on
// statements prepared once and run again with new values (as the suite keeps
// its own statements).
//   closing   each closing type's newest moment of the network (and, for a
//             stand-alone unit, of the rows without one)
//   batches   the goods item's rows of the unit since that moment, stepped
//             raw and summed per batch; the batches still held
//   details   the expiry and approval number of the batch's first inbound row
//   expiry    the expiry of the batch's newest inbound row that has one
//   goods     the goods of a bar code

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Bench {

// A statement prepared once; each run binds its texts in order and steps.
// `end` resets it, so that it holds no read transaction open between runs
// (which would keep the write-ahead log from being checkpointed).
class RawQuery
{
public:
    RawQuery(sqlite3 *db, const QByteArray &sql);
    ~RawQuery();
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    // Resets the statement and binds the texts to its marks in order.
    void run(const QStringList &texts);
    bool step();
    void end();
    QString text(int column) const;
    double number(int column) const;
    QByteArray bytes(int column) const;

private:
    sqlite3_stmt *m_st = nullptr;
};

class BatchFloor
{
public:
    explicit BatchFloor(sqlite3 *db);
    ~BatchFloor();

    QString newestClosing(const QString &networkId);
    QStringList batches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                        const QString &since);
    // The expiry text read, and the approval number beside it.
    QString details(const QString &goodsCode, const QString &goodsName, const QString &batch, QString &approvalNumber);
    QString expiry(const QString &goodsCode, const QString &goodsName, const QString &batch);
    // The goods code of the bar code's row (the row's goods columns read).
    QString goods(const QString &barcode);

    // The closing, then the batches since it: the batch list of a window.
    QStringList batchList(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                          const QString &networkId);

private:
    std::unique_ptr<RawQuery> m_closingOwn, m_closingAlone, m_batchesSince, m_batchesAll, m_details, m_expiry,
        m_goods;
};

} // namespace Bench
