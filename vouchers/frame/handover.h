#pragma once
// How a voucher component opens what its hand-over tag names, without
// widgets: the tag split into mode word and voucher identity, and the
// voucher's lines read into a batch set.
//
// The tag is split at "~"; only exactly two parts give a mode word (the
// first part, trimmed) and an identity (the second, trimmed). "~" and an
// identity opens that draft; "不可修改", "~" and an identity the posted
// voucher, read-only; anything else ("窗体调用", "", a text with two or more
// "~") a new voucher.
#include <QString>
#include <QStringList>

class clsSuperData;

namespace VoucherFrame {

struct HandOver
{
    QString mode;       // the mode word, or the whole tag when it names no voucher
    QString djid;       // empty: a new voucher
    bool readOnly = false;
};

HandOver splitHandOver(const QString &tag);

struct OpenedVoucher
{
    QString djid;
    bool isNew = true;
};

// Opens `columns` of the voucher's rows in `data` with SetDataBatch (in the
// order of `orderBy` when given): the posted rows (`warehouse`) read-only,
// the draft rows (`warehouse_cg`) otherwise. A new voucher, and a draft whose rows are gone (posted or
// dropped meanwhile), open empty under a fresh identity, so nothing is ever
// written under a stale one.
OpenedVoucher openLines(clsSuperData &data, const QStringList &columns, const HandOver &handOver,
                        const QString &orderBy = QString());

} // namespace VoucherFrame
