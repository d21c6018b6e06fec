// The voucher type table: every row for the three lists, the type lists.

#include "vouchertypetable.h"

#include <gtest/gtest.h>

using VoucherTypeTable::List;
using VoucherTypeTable::componentFor;

// Asks componentFor() for every word in all three lists. An expected "" means that nothing opens
// the word, since a null QString compares equal to an empty one. The near misses "进货 " with a
// trailing blank and "进" show that words are neither trimmed nor matched by their beginning.
TEST(VoucherTypeTable, EveryTypeWordOpensItsComponentInEachList)
{
    struct Case {
        const char *word;
        const char *drafts;  // also the look-up's, unless given
        const char *older;
        // Stays null in the entries that give three texts, and the look-up is then expected to
        // answer like the drafts. 商品养护 needs all four, because its drafts text is empty while the
        // look-up opens it.
        const char *lookUp = nullptr;
    };
    const Case cases[] = {
        {"调拨调入", "Plumeworkdjdb.clsWORKDJDB~2", "KVTWORKDJDB", "PlumeWorkdjdb.clsWORKDJDB~2"},
        {"调拨调出", "Plumeworkdjdb.clsWORKDJDB~2", "KVTWORKDJDB", "PlumeWorkdjdb.clsWORKDJDB~2"},
        {"调拨", "Plumeworkdjdb.clsWORKDJDB~2", "KVTWORKDJDB", "PlumeWorkdjdb.clsWORKDJDB~2"},
        {"进货", "Plumeworkdjwljh.clsWORKDJWLJH~2", "KVTWORKDJWLJH"},
        {"进货退货", "Plumeworkdjjhth.clsWORKDJJHTH~2", "KVTWORKDJJHTH"},
        {"销售", "Plumeworkdjwlxs.clsWORKDJWLXS~2", "KVTWORKDJWLXS"},
        {"销售退货", "Plumeworkdjxsth.clsWORKDJXSTH~2", "KVTWORKDJXSTH"},
        {"盘点", "Plumeworkdjpd.clsWORKDJPD~2", "KVTWORKDJPD"},
        {"盘点报损", "Plumeworkdjpdbs.clsWORKDJPDBS~2", "KVTWORKDJPDBS"},
        {"盘点报溢", "Plumeworkdjpdby.clsWORKDJPDBY~2", "KVTWORKDJPDBY"},
        {"收款", "Plumeworkdjsk.clsWORKDJSK~2", "KVTWORKDJSK"},
        {"付款", "Plumeworkdjfk.clsWORKDJFK~2", "KVTWORKDJFK"},
        {"费用开支", "Plumeworkdjfykz.clsWORKDJFYKZ~2", "KVTWORKDJFYKZ"},
        {"一般收入", "Plumeworkdjybsr.clsWORKDJYBSR~2", "KVTWORKDJYBSR"},
        {"药品期初数", "Plumeworkdjhpqc.clsWORKDJHPQC~2", "KVTWORKDJHPQC"},
        {"应收应付期初数", "Plumeworkdjsfqc.clsWORKDJSFQC~2", "KVTWORKDJSFQC"},
        {"资产购置", "Plumeworkdjzcgz.clsWORKDJZCGZ~2", "KVTWORKDJZCGZ"},
        {"资产变卖", "Plumeworkdjzcbm.clsWORKDJZCBM~2", "KVTWORKDJZCBM"},
        {"资产折旧", "Plumeworkdjzczj.clsWORKDJZCZJ~2", "KVTWORKDJZCZJ"},
        {"药品组装", "Plumeworkdjhpzz.clsWORKDJHPZZ~2", "KVTWORKDJHPZZ"},
        {"药品拆分", "Plumeworkdjhpcf.clsWORKDJHPCF~2", "KVTWORKDJCF"},
        {"质量验收", "Plumeworkdjzlys.clsWORKDJZLYS~2", "KVTWORKDJZLYS"},
        {"拒收报告", "Plumeworkdjhpjs.clsWORKDJHPJS~2", "KVTWORKDJHPJS"},
        {"出库复核", "Plumeworkdjhpfh.clsWORKDJHPFH~2", "KVTWORKDJHPFH"},
        {"销货退回", "Plumeworkdjsaleback.clsWORKDJSALEBACK~2", "KVTWORKDJSALEBACK"},
        // The maintenance record: the look-up only.
        {"商品养护", "", "", "PlumeZJyh.clsZJYH~2"},
        // The accounting vouchers: not in the older build.
        {"记帐凭证", "PlumeworkdjJzpz.clsWORKDJJzpz~2", ""},
        {"待摊费用摊销", "PlumeworkdjFytx.clsWORKDJFytx~2", ""},
        {"待摊费用发生", "PlumeworkdjFyfs.clsWORKDJFyfs~2", ""},
        // Nothing opens these, in no list.
        {"物流月结", "", ""}, {"钱流月结", "", ""}, {"资产负债", "", ""}, {"", "", ""},
        {"进货 ", "", ""}, {"进", "", ""}, {"JH", "", ""},
        // A word containing the transfer word anywhere is a transfer.
        {"旧调拨单", "Plumeworkdjdb.clsWORKDJDB~2", "KVTWORKDJDB", "PlumeWorkdjdb.clsWORKDJDB~2"},
    };
    for (const Case &c : cases) {
        const QString word = QString::fromUtf8(c.word);
        EXPECT_EQ(componentFor(word, List::Drafts), QString::fromUtf8(c.drafts)) << c.word;
        EXPECT_EQ(componentFor(word, List::LookUp), QString::fromUtf8(c.lookUp ? c.lookUp : c.drafts)) << c.word;
        EXPECT_EQ(componentFor(word, List::Older), QString::fromUtf8(c.older)) << c.word;
    }
    // The loop cannot notice a table row that no case names. This count fails when a row is added
    // or removed, as a reminder to adjust the cases too.
    EXPECT_EQ(VoucherTypeTable::rows().size(), 27);
}

