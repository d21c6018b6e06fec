/*
 * Describes the outbound review window as data, which the shared record form turns into boxes,
 * grid, checks and workbook. Boxes are known by number everywhere: fields, checks, stamps, focus
 * targets and export columns all refer to them, so renumbering a box means changing every such
 * entry. Box 0 is the number, 1 to 3 the header, and 4 to 10 the line being edited.
 */
#include "outboundspec.h"

#include "gsp/GspRecordFrame/gspbuild.h"

using namespace Gsp;
using namespace Gsp::Build;

namespace OutboundReview {

RecordSpec spec()
{
    RecordSpec s;
    s.progId = QStringLiteral("PlumeWorkDjHpFh.clsWorkDjHpFh");
    s.formName = QStringLiteral("frmWorkDjHpFh");
    s.caption = u("药品出库复核单");
    s.typeWord = u("出库复核");
    s.prefix = QStringLiteral("CKFH");
    s.widthTwips = 8715;
    s.heightTwips = 6300;
    // The grid, the line fields and the stamps take their column names from this list.
    s.columns = QStringLiteral("djrq dwmc hpmc hpgg hpsl ph scrq hpcd zymc fjr djid myid djlx djbm hpyszl bz netid "
                               "unitid netmc unit")
                    .split(QLatin1Char(' '));
    // The partner is captioned 供货单位 on its button and in the messages,
    // 购货单位 in the grid.
    s.grid = {column("djrq", "发货日期", 1200), column("dwmc", "购货单位", 1200),
              column("hpmc", "品名", 1200),     column("hpgg", "规格", 1200),
              column("hpsl", "数量", 1000),     column("ph", "生产批号/中药自定义号", 2000),
              column("hpcd", "生产企业", 1200), column("zymc", "复核人", 1200),
              column("fjr", "发货人", 1200),    column("bz", "备注", 2000)};

    // The names cross over: cmdZy and zy serve the shipper, who is stored in fjr, while cmdFjr and
    // fjr serve the reviewer, who is stored in zymc.
    Box shipper = lookUp(button(2, "cmdZy", "发货人(&J)"), LookUp::Staff, "zy");
    shipper.keepsOperator = true;
    Box reviewer = lookUp(button(3, "cmdFjr", "复核人(&R)"), LookUp::Staff, "fjr");
    reviewer.keepsOperator = true;
    Box buyer = lookUp(button(4, "cmdDw", "供货单位(&W)", "dwmc"), LookUp::Partner, "dw");
    buyer.keepsPrivate = true;
    Box goods = lookUp(button(5, "cmdHp", "品  名(&H)", "hpmc"), LookUp::Goods, "hp");
    goods.tooltip = u("请填入药品类");
    s.boxes = {label(0, "单  号"),
               calendar(button(1, "cmdRq", "发货日期(&T)"), true),
               shipper,
               reviewer,
               buyer,
               goods,
               label(6, "规 格", "hpgg"),
               decimal(label(7, "数  量", "hpsl")),
               label(8, "生产批号/中药自定义号", "ph"),
               label(9, "生产企业", "hpcd"),
               label(10, "备  注", "bz")};
    // Indexing by 10 finds the remark only because the list above stands in the order of the box
    // numbers. Enter there leads back to box 4 for the next line.
    s.boxes[10].enterNext = 4;
    s.goodsBox = 5;
    s.firstLineBox = 4;
    s.lastLineBox = 10;
    s.headerFromRow = {stamp("zymc", 3), stamp("fjr", 2)};
    s.numberDateBox = 1;

    s.lineFields = {text("dwmc", 4), text("hpmc", 5), text("hpgg", 6), from("hpsl", Source::Number, 7),
                    text("ph", 8),   text("hpcd", 9), from("hpyszl", Source::Category), text("bz", 10)};
    // The first failing check decides the message, so the order counts: a line lacking both
    // partner and quantity asks for the partner.
    s.lineChecks = {check(Condition::BoxEmpty, 5, "", "", 0, 5),
                    check(Condition::BoxEmpty, 4, "请输入供货单位", "提示", 64, 4),
                    check(Condition::BoxZero, 7, "请输入药品数量", "提示", 64, 7),
                    check(Condition::BatchEmpty, 8, "请输入生产批号/中药自定义号", "提示", 64, 8)};
    // A new record without lines hears about the lines before its empty shipper box is noticed.
    // The last check reads stored rows, since a draft written by another voucher never passed the
    // line checks above.
    s.postChecks = {check(Condition::NoStoredLine, -1, "请录入原始数据！", "请注意", 64, 4),
                    check(Condition::NumberUsed, -1, "单据编号重复,请重新输入", "请注意", 0, 0),
                    monthLock(1),
                    check(Condition::BoxEmpty, 2, "请输入发货人", "请注意", 64, 2),
                    check(Condition::BoxEmpty, 3, "请输入复核人", "请注意", 64, 3),
                    linesIncomplete({QStringLiteral("dwmc"), QStringLiteral("ph")},
                                    "记录中生产批号/中药自定义号、供货单位不完整,请重新检查", 4)};
    s.confirmText = posting();
    s.confirmNoFocus = 4;
    // Same pairs as headerFromRow: what opening reads from a row, posting writes back. Keep the
    // two lists alike.
    s.stamps = {stamp("zymc", 3), stamp("fjr", 2)};
    s.addFocus = 4;
    s.changeFocus = 4;
    s.deleteFocus = 4;
    s.pickedFocus = 5;
    s.exportFailFocus = 4;

    s.packSizeBox = 6;
    s.producerBox = 9;
    s.pickedDefaults = {oneWhenZero(7)};
    // The batch belonged to the goods shown before, so newly picked goods must not inherit it.
    s.pickedEmptied = {8};

    s.layout.name = u("商品出库复核记录");
    // Date, shipper and reviewer come from the header boxes, the other cells from each row.
    s.layout.columns = {fromBox(1, CellSource::DateBox, 1, "发货日期"),
                        field(2, "dwmc", "购货单位"),
                        field(3, "hpmc", "品名"),
                        field(4, "hpgg", "规格"),
                        field(5, "hpsl", "数量"),
                        field(6, "ph", "生产批号/中药自定义号"),
                        field(7, "hpcd", "生产企业"),
                        fromBox(8, CellSource::Box, 2, "发货人"),
                        fromBox(9, CellSource::Box, 3, "复核人"),
                        field(10, "bz", "备注")};
    return s;
}

} // namespace OutboundReview
