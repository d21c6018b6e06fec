// The tables of the shell core, the base data it prepares and the voucher
// lines, with the rows that ship with the database.

#include "connection.h"
#include "schema.h"

namespace Schema {

namespace {

using T = ColumnType;

// Turns a list of names into columns that are all Text, in the order given and with an empty third
// member. Tables that mix types call it for each run of text columns and append the others in
// between, so the order of the calls becomes the order of the columns.
QList<Column> textColumns(const QStringList &names)
{
    QList<Column> cols;
    for (const QString &n : names)
        cols.append(Column{n, T::Text, QString()});
    return cols;
}

// Names the index after its table and columns in lower case, so {"djlx", "unitid", "djrq"} on
// warehouse becomes ix_warehouse_djlx_unitid_djrq. The table name has to be part of it because
// index names are shared across an SQLite database, and warehouse and warehouse_cg both index djlx
// with djrq. The caller repeats the table name by hand, and it must match the Table that the index
// is put into, as nothing here compares them.
Index index(const QString &table, const QStringList &columns)
{
    return Index{QStringLiteral("ix_%1_%2").arg(table.toLower(), columns.join(QLatin1Char('_')).toLower()), columns, false};
}

// The voucher line: posted rows in warehouse, drafts in warehouse_cg.
QList<Column> voucherLineColumns()
{
    // Both voucher tables take this one list, so a column added or retyped here changes posted
    // lines and drafts alike and the two keep the same shape. Quantities, prices and amounts are
    // Double, while djrq is a DateTime and hpyxq, ysrq and scrq are plain Dates. The last column,
    // index, is a reserved word in SQL and has to be quoted in statements.
    const QList<Column> cols = {
        {"djid", T::Text, {}},     {"myid", T::Text, {}},     {"djlx", T::Text, {}},
        {"djbm", T::Text, {}},     {"djrq", T::DateTime, {}}, {"netid", T::Text, {}},
        {"netmc", T::Text, {}},    {"unitid", T::Text, {}},   {"unit", T::Text, {}},
        {"dwbm", T::Text, {}},     {"dwmc", T::Text, {}},     {"xkzh", T::Text, {}},
        {"ckbm", T::Text, {}},     {"ckmc", T::Text, {}},     {"cklx", T::Text, {}},
        {"fhckbm", T::Text, {}},   {"fhckmc", T::Text, {}},   {"fhcklx", T::Text, {}},
        {"zybm", T::Text, {}},     {"zymc", T::Text, {}},     {"fjr", T::Text, {}},
        {"fkfs", T::Text, {}},     {"fkje", T::Double, {}},   {"kmzc", T::Text, {}},
        {"kmmc", T::Text, {}},     {"bz", T::Text, {}},
        {"hpbm", T::Text, {}},     {"hpmc", T::Text, {}},     {"hpgg", T::Text, {}},
        {"hpcd", T::Text, {}},     {"hpdw", T::Text, {}},     {"hpmaindw", T::Text, {}},
        {"hpsubdw", T::Text, {}},  {"hpsl", T::Double, {}},   {"hpdj", T::Double, {}},
        {"hpje", T::Double, {}},   {"hpzk", T::Double, {}},   {"hpjs", T::Double, {}},
        {"shpsl", T::Double, {}},  {"shpdj", T::Double, {}},  {"ph", T::Text, {}},
        {"hpyxq", T::Date, {}},    {"hpcxq", T::Double, {}},  {"hppzwh", T::Text, {}},
        {"hpyszl", T::Text, {}},   {"hpcodebar", T::Text, {}}, {"hpxx", T::Text, {}},
        {"fylx", T::Text, {}},     {"fyje", T::Double, {}},   {"zcbm", T::Text, {}},
        {"zcmc", T::Text, {}},     {"zckmzc", T::Text, {}},   {"zckmmc", T::Text, {}},
        {"fkbm", T::Text, {}},     {"fybm", T::Text, {}},     {"ysrq", T::Date, {}},
        {"lv", T::Text, {}},       {"hgz", T::Text, {}},      {"zcsb", T::Text, {}},
        {"bgsh", T::Text, {}},     {"info", T::Text, {}},     {"bzinfo", T::Text, {}},
        {"scrq", T::Date, {}},     {"ckdd", T::Text, {}},     {"index", T::Double, {}},
    };
    return cols;
}

// Captions of the start menu offered as default start programs, in the
// order the settings window lists them.
const char *const startPrograms[] = {
    "编辑草稿", "查 阅", "库存查询", "报警查询", "往来单位应收应付", "进货情况分析", "销售情况分析",
    "利润分析", "总结费用开支", "总结一般收入", "总结固定资产", "商品养护检查记录", "药品催销表",
    "GSP管理记录", "公文处理", "会议安排", "车辆管理", "考勤管理", "互联网浏览器", "订阅邮件", "电子邮箱",
    "中英文ICQ", "个人日历", "个人名片夹", "个人密码维护", "仓库", "往来单位", "人力资源", "车辆", "汇率",
    "设置报警", "设置服务器地址", "通讯设置", "设置文件接收目录", "设置工具栏", "设置默认启动程序",
    "售后服务及投诉", "版权声明", "系统初始化", "数据库压缩", "数据整理备份", "用户权限", "操作日志",
    "药品期初数", "进货", "进货退货", "销售", "销售退货", "调拨", "盘点,自动盘盈盘亏", "盘点报损",
    "盘点报溢", "药品组装", "药品拆分", "应收应付期初数", "付款", "收款", "费用开支", "一般收入",
    "固定资产购置", "固定资产变卖", "固定资产折旧", "POS机设置", "POS机销售", "商品拒收报告单",
    "商品质量验收单", "商品出库复核单", "销货退回商品台帐", "月 结", "反月结",
    "GSP达标企业(批发)验收细则", "GSP合格企业(批发)验收细则", "GSP达标企业(零售)验收细则", "创建政策法规",
    "查阅政策法规", "创建信息简报", "查阅信息简报", "创建单位备忘录", "查阅单位备忘录", "广告", "商业信息",
    "综合信息", "行业信息", "股市行情", "体育新闻", "药品", "药品型号", "药品规格", "现金银行", "费用类型",
    "收入类型", "固定资产", "内容", "索引", "搜索"};

// Toolbar buttons offered: (caption, shown). The first seven are shown.
struct ToolButton {
    // Written to both Key and Caption of the toolbar row.
    const char *caption;
    // Goes into the Tag column unchanged: 1 for a shown button, 0 for one that is only offered.
    int tag;
};
// The position in this array gives a button both its Index and its Image number, 1 to 25. A button
// inserted in the middle therefore shifts the image numbers of all that follow; 编辑草稿, the third
// entry, gets 3 for both.
const ToolButton toolButtons[] = {
    {"进货", 1},       {"销售", 1},       {"编辑草稿", 1},   {"查 阅", 1},      {"库存查询", 1},
    {"往来单位", 1},   {"退出系统", 1},   {"进货退货", 0},   {"销售退货", 0},   {"POS机销售", 0},
    {"调拨", 0},       {"盘点,自动盘盈盘亏", 0}, {"收款", 0}, {"付款", 0},       {"费用开支", 0},
    {"利润分析", 0},   {"销售情况分析", 0}, {"进货情况分析", 0}, {"报警查询", 0},  {"仓库", 0},
    {"人力资源", 0},   {"电子邮箱", 0},   {"个人日历", 0},   {"月 结", 0},      {"用户权限", 0}};

// Fills TSDZ_SetActive with one row for each caption, numbered from 1 in array order. Tag is 0
// throughout, so nothing starts by default until a row is set to 1. FrmStartUp looks up both the
// right code and the start item by Key, so a caption here must match the menu's spelling exactly,
// including inner spaces as in "查 阅".
void seedSetActive(Connection &cn)
{
    int index = 1;
    for (const char *caption : startPrograms) {
        // The captions are Chinese text in plain char literals, which a Latin-1 conversion would
        // garble.
        QString c = QString::fromUtf8(caption);
        cn.Execute(QStringLiteral("INSERT INTO TSDZ_SetActive (\"Index\", \"Key\", Caption, Tag) VALUES (?, ?, ?, 0)"),
                   {index++, c, c});
    }
}

// Works like seedSetActive, but takes Tag from the array and also fills Image and Style, the
// latter with 0 for every button.
void seedToolBar(Connection &cn)
{
    int index = 1;
    for (const ToolButton &b : toolButtons) {
        QString c = QString::fromUtf8(b.caption);
        cn.Execute(QStringLiteral("INSERT INTO TSDZ_ToolBar (\"Index\", \"Key\", Caption, Image, Style, Tag) "
                                  "VALUES (?, ?, ?, ?, 0, ?)"),
                   {index, c, c, index, b.tag});
        // Counted up after the statement and not among its parameters, because index is bound
        // twice there and Index and Image must get the same number.
        ++index;
    }
}

} // namespace

void registerCoreTables()
{
    // Makes repeated calls harmless: the second and later ones return without registering
    // anything. The flag is set before the first registerTable(), so a call made during
    // registration returns as well. Tables have to be registered by the time
    // ProcessConnection::get() opens the file and brings the schema up to date, or that pass does
    // not include them.
    static bool done = false;
    if (done)
        return;
    done = true;

    // The two empty lists at the end mean that this table gets neither indexes nor starting rows.
    registerTable(Table{"Login_Self",
                        textColumns({"temp", "netid", "unitid", "NetMc", "Sjdw", "topid", "apply", "Unit",
                                     "ServerID", "UserName", "Dz", "tel", "fax", "Email", "web", "hy", "lxr",
                                     "postbm", "XkZh", "pathname", "ApplyNumber", "ApplyID"}),
                        {},
                        {}});
    // Three separate single-column indexes, so a lookup by user id, by name or by unit can each
    // use its own.
    registerTable(Table{"Login_User",
                        textColumns({"UserID", "UserName", "PassWord", "power", "Tag", "NetId", "NetMc", "UnitID",
                                     "unit", "dwzl"}),
                        {index("Login_User", {"UserID"}), index("Login_User", {"UserName"}),
                         index("Login_User", {"UnitID"})},
                        {}});

    registerTable(Table{"BaseCar",
                        textColumns({"Carbm", "CarMc", "CarNumber", "carfeel", "CarUseTag", "carlx"}),
                        {index("BaseCar", {"Carbm"}), index("BaseCar", {"CarMc"})},
                        {}});
    registerTable(Table{"BaseCk",
                        textColumns({"MyID", "CkBm", "CkMc", "unit", "ckzl", "NetMc", "NetId", "unitid"}),
                        {index("BaseCk", {"MyID"}), index("BaseCk", {"CkBm"}), index("BaseCk", {"CkMc"})},
                        {}});
    {
        // Built in pieces because Sygd is the one Double among text columns and keeps its place
        // between dwtel and XkZh. The enclosing braces limit cols to this table, so the name can
        // be used again for BaseHp.
        QList<Column> cols = textColumns({"MyID", "Dwbm", "DwMc", "dwsh", "dwyh", "dwlxr", "dwtel"});
        cols.append(Column{"Sygd", T::Double, {}});
        cols += textColumns({"XkZh", "dwdz", "bz", "dwzl"});
        registerTable(Table{"BaseDw", cols,
                            {index("BaseDw", {"MyID"}), index("BaseDw", {"Dwbm"}), index("BaseDw", {"DwMc"})},
                            {}});
    }
    registerTable(Table{"BaseZy",
                        textColumns({"MyID", "ZyBm", "ZyMc", "ssbm", "zytel", "zydz", "bz", "zyzl"}),
                        {index("BaseZy", {"MyID"}), index("BaseZy", {"ZyBm"}), index("BaseZy", {"ZyMc"})},
                        {}});
    {
        QList<Column> cols = textColumns({"MyID", "hpBm", "HpMc", "HpZl", "HpXh", "HpGG", "HpDw", "HpSubDw", "xsdw"});
        cols.append(Column{"HpDj", T::Double, {}});
        cols.append(Column{"HpZk", T::Double, {}});
        // Hpcxq is Text here, while hpcxq in the voucher lines is Double, so a value carried from
        // the goods record to a line goes from text to number.
        cols += textColumns({"Hpcd", "Hpcxq", "Hppzwh", "HpYsZl", "hpcodebar", "HpXx"});
        cols.append(Column{"bjxs", T::Double, {}});
        cols.append(Column{"bjss", T::Double, {}});
        cols.append(Column{"bjlx", T::Text, {}});
        registerTable(Table{"BaseHp", cols,
                            {index("BaseHp", {"MyID"}), index("BaseHp", {"hpBm"}), index("BaseHp", {"HpMc"}),
                             index("BaseHp", {"hpcodebar"}), index("BaseHp", {"HpZl"})},
                            {}});
    }
    // Kmzl is indexed besides the identity, code and name, as HpZl is for BaseHp.
    registerTable(Table{"BaseHjkm",
                        textColumns({"MyID", "KmBm", "Kmmc", "Kmzl", "Ykzj", "HjPower", "kmjm"}),
                        {index("BaseHjkm", {"MyID"}), index("BaseHjkm", {"KmBm"}), index("BaseHjkm", {"Kmmc"}),
                         index("BaseHjkm", {"Kmzl"})},
                        {}});

    // The columns are written out because their types differ. seedToolBar names all six in its
    // INSERT, so renaming one here means changing the statement there too.
    registerTable(Table{"TSDZ_ToolBar",
                        {{"Index", T::SmallInt, {}},
                         {"Key", T::Text, {}},
                         {"Caption", T::Text, {}},
                         {"Image", T::Text, {}},
                         {"Style", T::Integer, {}},
                         {"Tag", T::SmallInt, {}}},
                        {},
                        seedToolBar});
    // Key and Caption start out equal, but it is Key that FrmStartUp reads, for rows with Tag 1
    // and in the order of Index. Both Index and Tag are SmallInt, which the numbers bound by
    // seedSetActive fit.
    registerTable(Table{"TSDZ_SetActive",
                        {{"Index", T::SmallInt, {}},
                         {"Key", T::Text, {}},
                         {"Caption", T::Text, {}},
                         {"Tag", T::SmallInt, {}}},
                        {},
                        seedSetActive});

    // Indexed by DjLx alone and registered without starting rows, so a reader must cope with
    // finding no format. Left, Right and Index-like names are SQL keywords and are best quoted in
    // statements. ListField is the only LongText column in these tables.
    registerTable(Table{"printformat",
                        {{"DjLx", T::Text, {}},
                         {"PageLx", T::Text, {}},
                         {"SelectH", T::Text, {}},
                         {"FontSize", T::SmallInt, {}},
                         {"Large", T::SmallInt, {}},
                         {"hLineLx", T::SmallInt, {}},
                         {"hLineWidth", T::SmallInt, {}},
                         {"sLineLx", T::SmallInt, {}},
                         {"sLineWidth", T::SmallInt, {}},
                         {"Left", T::SmallInt, {}},
                         {"Right", T::SmallInt, {}},
                         {"Top", T::SmallInt, {}},
                         {"Bottom", T::SmallInt, {}},
                         {"FAlign", T::Text, {}},
                         {"LAlign", T::Text, {}},
                         {"GridWidth", T::SmallInt, {}},
                         {"GridHeight", T::SmallInt, {}},
                         {"ListField", T::LongText, {}}},
                        {index("printformat", {"DjLx"})},
                        {}});

    // Posted lines: numbering (type, unit, day), the number check, closing
    // dates, the voucher and line identities and the batch list.
    registerTable(Table{"warehouse", voucherLineColumns(),
                        {index("warehouse", {"djlx", "unitid", "djrq"}), index("warehouse", {"djbm", "unitid"}),
                         index("warehouse", {"djlx", "djrq"}), index("warehouse", {"djid"}),
                         index("warehouse", {"myid"}), index("warehouse", {"hpbm", "hpmc", "ph"})},
                        {}});
    // Drafts: the draft lists and opening a draft by its identity.
    registerTable(Table{"warehouse_cg", voucherLineColumns(),
                        {index("warehouse_cg", {"djid"}), index("warehouse_cg", {"myid"}),
                         index("warehouse_cg", {"djlx", "djrq"})},
                        {}});
}

} // namespace Schema
