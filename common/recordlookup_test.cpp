/*
 * Checks the lookups of goods, warehouses, partners, staff, accounts and batches against rows that
 * each test inserts itself. The small helpers write the rows by plain SQL; the batch test posts
 * ledger lines instead. The lookups answer through reference arguments, so most tests fill these
 * with marker values first: a marker that survives shows that the lookup left the argument alone,
 * an empty text that it cleared it. Most cases stand in tables that one loop runs through.
 */
#include "common/ledgertesting.h"
#include "common/recordlookup.h"

using namespace mOften;

namespace {

// Runs one statement on the connection of a clsSuperData that has first been given a trivial
// query. The values bind to the "?" marks in order; the default empty list suits statements that
// carry their values as literals.
void exec(const QString &sql, const VariantList &params = {})
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT 1"));
    sd.Cn()->Execute(sql, params);
}

// The path lists the identities (MyID) of the accounts above, from the top down and joined by a
// backslash, without the account's own. 工行 has "1\3": 资产合计 (1), then 银行存款 (3). A top-level account
// has an empty path.
void account(const char *id, const char *code, const char *name, const char *path)
{
    exec(QStringLiteral("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES (?, ?, ?, ?)"),
         {QString::fromUtf8(id), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(path)});
}

// A chart with the four categories' anchors, a second 营业费用 under another
// top-level account, and an identity (110) that holds the anchor's (11).
void chart()
{
    account("1", "1", "资产合计", "");
    account("2", "1001", "现金", "1");
    account("3", "1002", "银行存款", "1");
    account("4", "1002.01", "工行", "1\\3");
    account("5", "1501", "固定资产", "1");
    account("6", "1501.01", "房屋", "1\\5");
    account("10", "5", "支出类", "");
    account("11", "501", "营业费用", "10");
    account("12", "501.01", "运费", "10\\11");
    account("13", "502", "管理费用", "10");
    account("14", "503", "财务费用", "10");
    account("110", "509", "其他支出", "10");
    // The path "10\110" begins with the text "10\11", the path of the accounts under 营业费用. Only a
    // comparison of whole identities keeps 杂项 out of the expense accounts.
    account("111", "509.01", "杂项", "10\\110");
    account("20", "6", "收入类", "");
    account("21", "601", "营业外收入", "20");
    account("22", "601.01", "罚款收入", "20\\21");
    account("30", "2", "负债类", "");
    account("31", "201", "营业费用", "30");
    account("32", "201.01", "其他运费", "30\\31");
    account("33", "202", "现金", "30");
    // Two accounts share the code 9999, so that a lookup by this code is ambiguous.
    account("40", "9999", "甲", "30");
    account("41", "9999", "乙", "30");
}

class Lookups : public LedgerTest
{
};

} // namespace

