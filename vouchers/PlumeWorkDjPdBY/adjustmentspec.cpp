/*
 * Builds the frame's description of a manually entered stocktake adjustment, as either the loss or
 * the surplus twin. One flag taken from the kind picks names, sizes, checks, boxes and print
 * columns, while settings common to both are assigned outside the branches. The result is data for
 * the voucher frame, and the box numbers, column lists and grids in it have to agree with one
 * another.
 */
#include "adjustmentspec.h"

#include "vouchers/frame/specfields.h"

#include "common/vouchertypes.h"

using namespace VoucherFrame;
using namespace VoucherFrame::Fields;

namespace StocktakeAdjustment {

// A kind other than Loss gives the surplus twin. Each component registers its form with the
// result.
VoucherTypeSpec spec(Kind kind)
{
    const bool loss = kind == Kind::Loss;
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(loss ? VoucherType::StocktakeLoss : VoucherType::StocktakeSurplus);
    s.caption = s.typeWord;
    s.formName = loss ? "frmWorkDjPdBS" : "frmWorkDjPdBY";
    s.title = loss ? "盘 点 报 损" : "盘 点 报 溢";
    // The same prefixes as the stocktake's automatic vouchers, so both draw on one series: with
    // PDBS202306011 entered by hand, the next automatic loss voucher that day is PDBS202306012.
    s.prefix = loss ? "PDBS" : "PDBY";
    // The loss name repeats the one given to registerForm in registerPlumeWorkDjPdBS, so change
    // both together.
    s.progId = loss ? "PlumeWorkDjPdBS.clsWorkDjPdBS" : "PlumeWorkDjPdBY.clsWorkDjPdBY";
    s.size = loss ? QSize(8430, 5925) : QSize(8400, 6555);
    s.calendarAt = loss ? QPoint(3915, 810) : QPoint(3915, 765);
    // Both twins lock the closed months: a voucher dated inside one would
    // change what its closing carried.
    s.monthEndLock = true;
    s.confirmNoFocus = 7;
    s.noLineFocus = 7;
    // One more than the highest box used below: the info box is 10 for a loss and 12 for a
    // surplus.
    s.boxCount = loss ? 11 : 13;

    HeaderField summary = remark(5, 120);
    s.header = {warehouse(2), handler(3), inCharge(4, 120, loss ? Filter::Strict : Filter::Light), summary};
    // The loss twin tests completeness before the empty voucher: its blank
    // line's Null quantity and price pass, so a new voucher still stops at
    // "请录入原始数据！".
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header};
    s.postChecks += loss ? QList<PostCheck>{PostCheck::Lines, PostCheck::NoLine}
                         : QList<PostCheck>{PostCheck::NoLine, PostCheck::Lines};
    s.postChecks << PostCheck::Conversion;
    s.linesIncompleteMessage = loss ? "记录中药品数量、单价为零或批号不完整,请重新检查"
                                    : "记录中生产批号(中药自定义号)、数量或单价不完整,请重新检查";
    // Box 8 is the quantity box, set below for both twins.
    s.linesIncompleteFocus = loss ? -1 : 8;

