/*
 * Describes the ledger of returned goods as data for the shared record form. Boxes 0 to 4 are the
 * header (number, return date, partner, handler, inspection date) and 5 to 14 the line. Header
 * values are read from a row on opening and stamped back on posting, whereas line values go
 * through lineFields. All these lists refer to boxes by number, so renumbering one touches them
 * all.
 */
#include "returnedgoodsspec.h"

#include "gsp/GspRecordFrame/gspbuild.h"

using namespace Gsp;
using namespace Gsp::Build;

namespace ReturnedGoods {

RecordSpec spec()
{
    RecordSpec s;
    s.progId = QStringLiteral("PlumeWorkDjSaleBack.clsWorkDjSaleBack");
    s.formName = QStringLiteral("frmWorkDj_HpSaleBck");
    s.caption = u("销货退回台帐");
    s.typeWord = u("销货退回");
    s.prefix = QStringLiteral("XHTK");
    s.widthTwips = 11370;
    s.heightTwips = 7230;
    s.columns = QStringLiteral("djrq ysrq dwbm dwmc hpbm hpmc hpgg hpdw hpsubdw hpsl hpjs ph hpcd djid myid djlx djbm "
                               "hpxx info bzinfo zybm zymc hpyszl bz netid unitid netmc unit")
                    .split(QLatin1Char(' '));
    // The grid heads info "质量验收结果" and bzinfo "处理结果"; the boxes
    // above it caption the two the other way round.
    s.grid = {column("djrq", "退货日期", 1500), column("dwmc", "退货单位", 2000),
              column("hpmc", "品名", 1500),     column("hpgg", "规格", 1000),
              column("hpdw", "单位", 800),      column("hpsl", "数量", 800),
              column("hpjs", "件数", 800),      column("ph", "生产批号/中药自定义号", 2000),
              column("hpcd", "生产企业", 2000), column("hpxx", "退货原因", 2000),
              column("info", "质量验收结果", 2000), column("bzinfo", "处理结果", 1500),
              column("zymc", "经办人", 2000),   column("bz", "备注", 2000)};

    // Partner and handler are given no column here, because they hold for the whole record and not
    // for a line.
    Box partner = lookUp(button(2, "cmdDw", "退货单位(&W)"), LookUp::Partner, "dw");
    partner.keepsPrivate = true;
    Box handler = lookUp(button(3, "cmdZy", "经办人(&J)"), LookUp::Staff, "zy");
    handler.keepsOperator = true;
    Box goods = lookUp(button(5, "cmdHp", "品  名(&H)", "hpmc"), LookUp::Goods, "hp");
    goods.tooltip = u("请填入药品类");
    Box packSize = label(6, "规  格:", "hpgg");
    packSize.selectAll = true;
    // Not marked as decimal like the quantity; text that is no number, such as x, is stored as 0.
    Box pieces = label(8, "件 数", "hpjs");
    pieces.selectAll = true;
    // The position in the list is the box number, which the indexing by 14 below relies on.
    s.boxes = {label(0, "单 号:"),
               calendar(button(1, "cmdRq", "退货日期(&T)"), true),
               partner,
               handler,
               calendar(button(4, "cmdTime2", "验收日期(&Y)"), true),
               goods,
               packSize,
               decimal(label(7, "数 量", "hpsl")),
               pieces,
               label(9, "生产单位:", "hpcd"),
               label(10, "生产批号/中药自定义号", "ph"),
               label(11, "退货原因", "hpxx"),
               label(12, "处理结果", "info"),
               label(13, "质量验收", "bzinfo"),
               label(14, "备 注", "bz")};
    // Enter in the remark returns to the goods name, so lines can be typed one after another.
    s.boxes[14].enterNext = 5;
    s.goodsBox = 5;
    s.firstLineBox = 5;
    s.lastLineBox = 14;
    s.unitAfterBox = 6;
    // Must match the stamps below: these three are read on opening and written back over the rows
    // on posting. A handler changed in the window thus replaces the one in every row of the draft.
    s.headerFromRow = {stamp("dwmc", 2), stamp("zymc", 3), stamp("ysrq", 4)};
    s.numberDateBox = 1;

    // Unit, conversion and category have no numbered box. Quantity rounds to two places, so 1.005
    // is stored as 1.01, and RawText keeps the blanks that the plain text fields trim.
    s.lineFields = {text("hpmc", 5),
                    text("hpgg", 6),
                    from("hpdw", Source::Unit),
                    from("hpsubdw", Source::Conversion),
                    from("hpsl", Source::Quantity, 7),
                    from("hpjs", Source::Number, 8),
                    text("hpcd", 9),
                    text("ph", 10),
                    from("hpxx", Source::RawText, 11),
                    text("info", 12),
                    text("bzinfo", 13),
                    from("hpyszl", Source::Category),
                    text("bz", 14)};
    // The partner is not checked here, being header; posting asks for it. The batch is demanded of
    // drugs but not of goods in the category 非药品类.
    s.lineChecks = {check(Condition::BoxEmpty, 5, "", "", 0, 5),
                    check(Condition::BoxZero, 7, "请输入药品数量", "提示", 64, 7),
                    check(Condition::BatchEmpty, 10, "请输入生产批号/中药自定义号", "提示", 64, 10)};
    // A used number is reported first, even before missing lines. Only the batch is checked in the
    // stored rows, since partner and handler come from the boxes checked just before.
    s.postChecks = {check(Condition::NumberUsed, -1, "单据编号重复,请重新输入", "请注意", 0, 0),
                    monthLock(1),
                    check(Condition::NoStoredLine, -1, "请录入原始数据！", "请注意", 64, 5),
                    check(Condition::BoxEmpty, 2, "请输入退货单位", "请注意", 64, 2),
                    check(Condition::BoxEmpty, 3, "请输入经办人", "请注意", 64, 3),
                    linesIncomplete({QStringLiteral("ph")}, "记录中生产批号/中药自定义号不完整,请重新检查", 5)};
    s.confirmText = posting();
    s.confirmNoFocus = 5;
    s.stamps = {stamp("dwmc", 2), stamp("zymc", 3), stamp("ysrq", 4)};
    s.addFocus = 5;
    s.changeFocus = 4;
    s.deleteFocus = 5;
    s.pickedFocus = 5;
    s.exportFailFocus = 4;

    s.packSizeBox = 6;
    s.producerBox = 9;
    // Without a numbered box for it, the unit has to come with the goods picked.
    s.unitFromGoods = true;
    // A quantity of 0 becomes 1 when goods are picked; other quantities stay.
    s.pickedDefaults = {oneWhenZero(7)};

    s.layout.name = u("销货退回商品台帐");
    // Leaves room for the title in row 1 and the headings in row 3.
    s.layout.firstRow = 4;
    // Starts at column 2, so column A stays empty. Date and partner come from the header boxes,
    // but the handler is taken from each row and shows the stored name.
    s.layout.columns = {fromBox(2, CellSource::DateBox, 1, "退货日期"),
                        fromBox(3, CellSource::Box, 2, "退货单位"),
                        field(4, "hpmc", "品名"),
                        field(5, "hpgg", "规格"),
                        field(6, "hpdw", "单位"),
                        field(7, "hpsl", "数量"),
                        field(8, "hpjs", "件数"),
                        field(9, "ph", "生产批号/中药自定义号"),
                        field(10, "hpcd", "生产企业"),
                        field(11, "hpxx", "退货原因"),
                        field(12, "info", "质量验收结果"),
                        field(13, "bzinfo", "处理结果"),
                        field(14, "zymc", "经办人"),
                        field(15, "bz", "备注")};
    return s;
}

} // namespace ReturnedGoods