TEST_F(Lookups, ResolveBaseRecordByCodeThenNameInTheFourTablesOnly)
{
    // The fourth warehouse is named "C2", which is also the code of two others. Typing C2
    // therefore finds two codes and exactly one name, and a fall back to the name would show up as
    // a result.
    exec("INSERT INTO BaseCk (CkBm, CkMc, NetId) VALUES ('C1', '一号库', 'N1'), ('C2', '二号库', 'N1'), "
         "('C2', '三号库', 'N2'), ('C7', 'C2', 'N1')");
    // W1 and W2 share a name but not a licence, so the licence tells which row was taken. W3 has a
    // Null licence, expected as empty text.
    exec("INSERT INTO BaseDw (Dwbm, DwMc, XkZh) VALUES ('W1', '甲公司', 'L1'), ('W2', '甲公司', 'L2'), ('W3', '乙公司', NULL)");
    exec("INSERT INTO BaseZy (ZyBm, ZyMc) VALUES ('Z1', '张三')");
    // The Null discount is expected as 0 and the text "30天" as the number 30.
    exec("INSERT INTO BaseHp (hpBm, HpMc, HpSubDw, HpDw, HpDj, HpZk, HpGG, Hpcxq, Hppzwh, Hpcd, HpYsZl, xsdw) VALUES "
         "('H1', '阿莫西林', '1盒=10板', '盒', 12.5, NULL, '0.25g*24', '30天', '国药准字H1', '某厂', '药品类', '板')");

    // Marker values for every field. A case that resolves nothing must return all of them
    // unchanged.
    const BaseRecord keep{"code?", "extra?", "unit?", 7, 8, "spec?", 9, "appr?", "maker?", "kind?", "sales?"};
    BaseRecord goods{"H1", "1盒=10板", "盒", 12.5, 0, "0.25g*24", 30, "国药准字H1", "某厂", "药品类", "板"};
    // Warehouses and partners fill only code and extra (here NetId or XkZh); the other fields must
    // keep their markers.
    BaseRecord one = keep;
    one.code = "C1";
    one.extra = "N1";
    BaseRecord partner = keep;
    partner.code = "W1";
    partner.extra = "L1";
    BaseRecord noLicence = keep;
    noLicence.code = "W3";
    noLicence.extra = "";
    BaseRecord staff = keep;
    staff.code = "Z1";

    struct Case { const char *typed, *code, *name, *table, *result; BaseRecord expected; };
    // The last three cases name a column or table outside the accepted combinations. The table
    // text must be matched as a whole, so "BaseCK WHERE 1=1 --" is refused although it begins with
    // a known name.
    const Case cases[] = {
        {"C1", "ckbm", "ckmc", "BaseCK", "一号库", one},
        {"一号库", "CkBm", "CkMc", "baseck", "一号库", one},     // names of table and columns without case
        {"C2", "ckbm", "ckmc", "BaseCK", "", keep},             // a code held twice resolves nothing, not even by name
        {"甲公司", "dwbm", "dwmc", "BaseDW", "甲公司", partner}, // a name takes its first row
        {"乙公司", "dwbm", "dwmc", "BaseDW", "乙公司", noLicence},
        {"Z1", "zybm", "zymc", "BaseZY", "张三", staff},         // staff: code only
        {"阿莫西林", "hpbm", "hpmc", "BaseHP", "阿莫西林", goods},
        {"nobody", "zybm", "zymc", "BaseZY", "", keep},
        {"C1", "dwbm", "dwmc", "BaseCK", "", keep},             // columns of another table
        {"C1", "ckbm", "ckmc", "BaseCK WHERE 1=1 --", "", keep},
        {"admin", "UserID", "UserName", "Login_User", "", keep},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that nothing written by one case can pass for the result
        // of the next.
        BaseRecord r = keep;
        EXPECT_EQ(ResolveBaseRecord(QString::fromUtf8(c.typed), c.code, c.name, c.table, r), QString::fromUtf8(c.result))
            << c.typed << " in " << c.table;
        const BaseRecord &e = c.expected;
        EXPECT_EQ(QStringList({r.code, r.extra, r.mainUnit, r.packSize, r.approvalNumber, r.manufacturer,
                               r.acceptanceKind, r.salesUnit}),
                  QStringList({e.code, e.extra, e.mainUnit, e.packSize, e.approvalNumber, e.manufacturer,
                               e.acceptanceKind, e.salesUnit}))
            << c.typed << " in " << c.table;
        EXPECT_EQ(QList<double>({r.price, r.discount, r.urgingDays}), QList<double>({e.price, e.discount, e.urgingDays}))
            << c.typed << " in " << c.table;
    }
}

TEST_F(Lookups, ResolveAccountWithinCategories)
{
    chart();
    struct Case { const char *typed, *category, *name, *code, *top, *level2; };
    // The columns are typed text, category, then the expected name, code, top-level name and
    // second-level name. An empty name means refused. 工行 with path "1\3" gives 资产合计 and 银行存款; 现金
    // with path "1" stands on the second level itself and gives its own name there.
    const Case cases[] = {
        {"现金", "付款方式", "现金", "1001", "资产合计", "现金"},      // first 现金: directly under the top
        {"202", "付款方式", "现金", "202", "负债类", "现金"},          // every 现金 is a payment method
        {"工行", "付款方式", "工行", "1002.01", "资产合计", "银行存款"},
        {"1002", "付款方式", "银行存款", "1002", "资产合计", "银行存款"}, // the anchor itself
        {"房屋", "付款方式", "", "", "", ""},
        {"房屋", "固定资产", "房屋", "1501.01", "资产合计", "固定资产"},
        {"运费", "费用类型", "运费", "501.01", "支出类", "营业费用"},
        {"503", "费用类型", "财务费用", "503", "支出类", "财务费用"},
        {"其他运费", "费用类型", "", "", "", ""},                     // 营业费用 of another top-level account
        {"杂项", "费用类型", "", "", "", ""},                         // 110 holds 11, but is not 11
        {"罚款收入", "收入类型", "罚款收入", "601.01", "收入类", "营业外收入"},
        {"运费", "收入类型", "", "", "", ""},
        {"资产合计", "", "资产合计", "1", "", ""},                    // top level: no names
        {"其他运费", "其他", "其他运费", "201.01", "负债类", "营业费用"}, // any other category: the whole chart
        {"9999", "", "", "", "", ""},                                // a code held twice
    };
    for (const Case &c : cases) {
        QString code = "code?", top = "top?", level2 = "level2?";
        const QString name = ResolveAccount(QString::fromUtf8(c.typed), QString::fromUtf8(c.category), code, top, level2);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.typed << " / " << c.category;
        // A refused account must leave all three outputs untouched, unlike an accepted top-level
        // account, which sets both level names to empty.
        if (name.isEmpty()) {
            EXPECT_EQ(QStringList({code, top, level2}), QStringList({"code?", "top?", "level2?"})) << c.typed;
            continue;
        }
        EXPECT_EQ(QStringList({code, top, level2}),
                  QStringList({QString::fromUtf8(c.code), QString::fromUtf8(c.top), QString::fromUtf8(c.level2)}))
            << c.typed << " / " << c.category;
    }
}

