/*
 * Describes the opening stock voucher as data for the voucher frame and adds one rule of its own:
 * within a network, a goods name and batch are opened once. Checkhp asks the posted rows in
 * warehouse. The line editor reaches it through alreadyPosted while a line is being entered, and
 * posting reaches it through the extraChecks hook, which also compares the voucher's lines with
 * each other. Box numbers tie the header, line editor, messages and print layout together, so a
 * box that moves must be changed in each of them.
 */
#include "openingspec.h"

#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherposting.h"

#include "common/closingperiod.h"
#include "common/vouchertypes.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <QSet>

using namespace VoucherFrame;
using namespace VoucherFrame::Fields;

namespace OpeningStockVoucher {

// Reads posted rows in warehouse, not the drafts in warehouse_cg. An empty batch is compared like
// any other, so goods without a batch can be opened once too.
int Checkhp(const QString &name, const QString &batch, const QString &networkId)
{
    // The unit's rows as every check reads them (Null as the stand-alone
    // unit, units without case).
    const Condition c = Condition::equals(QStringLiteral("djlx"), QString::fromUtf8(VoucherType::OpeningStock))
                        && mOften::UnitScope::unit(networkId).condition() && Condition::equals(QStringLiteral("hpmc"), name)
                        && Condition::equals(QStringLiteral("ph"), batch);
    bool found = false;
    // The row's content is not needed: that the callback ran at all is the answer, and LIMIT 1
    // ends the search at the first match.
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM warehouse") + c.where() + QStringLiteral(" LIMIT 1"),
                                         c.params(), [&](const VariantList &) {
                                             found = true;
                                             return false;
                                         });
    return found ? 1 : 0;
}

namespace {

// Read from the hub at each call, for the line editor's check; posting takes the network from its
// context instead.
QString networkId()
{
    clsMemory memo;
    return memo.Sys(HubSys::NetworkId).toText();
}

// Posting: the first line whose goods and batch are opened already, by a
// posted voucher of the network or by an earlier line of this one.
std::optional<Refusal> alreadyOpened(const PostingContext &ctx)
{
    Recordset &rs = *ctx.lines;
    QSet<QString> seen;
    std::optional<Refusal> found;
    for (rs.MoveFirst(); !rs.Eof() && !found; rs.MoveNext()) {
        const QString name = rs.value(QStringLiteral("hpmc")).toText();
        const QString batch = rs.value(QStringLiteral("ph")).toText();
        // The separator keeps name and batch apart: without it "AB" with batch "C" and "A" with
        // batch "BC" would give the same key.
        const QString key = TextRule::fold(name + QChar(0x1f) + batch);
        // The set is asked first, which saves a query for a repeat within the voucher.
        if (seen.contains(key) || Checkhp(name, batch, ctx.networkId) == 1) {
            Refusal r;
            r.message = name + QStringLiteral("的期初数已在记录中！");
            r.style = 64;
            r.title = QStringLiteral("请注意");
            r.focusBox = 7;
            found = r;
        }
        // Added only after the test, otherwise each line would find itself and be refused.
        seen.insert(key);
    }
    // The recordset belongs to the caller and the loop has moved its cursor, so it is put back on
    // the first line whether or not a refusal was found.
    rs.MoveFirst();
    return found;
}

} // namespace

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::OpeningStock);
    s.caption = s.typeWord;
    s.formName = "FrmWorkDjHpQc";
    s.title = "药 品 期 初 数";
    s.prefix = "HPQC";
    s.progId = "PlumeWorkDjHpQc.clsWorkDjHpQc";
    s.confirmNoFocus = 7;
    s.noLineFocus = 7;
    // Boxes 0 to 12: number and date in 0 and 1, the header fields in 2 to 5, the line editor from
    // 6 up to the information box 12.
    s.boxCount = 13;
    s.header = {warehouse(2, "请选择仓库"), handler(3, "请选择经手人"), inCharge(4, 100), remark(5, 100)};
    // The number check after the blank-number check: a typed number that a
    // posted voucher bears already is refused like everywhere else.
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date,  PostCheck::Lock,
                    PostCheck::Header, PostCheck::NoLine,     PostCheck::Lines, PostCheck::Conversion};
    s.linesIncompleteMessage = "记录中生产批号/中药自定义号不完整或数量、单价为零,请重新检查";
    s.linesIncompleteFocus = 8;

    LineEditorSpec &l = s.line;
    // The pieces are joined before the split, so the space at the end of each piece counts:
    // without it "hpbm" and "djlx" would become one column name.
    l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdw hpdj hpje djbm djrq ckmc zymc fkfs fkje bz djid myid ckbm zybm hpbm "
                               "djlx dwmc dwbm netmc netid hpsubdw hpmaindw hpyxq hpcxq ph hpyszl hppzwh fjr hpcodebar "
                               "shpsl shpdj hpxx unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{"hpmc", "药品名称", 1400}, {"hpcd", "生产单位", 1400}, {"hpgg", "规格", 1400},
              {"hpsl", "数量", 1000},     {"hpdw", "单位", 1000},     {"hpdj", "单价", 1000},
              {"hpje", "金额", 1000},     {"hpyxq", "有效期", 1200},  {"ph", "生产批号/中药自定义号", 2000},
              {"hpxx", "药品信息", 2000}, {"unit", "单位名称", 0}};
    l.price = PriceKind::TextBox;
    l.storeRecentPrices = false;
    // A correction may lower the stock: a typed quantity of -5 is kept, while the price drops its
    // minus sign.
    l.signedQuantity = true;
    l.barcodeBox = 6;
    l.goodsBox = 7;
    l.quantityBox = 8;
    l.priceBox = 9;
    l.batchBox = 10;
    l.expiryBox = 11;
    l.expiryNullWhenEmpty = true;
    l.infoBox = 12;
    l.checks = {LineCheck::Goods, LineCheck::Duplicate, LineCheck::Quantity, LineCheck::Batch, LineCheck::Conversion};
    l.duplicateMessage = {"该药品的期初数已在记录中！", 64, "请注意"};
    l.quantityMessage = {"数量不正确，请检查！", 0, "请注意"};
    l.batchMessage = {"生产批号/中药自定义号的内容不能为空", 0, "请注意"};
    // Captures nothing and looks up the network when called, so a spec registered once does not
    // hold on to an old network.
    l.alreadyPosted = [](const QString &name, const QString &batch) { return Checkhp(name, batch, networkId()) == 1; };

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = "药品期初数单据";
    p.header = boxPairs({{"单号：", 0}, {"日期：", 1}, {"仓库：", 2}, {"经手人：", 3}, {"负责人：", 4}, {"摘要：", 5}});
    p.columnTitles = QStringLiteral("药品名称 生产单位 规格 数量 单价 金额 单位 生产批号 有效期 药品信息").split(QLatin1Char(' '));
    // The same order as the column titles above, which is not the grid's: the unit is printed
    // after the amount here. Change both lists together.
    p.fields = "~hpmc~hpcd~hpgg~hpsl~hpdj~hpje~hpdw~ph~hpyxq~hpxx~";

    s.hooks.extraChecks = alreadyOpened;
    return s;
}

} // namespace OpeningStockVoucher
