/*
 * Maps the type word of a voucher to the component that opens it, from one fixed table that serves
 * three kinds of list. find() picks the row and decides whether the asking list may use it, and
 * componentFor() then takes the text that list needs from the row. The way back from an older name
 * and the entries offered to the user are separate, so a new type word has to be added both to
 * rows() and to typeListEntries().
 */
#include "vouchertypetable.h"

namespace VoucherTypeTable {

namespace {

Row row(const char *word, const char *progId, const char *older, const char *lookUp = "", bool lookUpOnly = false)
{
    return Row{QString::fromUtf8(word), QString::fromUtf8(progId), QString::fromUtf8(lookUp), lookUpOnly,
               QString::fromUtf8(older)};
}

} // namespace

// The table is built on the first call and lives until the program ends, so the pointers find()
// returns into it stay valid.
const QList<Row> &rows()
{
    static const QList<Row> table{
        row("调拨", "Plumeworkdjdb.clsWORKDJDB~2", "KVTWORKDJDB", "PlumeWorkdjdb.clsWORKDJDB~2"),
        row("进货", "Plumeworkdjwljh.clsWORKDJWLJH~2", "KVTWORKDJWLJH"),
        row("进货退货", "Plumeworkdjjhth.clsWORKDJJHTH~2", "KVTWORKDJJHTH"),
        row("销售", "Plumeworkdjwlxs.clsWORKDJWLXS~2", "KVTWORKDJWLXS"),
        row("销售退货", "Plumeworkdjxsth.clsWORKDJXSTH~2", "KVTWORKDJXSTH"),
        row("盘点", "Plumeworkdjpd.clsWORKDJPD~2", "KVTWORKDJPD"),
        row("盘点报损", "Plumeworkdjpdbs.clsWORKDJPDBS~2", "KVTWORKDJPDBS"),
        row("盘点报溢", "Plumeworkdjpdby.clsWORKDJPDBY~2", "KVTWORKDJPDBY"),
        row("收款", "Plumeworkdjsk.clsWORKDJSK~2", "KVTWORKDJSK"),
        row("付款", "Plumeworkdjfk.clsWORKDJFK~2", "KVTWORKDJFK"),
        row("费用开支", "Plumeworkdjfykz.clsWORKDJFYKZ~2", "KVTWORKDJFYKZ"),
        row("一般收入", "Plumeworkdjybsr.clsWORKDJYBSR~2", "KVTWORKDJYBSR"),
        row("药品期初数", "Plumeworkdjhpqc.clsWORKDJHPQC~2", "KVTWORKDJHPQC"),
        row("应收应付期初数", "Plumeworkdjsfqc.clsWORKDJSFQC~2", "KVTWORKDJSFQC"),
        row("资产购置", "Plumeworkdjzcgz.clsWORKDJZCGZ~2", "KVTWORKDJZCGZ"),
        row("资产变卖", "Plumeworkdjzcbm.clsWORKDJZCBM~2", "KVTWORKDJZCBM"),
        row("资产折旧", "Plumeworkdjzczj.clsWORKDJZCZJ~2", "KVTWORKDJZCZJ"),
        row("药品组装", "Plumeworkdjhpzz.clsWORKDJHPZZ~2", "KVTWORKDJHPZZ"),
        row("药品拆分", "Plumeworkdjhpcf.clsWORKDJHPCF~2", "KVTWORKDJCF"),
        row("质量验收", "Plumeworkdjzlys.clsWORKDJZLYS~2", "KVTWORKDJZLYS"),
        row("拒收报告", "Plumeworkdjhpjs.clsWORKDJHPJS~2", "KVTWORKDJHPJS"),
        row("出库复核", "Plumeworkdjhpfh.clsWORKDJHPFH~2", "KVTWORKDJHPFH"),
        row("销货退回", "Plumeworkdjsaleback.clsWORKDJSALEBACK~2", "KVTWORKDJSALEBACK"),
        row("商品养护", "PlumeZJyh.clsZJYH~2", "", "", true),
        row("记帐凭证", "PlumeworkdjJzpz.clsWORKDJJzpz~2", ""),
        row("待摊费用摊销", "PlumeworkdjFytx.clsWORKDJFytx~2", ""),
        row("待摊费用发生", "PlumeworkdjFyfs.clsWORKDJFyfs~2", ""),
    };
    return table;
}

const Row *find(const QString &typeWord, List list)
{
    if (typeWord.isEmpty())
        return nullptr;
    const QList<Row> &all = rows();
    for (const Row &r : all) {
        // The transfer row is recognised by its address as the first row, so it must stay at the
        // top. "旧调拨单" contains 调拨 and matches it, whereas "进货退货" passes over "进货" because the
        // other rows compare whole words.
        const bool matches = &r == &all.first() ? typeWord.contains(r.typeWord) : typeWord == r.typeWord;
        if (!matches)
            continue;
        if (r.lookUpOnly && list != List::LookUp)
            return nullptr;
        if (list == List::Older && r.olderName.isEmpty())
            return nullptr;
        return &r;
    }
    return nullptr;
}

QString componentFor(const QString &typeWord, List list)
{
    const Row *r = find(typeWord, list);
    if (!r)
        return QString();
    switch (list) {
    case List::Drafts:
        return r->progId;
    case List::LookUp:
        // An empty look-up text means the row has no special one and the common ProgID applies.
        return r->lookUpProgId.isEmpty() ? r->progId : r->lookUpProgId;
    case List::Older:
        return r->olderName;
    }
    return QString();
}

QString progIdOfOlderName(const QString &name)
{
    // Rows without an older name are skipped; otherwise an empty name would match the first of
    // them and return its ProgID.
    for (const Row &r : rows()) {
        if (!r.olderName.isEmpty() && r.olderName.compare(name, Qt::CaseInsensitive) == 0)
            return r.progId;
    }
    return QString();
}

QStringList typeListEntries(List list)
{
    QStringList entries{QString::fromUtf8(AllTypes)};
    // The maintenance record is never offered: its vouchers show under
    // "全部单据" only.
    static const char *const words[] = {
        "进货", "进货退货", "销售", "销售退货", "调拨", "盘点", "盘点报损", "盘点报溢", "付款",
        "收款", "费用开支", "一般收入", "资产购置", "资产变卖", "药品期初数", "应收应付期初数", "资产折旧",
        "药品组装", "药品拆分", "质量验收", "拒收报告", "出库复核", "销货退回", "记帐凭证", "待摊费用摊销",
        "待摊费用发生"};
    for (const char *w : words)
        entries << QString::fromUtf8(w);
    // Keeps "全部单据" and 23 type words. The three cut off are the last ones, which have no older
    // name in rows(), so a word the older build can open has to be inserted before them.
    if (list == List::Older)
        entries = entries.mid(0, 24);
    return entries;
}

} // namespace VoucherTypeTable