TEST_F(Lookups, MissingAnchorsAllowNothing)
{
    chart();
    // The accounts below the deleted ones stay in the table. 营业费用 also stays, but without 支出类
    // above it there is no expense anchor left.
    exec("DELETE FROM BaseHjkm WHERE Kmmc IN ('营业外收入', '支出类')");
    // An anchor without identity matches nothing either.
    exec("UPDATE BaseHjkm SET MyID = '' WHERE Kmmc = '银行存款'");
    QString code, top, level2;
    EXPECT_EQ(ResolveAccount("罚款收入", "收入类型", code, top, level2), "");
    EXPECT_EQ(ResolveAccount("运费", "费用类型", code, top, level2), "");
    EXPECT_EQ(ResolveAccount("工行", "付款方式", code, top, level2), "");
    // 资产合计 has an empty path, which would equal the emptied identity of 银行存款 if the two were
    // simply compared.
    EXPECT_EQ(ResolveAccount("资产合计", "付款方式", code, top, level2), "");
    // 现金 is accepted by its own name, so the lost identity of 银行存款 does not touch it.
    EXPECT_EQ(ResolveAccount("现金", "付款方式", code, top, level2), "现金");
}

TEST_F(Lookups, AccountPathNames)
{
    chart();
    struct Case { const char *path; bool answer; const char *first, *second; };
    // Only the first two identities of a path are named, each in its own place: in "1\999\4" the
    // unknown 999 leaves the second name empty and 4 does not move up. The answer is true as soon
    // as one of the two is found.
    const Case cases[] = {
        {"", false, "", ""},
        {"1", true, "资产合计", ""},
        {"999", false, "", ""},
        {"1\\3", true, "资产合计", "银行存款"},
        {"1\\999\\4", true, "资产合计", ""},
        {"999\\3", true, "", "银行存款"},
    };
    for (const Case &c : cases) {
        // Both markers must be overwritten in every case, also when the answer is false.
        QString first = "x", second = "y";
        EXPECT_EQ(GetAccountPathNames(QString::fromUtf8(c.path), first, second), c.answer) << c.path;
        EXPECT_EQ(QStringList({first, second}), QStringList({QString::fromUtf8(c.first), QString::fromUtf8(c.second)}))
            << c.path;
    }

    // Each row holds the path, the name passed along with it and the expected result. An empty
    // path takes the passed name, a known first identity takes that account's name, and an unknown
    // one leaves the variable as it was, still answering true.
    const char *const byPath[][3] = {{"", "支出类", "支出类"}, {"1\\3", "支出类", "资产合计"}, {"999\\3", "支出类", "kept"}};
    for (auto &c : byPath) {
        QString name = "kept";
        EXPECT_TRUE(GetAccountNameByPath(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), name));
        EXPECT_EQ(name, QString::fromUtf8(c[2])) << c[0];
    }
}

TEST_F(Lookups, PartnerAndOwnCompanyDetails)
{
    // No company row has been inserted yet, so both calls must leave the four values alone.
    QString name = "n", address = "a", tel = "t", licence = "l";
    GetOwnCompanyDetails(name, address, tel, licence);
    GetPartnerDetails("甲公司", address, tel, licence);
    EXPECT_EQ(QStringList({name, address, tel, licence}), QStringList({"n", "a", "t", "l"}));

    exec("INSERT INTO Login_Self (Unit, Dz, tel, XkZh) VALUES ('本公司', '北京路1号', NULL, 'XK1'), ('另一行', '', '', '')");
    exec("INSERT INTO BaseDw (Dwbm, DwMc, dwdz, dwtel, XkZh) VALUES ('W1', '甲公司', '上海', '021', NULL), "
         "('W2', '甲公司', '广州', '020', 'L2')");
    GetOwnCompanyDetails(name, address, tel, licence);
    EXPECT_EQ(QStringList({name, address, tel, licence}), QStringList({"本公司", "北京路1号", "", "XK1"}));
    // The three variables still hold the own company's details. The expected empty licence shows
    // that the Null of the first 甲公司 row replaces "XK1" and that the second row's "L2" is not
    // used.
    GetPartnerDetails("甲公司", address, tel, licence);
    EXPECT_EQ(QStringList({address, tel, licence}), QStringList({"上海", "021", ""}));
}

