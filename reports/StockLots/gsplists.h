#pragma once
// The two GSP stock lists of the own unit, on StockBook's lot variants and
// the one lot pairing:
//
// - the maintenance list: the lots received 90 days ago or earlier that
//   still hold stock, unless a maintenance check of their batch holds them
//   back (the latest matching check decides: one 90 days old or younger
//   holds the lot back; an older one whose quantity was at least the lot's
//   lets it through with its storage place, check texts and remark);
// - the expiry urging list: the batches with an expiry date whose urge date
//   (expiry less the urge lead in days) has come and that still hold stock.
//
// Both count the own company's rows (unitid) from the own network's newest
// closing on (the closing's own rows and the rows after it).

#include "footerlist.h"
#include "lotpairing.h"

#include "platform/variant.h"

#include <QDateTime>

class Connection;

namespace GspLists {

// Who the lists are for.
struct Unit
{
    QString companyId;   // CompanyId: unitid of the rows
    QString networkId;   // NetworkId: whose closing bounds the rows
    QString networkName; // NetworkName
    QString companyName; // CompanyName
};

// The rows a lot variant counts for the unit: its kinds of the own
// company's rows (unitid) from the own network's newest closing on, and
// `more`; as the branches of one index range each.
QList<Condition> lotRows(Connection &cn, const StockBook::StockVariant &variant, const Unit &unit,
                         const Condition &more = Condition());

// One line of a maintenance record, as the grid shows it and the posting
// writes it.
struct MaintenanceLine
{
    int index = 0;
    QString djrq; // "yyyy-mm-dd"
    QString hpmc, hpgg;
    double hpsl = 0;
    QString hpcd, ph, hpyxq, ckdd, hpxx, info, hpmaindw, bz;
};

// The lots due for a check at `now`, numbered 1, 2, 3 … and dated `now`'s day.
QList<MaintenanceLine> maintenanceList(Connection &cn, const Unit &unit, const QDateTime &now);

// Posts the lines as one maintenance record ("商品养护") with the identity
// `djid`, in one transaction: each line with a row identity of its own
// (myid), its index, the day at 00:00:00 and the unit's columns. Throws
// DataError; then nothing was written.
void postMaintenance(Connection &cn, const QString &djid, const QList<MaintenanceLine> &lines, const Unit &unit);

// The lines of a posted record in index order.
QList<MaintenanceLine> postedMaintenance(Connection &cn, const QString &djid);

// One row of the urging list.
struct UrgingLine
{
    QString hpmc, hpgg, hpmaindw;
    double quantity = 0;
    QString ckdd, hpyxq, hpcd, ph;
    Variant hpcxq; // the urge lead in days; Null when the rows hold none
    QString bz;
};

// The batches to urge on `today`; `warehouse` (trimmed, empty for all)
// limits the rows to one warehouse.
QList<UrgingLine> urgingList(Connection &cn, const Unit &unit, const QString &warehouse, const QDate &today);

// The urge day of an expiry "yyyy-mm-dd" less `lead` days, "yyyy-mm-dd";
// empty when it cannot be formed (no expiry, no lead).
QString urgeDay(const QString &expiry, const Variant &lead);

// The workbooks: "库存商品养护检查记录" (lines in A to L, "养护员：" in J)
// and "药品催销表" (A to I, "仓库负责人：" in D).
FooterList::Sheet maintenanceSheet(const QList<MaintenanceLine> &lines);
FooterList::Sheet urgingSheet(const QList<UrgingLine> &lines);

} // namespace GspLists