// Covers the way back from name to ProgID. The transfer row has two spellings, and the common one
// is expected, not the look-up's own.
TEST(VoucherTypeTable, OlderNamesLeadToTheComponentsProgIds)
{
    EXPECT_EQ(VoucherTypeTable::progIdOfOlderName("KVTWORKDJWLJH"), "Plumeworkdjwljh.clsWORKDJWLJH~2");
    EXPECT_EQ(VoucherTypeTable::progIdOfOlderName("kvtworkdjcf"), "Plumeworkdjhpcf.clsWORKDJHPCF~2");
    EXPECT_EQ(VoucherTypeTable::progIdOfOlderName("KVTWORKDJDB"), "Plumeworkdjdb.clsWORKDJDB~2");
    // The row for 药品拆分 carries KVTWORKDJCF, without the HP that its ProgID has, so the name formed
    // after the ProgID is unknown and gives an empty text.
    EXPECT_EQ(VoucherTypeTable::progIdOfOlderName("KVTWORKDJHPCF"), "");
    EXPECT_EQ(VoucherTypeTable::progIdOfOlderName(""), "");
}

// The order is part of what is checked, because the older list is cut from the full one by
// position.
TEST(VoucherTypeTable, TypeListsHoldTheirEntriesInOrder)
{
    const QStringList all = VoucherTypeTable::typeListEntries(List::Drafts);
    EXPECT_EQ(all.join(','),
              QString::fromUtf8("全部单据,进货,进货退货,销售,销售退货,调拨,盘点,盘点报损,盘点报溢,付款,收款,费用开支,"
                                "一般收入,资产购置,资产变卖,药品期初数,应收应付期初数,资产折旧,药品组装,药品拆分,"
                                "质量验收,拒收报告,出库复核,销货退回,记帐凭证,待摊费用摊销,待摊费用发生"));
    // The look-up can open 商品养护 but gets the same entries as the drafts, so that word is missing
    // from its list as well.
    EXPECT_EQ(VoucherTypeTable::typeListEntries(List::LookUp), all);
    // 24 entries are the one for all types and 23 words, ending with 销货退回; the three accounting
    // words after it fall away.
    EXPECT_EQ(VoucherTypeTable::typeListEntries(List::Older), all.mid(0, 24));
}