TEST_F(Lookups, FindGoodsByBarcodeNeedsExactlyOneGoodsItem)
{
    // H2 and H3 share a barcode. The urging days of H1 are stored with a leading blank and must
    // still read as 45.
    exec("INSERT INTO BaseHp (hpBm, HpMc, HpSubDw, HpDw, HpDj, HpZk, HpGG, Hpcxq, Hppzwh, Hpcd, HpYsZl, xsdw, hpcodebar) "
         "VALUES ('H1', '阿莫西林', '1盒=10板', '盒', 12.5, 95, '0.25g', ' 45', 'P1', '某厂', '药品类', '板', '690001'), "
         "('H2', '维C', '', '瓶', 3, 100, '', NULL, '', '', '非药品类', '瓶', '690002'), "
         "('H3', '维E', '', '瓶', 3, 100, '', NULL, '', '', '非药品类', '瓶', '690002')");
    BaseRecord r;
    EXPECT_EQ(FindGoodsByBarcode("690001", r), "阿莫西林");
    EXPECT_EQ(QStringList({r.code, r.extra, r.mainUnit, r.packSize, r.approvalNumber, r.manufacturer,
                           r.acceptanceKind, r.salesUnit}),
              QStringList({"H1", "1盒=10板", "盒", "0.25g", "P1", "某厂", "药品类", "板"}));
    EXPECT_EQ(QList<double>({r.price, r.discount, r.urgingDays}), QList<double>({12.5, 95, 45}));

    // One barcode belongs to two items, the other to none. Both must empty the record, whereas
    // ResolveBaseRecord leaves it as it was when nothing resolves.
    for (const char *code : {"690002", "000000"}) {
        // Starts as a copy of the filled H1 record, so that empty fields can only come from the
        // call.
        BaseRecord cleared = r;
        EXPECT_EQ(FindGoodsByBarcode(code, cleared), "") << code;
        EXPECT_EQ(QStringList({cleared.code, cleared.extra, cleared.mainUnit, cleared.salesUnit}),
                  QStringList({"", "", "", ""}));
        EXPECT_EQ(QList<double>({cleared.price, cleared.discount, cleared.urgingDays}), QList<double>({0, 0, 0}));
    }
}

TEST_F(Lookups, BatchDetailsFromTheFirstInboundRowOfAnyUnit)
{
    // A null batch pointer becomes a Null value, not an empty text. Quantity and role have
    // defaults because only a few lines depend on them.
    auto line = [](const char *type, const char *batch, const char *expiry, const char *approval, const char *unit,
                   double qty = 1, const char *role = "") {
        LedgerLine l;
        l.djlx = QString::fromUtf8(type);
        l.ph = batch ? Variant(QString::fromUtf8(batch)) : Variant();
        l.hpyxq = QString::fromUtf8(expiry);
        l.hppzwh = QString::fromUtf8(approval);
        l.unitid = QString::fromUtf8(unit);
        l.hpsl = qty;
        l.cklx = QString::fromUtf8(role);
        return l;
    };
    // The rows that must not count come first, each with its own date and approval text. If one
    // were accepted, its values would appear in place of 2025-01-31 and "P-A".
    post(line("销售", "A", "2030-01-01", "sold", "U1"));                 // not inbound
    post(line("药品期初数", "A", "2029-01-01", "negative", "U1", -5));    // not inbound
    post(line("药品组装", "A", "2028-01-01", "material", "U1", 1, "原料"));
    post(line("进货", "A", "2025-01-31", "P-A", "U2"));                  // another unit's rows count
    // A later receipt of the same batch, in the unit U1. It must not displace the earlier one of
    // U2.
    post(line("进货", "A", "2026-01-31", "P-A2", "U1"));
    post(line("销售退货", nullptr, "2027-03-01", "P-none", "U1"));       // no batch: the empty batch
    post(line("调拨调入", "T", "2027-03-01", "P-T", "U1"));               // a transfer is no receipt
    // The role decides for assembly and splitting: a finished product (成品) comes in, while the
    // material (原料) of the assembly above does not.
    post(line("药品拆分", "S", "2024-05-01", "P-S", "U1", 1, "成品"));

    struct Case { const char *batch, *expiry, *approval; };
    const Case cases[] = {{"A", "2025-01-31", "P-A"}, {"", "2027-03-01", "P-none"}, {"T", "", ""},
                          {"S", "2024-05-01", "P-S"}, {"never", "", ""}};
    for (const Case &c : cases) {
        // A batch without an inbound row must clear both markers.
        QString expiry = "x", approval = "y";
        GetBatchDetails("HP1", "阿莫西林", QString::fromUtf8(c.batch), expiry, approval);
        EXPECT_EQ(QStringList({expiry, approval}), QStringList({QString::fromUtf8(c.expiry), QString::fromUtf8(c.approval)}))
            << c.batch;
    }
}