    LineEditorSpec &l = s.line;
    l.barcodeBox = 6;
    l.goodsBox = 7;
    l.quantityBox = 8;
    l.priceBox = 9;
    l.price = PriceKind::TextBox;
    l.storeRecentPrices = false;
    l.expiryCalendarAt = {2670, 2850};
    // A loss picks its batch from a stock list and has no expiry. A surplus has the batch typed in
    // box 10 and the expiry in box 11, which pushes the info box from 10 to 12.
    if (loss) {
        l.batch = BatchKind::StockList;
        l.expiry = false;
        l.batchBox = -1;
        l.expiryBox = -1;
        l.infoBox = 10;
        // Holds no hpyxq, in keeping with expiry being off. Each grid column below must also
        // appear in this list.
        l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdj hpje hpdw djbm djrq ckmc zymc bz djid myid ckbm zybm hpbm djlx "
                                   "netmc netid hpsubdw hpmaindw ph hppzwh fjr hpcodebar shpsl shpdj hpyszl hpcxq hpxx "
                                   "unitid unit")
                        .split(QLatin1Char(' '));
        l.grid = {{"hpmc", "药品名称", 1600}, {"hpcd", "生产单位", 1600}, {"hpgg", "规格", 1200},
                  {"hpsl", "数量", 800},      {"hpdj", "单价", 1000},     {"hpje", "金额", 1000},
                  {"hpdw", "单位", 1000},     {"ph", "生产批号/中药自定义号", 2000},
                  {"hpxx", "药品信息", 2000}, {"unit", "单位名称", 0}};
        // The order sets which message comes first when a line fails several checks: a missing
        // batch is reported before a zero quantity or price.
        l.checks = {LineCheck::Goods, LineCheck::Batch, LineCheck::Quantity, LineCheck::Price, LineCheck::Duplicate,
                    LineCheck::Conversion};
        l.batchMessage = {"生产批号(中药自定义号)不能为空！", 64, "请注意！"};
        l.deleteTitle = "真的删除吗？";
    } else {
        l.batch = BatchKind::Typed;
        l.batchBox = 10;
        l.expiryBox = 11;
        l.infoBox = 12;
        // Adds hpyxq to the names the loss twin has, for the expiry column in the grid and in
        // print.
        l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdw djbm djrq ckmc zymc bz djid myid ckbm zybm hpbm djlx netmc "
                                   "netid hpsubdw hpmaindw ph hppzwh fjr hpcodebar hpdj hpje hpyxq hpcxq shpsl shpdj "
                                   "hpyszl hpxx unitid unit")
                        .split(QLatin1Char(' '));
        l.grid = {{"hpmc", "药品名称", 1600}, {"hpcd", "生产单位", 1600}, {"hpgg", "规格", 1200},
                  {"hpsl", "数量", 1000},     {"hpdw", "单位", 1000},     {"ph", "生产批号", 1200},
                  {"hpdj", "单价", 1200},     {"hpje", "金额", 1000},     {"hpyxq", "有效期", 1200},
                  {"hpxx", "药品信息", 2000}, {"unit", "单位名称", 0}};
        // Leaves out the Price entry of the loss list, so this list does not test a surplus line's
        // price.
        l.checks = {LineCheck::Goods, LineCheck::Batch, LineCheck::Quantity, LineCheck::Duplicate, LineCheck::Conversion};
        l.batchMessage = {"生产批号(中药自定义号)不能为空", 0, "请注意"};
        // Changing a line has its own wording here, while the loss twin sets only batchMessage.
        l.batchMessageChange = {"生产批号(中药自定义号)的内容不能为空", 0, "请注意"};
    }
    l.quantityMessage = {"数量不能为零，请检查！", 0, "请注意"};
    l.priceMessage = {"单价不能为零", 0, "请注意"};
    l.duplicateMessage = {"药品重复，请重新输入！", 0, "请注意"};
    l.duplicateMessageChange = {"药品重复，请重新输入", 0, "请注意"};

    PrintSpec &p = s.print;
    // The type word differs between the twins, so each has its own layout key.
    p.layoutKey = s.typeWord;
    p.title2 = loss ? "盘点报损单据" : "盘点报溢单据";
    // The numbers are header boxes: 0 the number, 1 the date, 2 to 5 the fields in s.header.
    p.header = boxPairs({{"单号：", 0}, {"日期：", 1}, {"仓库：", 2}, {"经手人：", 3}, {"负责人", 4}, {"摘要：", 5}});
    if (loss) {
        // Nine titles for the nine fields below, matched by position, so a column is added or
        // moved in both.
        p.columnTitles = QStringLiteral("药品名称 生产单位 药品规格 数量 单价 金额 单位 生产批号 药品信息").split(QLatin1Char(' '));
        p.fields = "~hpmc~hpcd~hpgg~hpsl~hpdj~hpje~hpdw~ph~hpxx~";
    } else {
        // Ten titles for ten fields. The batch prints fourth, before the quantity, although the
        // grid shows it sixth.
        p.columnTitles =
            QStringLiteral("药品名称 生产单位 药品规格 生产批号 数量 单价 金额 单位 有效期 药品信息").split(QLatin1Char(' '));
        p.fields = "~hpmc~hpcd~hpgg~ph~hpsl~hpdj~hpje~hpdw~hpyxq~hpxx~";
    }
    return s;
}

} // namespace StocktakeAdjustment
