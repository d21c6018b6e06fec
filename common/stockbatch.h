#pragma once
// The batches of a goods item that the own unit still holds, and the
// conversion of a quantity into the goods' base unit.

#include "core/PlumeSuperData/condition.h"

#include <QString>
#include <QStringList>

class QComboBox;

namespace mOften {

// The rows a stock sum reads from the closing moment `since` on: the
// closing's own rows (which carry the balances) and every row dated after
// it.
Condition SinceClosing(const QString &since);

// The batches (`ph`, ascending; an empty or missing batch is the empty
// text) of the goods item that the unit `unitId` holds: its rows dated at
// or after `since` (all rows when since is empty), the closing rows of that
// time included, summed per batch by StockBook's batch-list variant, and
// listed when the stock, rounded to 6 decimals, is above 0. One grouped
// query; nothing is written.
QStringList StockBatches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                         const QString &since);

// The batch list of one window. The own unit and network (the hub's
// CompanyId and NetworkId) are read once, at the window's first list, and
// the list's statement texts are made once; each list then looks up the
// network's newest closing (one may have been made meanwhile) and sums the
// goods item's rows since it, as StockBatches does.
class StockBatchList
{
public:
    StockBatchList(); // the unit and network from the hub, at the first list
    StockBatchList(const QString &unitId, const QString &networkId);

    // StockBatches of the own unit since the network's newest closing.
    QStringList batches(const QString &goodsCode, const QString &goodsName);
    // Fills the combo box with those batches, then shows the wanted batch,
    // or the first batch when none is wanted, or nothing.
    void fill(QComboBox *combo, const QString &goodsCode, const QString &goodsName, const QString &wantedBatch);

    // The statement of one pass, its values with the goods code, name and
    // closing moment still to be placed at their positions.
    struct Pass
    {
        QString sql;
        VariantList params;
        int code = -1, name = -1;
        QList<int> since;
    };

private:
    void prepare(const QString &unitId, const QString &networkId);

    bool m_ready = false;
    QString m_networkId;
    Pass m_all, m_since; // without a closing, since one
};

// StockBatchList().fill: the unit and network read from the hub at the call.
void FillStockBatchList(QComboBox *combo, const QString &goodsCode, const QString &goodsName,
                        const QString &wantedBatch);

// A quantity in the base unit. The conversion text holds parts separated
// by "=", each a number followed by a unit name ("1盒=10板=100片": one 盒 is
// 10 板 or 100 片). The first part whose unit name equals `unit` gives
// |quantity| / its number; a part without a number counts as 1, a number 0
// gives 0, no matching part gives 0.
double ToBaseQuantity(const QString &conversion, const QString &unit, double quantity);

} // namespace mOften
