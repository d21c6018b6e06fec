/*
 * Describes the goods rejection window as data for the shared record form. Unlike a record with
 * one date box, it splits the report date into year, month and day, and it prints a card of the
 * one line shown instead of a list. Boxes 0 to 14 belong to the line, 15 is the inspector, 16 to
 * 18 the date and 19 the number; the fields, checks, stamps and focus targets below all go by
 * these numbers.
 */
#include "rejectionspec.h"

#include "gsp/GspRecordFrame/gspbuild.h"

using namespace Gsp;
using namespace Gsp::Build;

namespace RejectionReport {

RecordSpec spec()
{
    RecordSpec s;
    s.progId = QStringLiteral("PlumeWorkDjHpJs.clsWorkDjHpJs");
    s.formName = QStringLiteral("frmWorkDj_HpJs");
    s.caption = u("商品拒收报告单");
    s.typeWord = u("拒收报告");
    s.prefix = QStringLiteral("JSBG");
    s.widthTwips = 8670;
    s.heightTwips = 7320;
    // Grid, line fields, stamp and card all use column names from this list.
    s.columns = QStringLiteral("hpmc hpgg hpsl dwmc ph hpje hpcd hgz hpjs ysrq lv hpxx info bzinfo bz zymc djid myid "
                               "djlx djbm hpyszl djrq netid unitid netmc unit")
                    .split(QLatin1Char(' '));
    s.grid = {column("hpmc", "品名", 1200),       column("hpgg", "规格", 1200),
              column("hpsl", "数量", 700),        column("dwmc", "供货单位", 1200),
              column("ph", "生产批号/中药自定义号", 2000), column("hpje", "金额", 1100),
              column("hpcd", "生产企业", 1200),   column("hgz", "进货凭证", 1000),
              column("hpjs", "抽检数量", 900),    column("ysrq", "检验日期", 1000),
              column("lv", "检验标准", 1100),     column("hpxx", "检验情况与存在问题", 2000),
              column("info", "检验员意见", 2000), column("bzinfo", "检验组意见", 2000),
              column("bz", "质管部门意见", 2000), column("zymc", "检验员", 1000),
              column("djrq", "填单日期", 1000)};

    Box goods = lookUp(button(0, "cmdHp", " 品  名(&H)", "hpmc"), LookUp::Goods, "hp");
    goods.tooltip = u("请填入药品类");
    Box packSize = label(1, "规格", "hpgg");
    packSize.selectAll = true;
    Box amount = decimal(label(5, "金额", "hpje"));
    // Affects the display only: 17 shows as 17.000 while the row keeps 17.
    amount.shownFormat = QStringLiteral("0.000");
    // Opinions may run over several lines, so Enter stays in the box instead of moving to the next
    // one.
    auto opinion = [](int index, const char *caption, const char *col) {
        Box b = label(index, caption, col);
        b.multiLine = true;
        b.enterStays = true;
        return b;
    };
    // The date parts have no column of their own, as together they make up one date. They are
    // changed through the calendar behind cmdTime2, which also renews the number.
    auto part = [](int index, const char *caption) {
        Box b = label(index, caption);
        b.lockedInEdit = true;
        b.selectAll = true;
        b.enterStays = true;
        return b;
    };
    Box number = label(19, "单  号");
    number.enterStays = true;
    Box inspector = lookUp(button(15, "cmdRen", "检验员(&R)"), LookUp::Staff, "zy");
    // Enter leaves the inspector for the goods name, where the next line begins.
    inspector.enterNext = 0;
    // Each box stands at the position of its number, although some are prepared above in another
    // order. Keep it so when inserting one.
    s.boxes = {goods,
               packSize,
               decimal(label(2, "数量", "hpsl")),
               lookUp(button(3, "cmdDw", "供货单位(&W)", "dwmc"), LookUp::Partner, "dw"),
               label(4, "生产批号/中药自定义号", "ph"),
               amount,
               label(6, "生产单位", "hpcd"),
               label(7, "进货凭证", "hgz"),
               decimal(label(8, "抽检数量", "hpjs")),
               calendar(button(9, "cmdTime", "检验日期(&Y)", "ysrq"), false),
               label(10, "检验标准", "lv"),
               opinion(11, "检验情况与存在问题(包括内在、外观质量及包装等)", "hpxx"),
               opinion(12, " 检验员   意  见", "info"),
               opinion(13, " 检验组    意见", "bzinfo"),
               opinion(14, "质管部门   意见", "bz"),
               inspector,
               part(16, "年"),
               part(17, "月"),
               part(18, "日"),
               number};
    // Has to be named here, because box 0, which holds the number in the other records, is the
    // goods name.
    s.numberBox = 19;
    // There is no single date box; the three parts on the next line take its place. The same goes
    // for numberDateBox, and the number still follows the day picked.
    s.dateBox = -1;
    s.dateParts = {16, 17, 18};
    s.dateButtonName = QStringLiteral("cmdTime2");
    s.dateButtonCaption = u("填单日期(&T)");
    s.goodsBox = 0;
    // The line ends at the last opinion. The inspector in box 15 is header and is stamped on the
    // rows instead.
    s.firstLineBox = 0;
    s.lastLineBox = 14;
    s.headerFromRow = {stamp("zymc", 15)};
    s.numberDateBox = -1;

    // The inspection date ysrq is a value of each line here, so lines of one report may differ in
    // it. The category has no box.
    s.lineFields = {text("hpmc", 0),  text("hpgg", 1),   text("dwmc", 3),   text("ph", 4),
                    text("hpcd", 6),  text("hgz", 7),    text("ysrq", 9),   text("lv", 10),
                    text("hpxx", 11), text("info", 12),  text("bzinfo", 13), text("bz", 14),
                    from("hpsl", Source::Number, 2),      from("hpje", Source::Number, 5),
                    from("hpjs", Source::Number, 8),      from("hpyszl", Source::Category)};
    // Partner comes before quantity, so a line lacking both asks for the partner first.
    s.lineChecks = {check(Condition::BoxEmpty, 0, "", "", 0, 0),
                    check(Condition::BoxEmpty, 3, "请输入供货单位", "提示", 64, 3),
                    check(Condition::BoxZero, 2, "请输入药品数量", "提示", 64, 2),
                    check(Condition::BatchEmpty, 4, "请输入生产批号/中药自定义号", "提示", 64, 4)};
    // Stored rows are checked before the inspector, so a report lacking both a batch and an
    // inspector first complains about the batch. The month lock is given the year box, the first
    // of the date parts.
    s.postChecks = {check(Condition::NoStoredLine, -1, "请录入原始数据！", "请注意", 64, 0),
                    check(Condition::NumberUsed, -1, "单据编号重复,请重新输入", "请注意", 0, 0),
                    monthLock(16),
                    linesIncomplete({QStringLiteral("dwmc"), QStringLiteral("ph")},
                                    "记录中生产批号/中药自定义号、供货单位不完整,请重新检查", 0),
                    check(Condition::BoxEmpty, 15, "请输入检验员", "请注意", 64, 15)};
    s.confirmText = posting();
    s.confirmNoFocus = 0;
    // Repeats the pair of headerFromRow: the inspector read from a row on opening is written back
    // on posting.
    s.stamps = {stamp("zymc", 15)};
    s.addFocus = 0;
    s.changeFocus = 0;
    s.deleteFocus = 0;
    s.pickedFocus = 1;
    s.exportFailFocus = 19;

    s.packSizeBox = 1;
    s.producerBox = 6;
    // Fills the quantity only where it is zero: 0 becomes 1, while a 2 already in the box stays 2.
    s.pickedDefaults = {oneWhenZero(2)};
    // Batch and amount belonged to the previous goods and would be wrong for the new ones.
    s.pickedEmptied = {4, 5};

    // Names the exported file too, though no list columns are given.
    s.layout.name = u("医药商品拒收报告单");
    // Ties each cell address to a column of the row shown. Number, report date and inspector are
    // not among them, so the card carries nothing of the header.
    s.card = {{QStringLiteral("B2"), QStringLiteral("hpmc"), u("品名")},
              {QStringLiteral("E2"), QStringLiteral("hpgg"), u("规格")},
              {QStringLiteral("G2"), QStringLiteral("hpsl"), u("数量")},
              {QStringLiteral("B3"), QStringLiteral("dwmc"), u("供货单位")},
              {QStringLiteral("F3"), QStringLiteral("ph"), u("生产批号/中药自定义号")},
              {QStringLiteral("B4"), QStringLiteral("hpje"), u("金额")},
              {QStringLiteral("E4"), QStringLiteral("hpcd"), u("生产单位")},
              {QStringLiteral("G4"), QStringLiteral("hgz"), u("进货凭证")},
              {QStringLiteral("B5"), QStringLiteral("hpjs"), u("抽检数量")},
              {QStringLiteral("D5"), QStringLiteral("ysrq"), u("检验日期")},
              {QStringLiteral("G5"), QStringLiteral("lv"), u("检验标准")},
              {QStringLiteral("A7"), QStringLiteral("hpxx"), u("检验情况与存在问题")},
              {QStringLiteral("B11"), QStringLiteral("info"), u("检验员意见")},
              {QStringLiteral("B12"), QStringLiteral("bzinfo"), u("检验组意见")},
              {QStringLiteral("B13"), QStringLiteral("bz"), u("质管部门意见")}};
    return s;
}

} // namespace RejectionReport
