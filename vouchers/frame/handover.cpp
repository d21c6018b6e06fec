/*
 * Turns a hand-over tag into a mode and an identity, then reads that voucher's lines into a batch
 * set. The result of splitHandOver decides the table and the identity openLines uses.
 */
#include "handover.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

namespace VoucherFrame {

HandOver splitHandOver(const QString &tag)
{
    HandOver h;
    h.mode = tag;
    const QStringList parts = tag.split(QLatin1Char('~'));
    if (parts.size() == 2) {
        h.mode = vb::Trim(parts.at(0));
        h.djid = vb::Trim(parts.at(1));
    }
    // Compared after the split, so the bare word without "~" is read-only too, with an empty
    // identity.
    h.readOnly = h.mode == QStringLiteral("不可修改");
    return h;
}

OpenedVoucher openLines(clsSuperData &data, const QStringList &columns, const HandOver &handOver, const QString &orderBy)
{
    OpenedVoucher v;
    v.djid = handOver.djid;
    v.isNew = v.djid.isEmpty();
    if (v.isNew)
        v.djid = RowIdentity::next();
    const QString table = handOver.readOnly ? QStringLiteral("warehouse") : QStringLiteral("warehouse_cg");
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE djid = ?").arg(columns.join(QStringLiteral(", ")), table);
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    data.SetDataBatch(sql, {v.djid});
    // The set is opened a second time so that it belongs to the fresh identity. A read-only
    // voucher without rows keeps its identity and stays empty.
    if (!v.isNew && !handOver.readOnly && data.Rs()->RecordCount() == 0) {
        v.isNew = true;
        v.djid = RowIdentity::next();
        data.SetDataBatch(sql, {v.djid});
    }
    return v;
}

} // namespace VoucherFrame
