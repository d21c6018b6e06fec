/*
 * Describes the quality acceptance record as data for the general record form: its boxes, grid,
 * stored columns, checks and three workbooks. Box numbers tie everything together, since the line
 * fields, checks, defaults and category lists all refer to boxes by their position. What a
 * category leaves out is stated in several places that must agree: its disabled boxes, its grid
 * widths and the conditional line fields. A line goes from the boxes through the line checks and
 * line fields into a draft row, and the stamps and post checks deal with the whole record
 * afterwards.
 */
#include "acceptancespec.h"

#include "gsp/GspRecordFrame/gspbuild.h"

using namespace Gsp;
using namespace Gsp::Build;

namespace QualityAcceptance {

namespace {

const char *const Drug = "药品类";
const char *const Herbal = "中药材、饮片类";
const char *const Precious = "贵细中药材类";

// The first column of all three workbooks. It reads header box 1 rather than the row, so every
// line of a sheet shows the same arrival date.
ExportColumn arrival() { return fromBox(1, CellSource::DateBox, 1, "到货日期"); }

// Boxes 7, 8 and 12 (grade, pieces, report number) are disabled, and spec() stores empty text or 0
// for them. Change one together with the other, or users would type values that are never stored.
// This is the only layout that dates the person by ysrq and ends with a note.
Category drugs()
{
    Category c{u(Drug), {7, 8, 12}, true, true, {}};
    c.layout.name = u("药品质量验收记录");
    c.layout.columns = {arrival(),
                        field(2, "hpmc", "品名"),
                        field(3, "hpgg", "规格"),
                        field(4, "hpdw", "单位"),
                        field(5, "hpsl", "数量"),
                        field(6, "dwmc", "供货单位"),
                        field(7, "hpcd", "生产单位"),
                        field(8, "ph", "生产批号/中药自定义号"),
                        field(9, "hpyxq", "有效期", true),
                        field(10, "hppzwh", "批准文号"),
                        field(11, "zcsb", "注册商标"),
                        field(12, "hgz", "合格证"),
                        field(13, "hpxx", "质量情况"),
                        field(14, "bzinfo", "包装情况"),
                        field(15, "info", "验收结论"),
                        personAndDate(16, "ysrq", "验收员"),
                        field(17, "bz", "备注")};
    c.layout.note = u("注：");
    return c;
}

// Disables the report number, expiry, approval number and trademark, boxes 12 to 15, and leaves
// the same four out of the sheet. The inspector's column shows the arrival date djrq here, not
// ysrq as for drugs.
Category herbs()
{
    Category c{u(Herbal), {12, 13, 14, 15}, false, false, {}};
    c.layout.name = u("中药材、饮片质量验收记录");
    c.layout.columns = {arrival(),
                        field(2, "hpmc", "品名"),
                        field(3, "hpgg", "规格"),
                        field(4, "lv", "等级"),
                        field(5, "hpjs", "件数"),
                        field(6, "hpsl", "数量"),
                        field(7, "dwmc", "供货单位"),
                        field(8, "hpcd", "生产单位"),
                        field(9, "ph", "生产批号/中药自定义号"),
                        field(10, "hgz", "合格证"),
                        field(11, "hpxx", "质量情况"),
                        field(12, "bzinfo", "包装情况"),
                        field(13, "info", "验收结论"),
                        personAndDate(14, "djrq", "验收员"),
                        field(15, "bz", "备注")};
    return c;
}

// Has no batch number but a report number instead, so box 11 is disabled and 12 is not. Producer
// and supplier stand in the opposite order to the herbal sheet, so columns cannot be copied over
// by number.
Category precious()
{
    Category c{u(Precious), {11, 13, 14, 15, 16}, false, false, {}};
    c.layout.name = u("贵细中药材质量验收记录");
    c.layout.columns = {arrival(),
                        field(2, "hpmc", "品名"),
                        field(3, "hpgg", "规格"),
                        field(4, "lv", "等级"),
                        field(5, "hpjs", "件数"),
                        field(6, "hpsl", "数量"),
                        field(7, "hpcd", "生产单位"),
                        field(8, "dwmc", "供货单位"),
                        field(9, "bgsh", "报告书号"),
                        field(10, "hpxx", "质量情况"),
                        field(11, "bzinfo", "包装情况"),
                        field(12, "info", "验收结论"),
                        personAndDate(13, "djrq", "验收员"),
                        field(14, "bz", "备注")};
    return c;
}

} // namespace

RecordSpec spec()
{
    RecordSpec s;
    s.progId = QStringLiteral("PlumeWorkDjZlys.clsWorkDjZlys");
    s.formName = QStringLiteral("frmWorkDjZlys");
    s.caption = u("质量验收记录");
    s.typeWord = u("质量验收");
    s.prefix = QStringLiteral("ZLYS");
    s.widthTwips = 11445;
    s.heightTwips = 7320;
    s.enterSkipsDisabled = true;
    // Holds every column that the grid, the line fields and the sheets name. The text is split at
    // single blanks: the first literal must keep its trailing blank, or "info" and "zymc" would
    // join into one name, and a double blank would add an empty name.
    s.columns = QStringLiteral("djrq hpmc hpgg hpdw lv hpjs hpsl dwmc hpcd ph hpyxq hppzwh zcsb hgz bgsh hpxx bzinfo info "
                               "zymc ysrq hpyszl hpsubdw djid myid djlx djbm bz netmc netid unitid unit")
                    .split(QLatin1Char(' '));
    // Three widths stand for drugs, herbs and precious herbs, in the order of s.categories; a
    // single width serves all of them. A width of 0 marks a column the category does not store:
    // bgsh with 0, 0, 1000 belongs to the last category alone.
    s.grid = {column("djrq", "到货日期", 1000),           column("hpmc", "品名", 1200),
              column("hpgg", "规格", 1200),               column("hpdw", "单位", 700, 0, 0),
              column("lv", "等级", 0, 700, 700),          column("hpjs", "件数", 0, 700, 700),
              column("hpsl", "数量", 700),                column("dwmc", "供货单位", 1100),
              column("hpcd", "生产单位", 1100),           column("ph", "生产批号/中药自定义号", 2000, 2000, 0),
              column("hpyxq", "有效期", 800, 0, 0),       column("hppzwh", "批准文号", 1200, 0, 0),
              column("zcsb", "注册商标", 1400, 0, 0),     column("hgz", "合格证", 900, 900, 0),
              column("bgsh", "报告书号", 0, 0, 1000),     column("hpxx", "质量情况", 1800),
              column("bzinfo", "包装情况", 1800),         column("info", "验收结论", 2000),
              column("zymc", "验收员", 700),              column("ysrq", "验收日期", 1000),
              column("bz", "备注", 2000)};

    Box goods = lookUp(button(4, "cmdHp", "品名(&H)", "hpmc"), LookUp::Goods, "hp");
    goods.tooltip = u("请填入药品类");
    Box expiry = calendar(button(13, "cmdYxq", "有效期(&Q)", "hpyxq"), false);
    expiry.dayOfValue = true;
    // The position in this list is the box number, so a box inserted in the middle would shift
    // every number used below. Boxes 0 to 3 form the header and name no column; 4 to 20 belong to
    // the line and name theirs.
    s.boxes = {label(0, "单 号:"),
               calendar(button(1, "cmdTime", "到货日期(&T)"), true),
               lookUp(button(2, "cmdZy", "验收人(&R)"), LookUp::Staff, "zy"),
               calendar(button(3, "cmdTime2", "验收日期(&Y)"), true),
               goods,
               label(5, "规    格:", "hpgg"),
               decimal(label(6, "数 量", "hpsl")),
               label(7, "等 级", "lv"),
               decimal(label(8, "件 数", "hpjs")),
               lookUp(button(9, "cmdDw", "供货单位(&W)", "dwmc"), LookUp::Partner, "dw"),
               label(10, "生产单位:", "hpcd"),
               label(11, "生产批号/中药自定义号", "ph"),
               label(12, "报告书号:", "bgsh"),
               expiry,
               label(14, "批准文号", "hppzwh"),
               label(15, "注册商标:", "zcsb"),
               label(16, "合格证", "hgz"),
               label(17, "质量情况:", "hpxx"),
               label(18, "包装情况:", "bzinfo"),
               label(19, "验收结论:", "info"),
               label(20, "备 注", "bz")};
    // Enter in the last box goes back to the goods name, ready for the next line.
    s.boxes[20].enterNext = 4;
    s.goodsBox = 4;
    s.firstLineBox = 4;
    s.lastLineBox = 20;
    s.unitAfterBox = 5;
    s.expiryBox = 13;
    // Opening a record fills boxes 2 and 3 from a stored row; s.stamps writes the same pairs back.
    // The two lists have to match, or a header would change merely by being opened and closed.
    s.headerFromRow = {stamp("zymc", 2), stamp("ysrq", 3)};
    s.todayBox = 3;
    s.numberDateBox = 3;

    // Each conditional field names one category, the source for it, and the source for all others.
    // For lv, drugs store empty text and the rest box 7. A category that is none of the three
    // takes the second source throughout. The -1 stands where a source reads no box.
    s.lineFields = {text("hpmc", 4),
                    text("hpgg", 5),
                    when("hpdw", Drug, Source::Unit, -1, Source::Empty),
                    when("lv", Drug, Source::Empty, -1, Source::Text, 7),
                    when("hpjs", Drug, Source::Zero, -1, Source::Number, 8),
                    from("hpsl", Source::Quantity, 6),
                    text("dwmc", 9),
                    text("hpcd", 10),
                    when("ph", Precious, Source::Empty, -1, Source::Text, 11),
                    when("hpyxq", Drug, Source::Expiry, 13, Source::Null),
                    when("hppzwh", Drug, Source::Text, 14, Source::Empty),
                    when("zcsb", Drug, Source::Text, 15, Source::Empty),
                    when("hgz", Precious, Source::Empty, -1, Source::Text, 16),
                    when("bgsh", Precious, Source::Text, 12, Source::Empty),
                    text("hpxx", 17),
                    text("bzinfo", 18),
                    text("info", 19),
                    from("hpyszl", Source::Category),
                    from("hpsubdw", Source::Conversion),
                    text("bz", 20)};
    // Box 11 is disabled for precious herbs, so without this exemption no such line could ever be
    // added.
    Check batch = check(Condition::BatchEmpty, 11, "生产批号/中药自定义号的内容不能为空", "请注意", 0, 11);
    batch.exempt = u(Precious);
    // The order decides which message the user sees when several things are missing. An empty name
    // only moves the focus, as its message is empty.
    s.lineChecks = {check(Condition::BoxEmpty, 4, "", "", 0, 4),
                    check(Condition::CategoryNonDrug, -1, "不能加入非药品类的药品", "请注意", 0, -1),
                    check(Condition::BoxEmpty, 9, "请输入供货单位", "提示", 64, 9),
                    check(Condition::BoxZero, 6, "请输入药品数量", "提示", 64, 6),
                    batch};
    // These look at the record as a whole. The person is checked in box 2, because the stamps copy
    // that one box to the rows; the supplier differs from line to line and is therefore checked in
    // the stored rows.
    s.postChecks = {check(Condition::NumberUsed, -1, "单据编号重复,请重新输入", "请注意", 0, 0),
                    monthLock(1),
                    check(Condition::NoStoredLine, -1, "请录入原始数据！", "请注意", 64, 4),
                    check(Condition::BoxEmpty, 2, "请填写验收人姓名", "请注意", 64, 2),
                    linesIncomplete({QStringLiteral("dwmc")}, "供货单位或验收人不完整,请重新检查", 4)};
    s.confirmText = u("请注意\r\n\r\n数据过帐后不可以再进行修改！");
    s.confirmNoFocus = 4;
    s.stamps = {stamp("zymc", 2), stamp("ysrq", 3)};
    s.addFocus = 1;
    s.changeFocus = 1;
    s.deleteFocus = 4;
    s.pickedFocus = 4;
    s.exportFailFocus = 4;

    s.packSizeBox = 5;
    s.producerBox = 10;
    s.approvalBox = 14;
    // The trademark mark is meant for drugs only. Clearing it otherwise keeps the 有 of a previous
    // drug from staying in the box when other goods follow.
    Default mark = fill(15, "有", {u(Drug)});
    mark.clearOtherwise = true;
    s.lookUpDefaults = {mark, fill(17, "合格"), fill(18, "合格"), fill(19, "合格")};
    // Picked goods are stored without passing through Add, so a zero quantity becomes 1 here; a
    // quantity already typed, such as 2, is kept. The certificate mark skips precious herbs, which
    // do not store it.
    s.pickedDefaults = {mark, oneWhenZero(6), fill(16, "有", {u(Drug), u(Herbal)}), fill(17, "合格"), fill(18, "合格"),
                        fill(19, "合格")};
    // Grade, pieces and batch number describe one particular delivery, so values left from the
    // previous line must not pass to picked goods.
    s.pickedEmptied = {7, 8, 11};

    // The order is fixed by the grid widths above, which are given per position.
    s.categories = {drugs(), herbs(), precious()};
    return s;
}

} // namespace QualityAcceptance
