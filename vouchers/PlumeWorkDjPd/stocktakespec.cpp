/*
 * Describes the stocktake voucher to the shared voucher frame and supplies the hooks that turn
 * counting differences into automatic loss and surplus vouchers. At posting, duplicateLines can
 * refuse the voucher, then prepare reads the counted lines and works out a Planned. That result
 * travels in ctx.prepared to tellUnpriced, which names lines without a price, and to
 * differenceVouchers, which writes inside the posting's transaction. The hooks after prepare
 * depend on it having run, and they find a line by its position in Planned::lines.
 */
#include "stocktakespec.h"

#include "vouchers/StocktakeEngine/stocktakeengine.h"
#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherposting.h"

#include "common/closingtime.h"
#include "common/moften.h"
#include "common/vouchernumber.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

#include <QHash>
#include <QSet>

using namespace VoucherFrame;
using namespace VoucherFrame::Fields;

namespace StocktakeVoucher {

namespace {

// The stocktake line columns a difference line copies.
const QStringList Copied{"hpbm", "hpmc", "hpgg", "hpcd", "hpxx", "hpmaindw", "hpsubdw", "ph", "hpcxq", "hppzwh", "hpyszl"};

// What posting will write, worked out before the transaction (on a worker).
struct Planned
{
    // The plan's differences and unpriced entries are indexes into this list, so it must not be
    // sorted or filtered after planning.
    QList<QHash<QString, Variant>> lines; // the counted lines' copied columns
    Stocktake::Plan plan;
};

QString trimmedText(Recordset &rs, const char *column)
{
    return vb::Trim(rs.value(QString::fromLatin1(column)).toText());
}

// The counted lines in voucher order (the blank line left out).
QList<QHash<QString, Variant>> countedLines(Recordset &rs)
{
    QList<QHash<QString, Variant>> out;
    // Walking the lines moves the cursor of the voucher's own recordset, so the loop is followed
    // by a return to the first row, not to the row that was current before.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        if (trimmedText(rs, "hpmc").isEmpty())
            continue;
        QHash<QString, Variant> l;
        for (const QString &c : Copied)
            l.insert(c, rs.value(c));
        // Kept out of Copied because a difference row gets its own shpsl, and the column list
        // built for writing would otherwise name it twice.
        l.insert(QStringLiteral("shpsl"), rs.value(QStringLiteral("shpsl")));
        out << l;
    }
    rs.MoveFirst();
    return out;
}

// Refuses the posting at the first line whose code, name and batch all repeat an earlier line. HP1
// with batches A and B passes, HP1 with batch A twice does not. Picking several goods at once can
// bring in such a pair.
std::optional<Refusal> duplicateLines(const PostingContext &ctx)
{
    QSet<QString> seen;
    for (const auto &l : countedLines(*ctx.lines)) {
        // The separator keeps neighbouring fields apart: without it "AB" and "C" would give the
        // same key as "A" and "BC". Trimming stops padding from hiding a duplicate.
        const QString key = QStringList{vb::Trim(l.value("hpbm").toText()), vb::Trim(l.value("hpmc").toText()),
                                        vb::Trim(l.value("ph").toText())}
                                .join(QChar(0x1f));
        if (seen.contains(key)) {
            Refusal r;
            r.message = QStringLiteral("药品重复，请重新输入！");
            r.title = QStringLiteral("请注意");
            // Box 7 is the goods box of this voucher, see goodsBox in spec().
            r.focusBox = 7;
            return r;
        }
        seen.insert(key);
    }
    return std::nullopt;
}

std::any prepare(const PostingContext &ctx)
{
    Planned p;
    // Counted is filled from this list one to one, so an index in the plan is also an index here.
    p.lines = countedLines(*ctx.lines);
    QList<Stocktake::CountedLine> counted;
    for (const auto &l : p.lines)
        counted << Stocktake::CountedLine{l.value("hpbm").toText(), l.value("hpmc").toText(), l.value("ph").toText(),
                                          l.value("shpsl").toNumber()};
    // Box 2 holds the warehouse, as the header in spec() sets it.
    p.plan = Stocktake::plan(*ProcessConnection::get(), counted, ctx.companyId, vb::Trim(ctx.boxes.value(2)),
                             mOften::NewestClosingTime(ctx.networkId));
    return p;
}

// The lines with a difference but no inbound row are named; posting goes on
// without them.
void tellUnpriced(const PostingContext &ctx)
{
    // The cast throws std::bad_any_cast unless ctx.prepared holds exactly a Planned, so prepare's
    // return type and the casts here and in differenceVouchers change together.
    const Planned &p = std::any_cast<const Planned &>(ctx.prepared);
    for (int i : p.plan.unpriced)
        mOften::ShowMessageBox(QStringLiteral("发现 '") + vb::Trim(p.lines.at(i).value("hpmc").toText())
                                   + QStringLiteral("' 未有入货记录，将删除该记录"),
                               10, MsgStyle::OkOnly, QStringLiteral("请注意"));
}

// One automatic voucher of `type` with its lines, in one batch; its identity.
QString writeDifferenceVoucher(const PostingContext &ctx, const Planned &p, const char *type, const char *prefix,
                               const QList<Stocktake::Difference> &differences)
{
    const QString typeWord = QString::fromUtf8(type);
    // Drawn before the empty test so that the caller gets an identity even when no row is written.
    // Returning there also means no number is taken.
    const QString id = RowIdentity::next();
    if (differences.isEmpty())
        return id;
    // Today's number, counted inside the posting's transaction.
    const QString number = mOften::GetNextVoucherNumber(QString::fromLatin1(prefix), typeWord, QString());
    // The stocktake's own header supplies the date, warehouse and handler. It must also supply
    // djid, djlx and djbm, which are not added to the column list below.
    QList<QPair<QString, Variant>> header = VoucherPosting::headerColumns(ctx);
    QStringList columns;
    for (const auto &c : header)
        columns << c.first;
    columns += Copied;
    columns << "myid" << "hpdw" << "hpsl" << "shpsl" << "hpdj" << "shpdj" << "hpje" << "hpyxq";
    clsSuperData set;
    // The identity is new, so the query serves to give the batch its columns, not to load rows.
    set.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse WHERE djid = ?").arg(columns.join(QStringLiteral(", "))), {id});
    auto rs = set.Rs();
    // Row identities already used in this batch, handed to RowIdentity::next with each call.
    QSet<QString> taken;
    for (const Stocktake::Difference &d : differences) {
        const QHash<QString, Variant> &line = p.lines.at(d.line);
        rs->AddNew();
        for (const auto &c : header)
            rs->setValue(c.first, c.second);
        // These three replace the stocktake's own identity, type and number, so they must come
        // after the header loop.
        rs->setValue(QStringLiteral("djid"), id);
        rs->setValue(QStringLiteral("djlx"), typeWord);
        rs->setValue(QStringLiteral("djbm"), number);
        for (const QString &c : Copied)
            rs->setValue(c, line.value(c));
        const QString myid = RowIdentity::next(taken, RowIdentity::DateForm::Unpadded);
        taken.insert(myid);
        rs->setValue(QStringLiteral("myid"), myid);
        // The difference is in the main unit, so hpsl and shpsl are equal. With 10 支 to the 盒, 15
        // 支 counted against 1 盒 in the books gives 1.5 - 1 = 0.5 盒.
        rs->setValue(QStringLiteral("hpdw"), line.value("hpmaindw"));
        rs->setValue(QStringLiteral("hpsl"), d.quantity);
        rs->setValue(QStringLiteral("shpsl"), d.quantity);
        rs->setValue(QStringLiteral("hpdj"), d.price);
        rs->setValue(QStringLiteral("shpdj"), d.price);
        // Rounded to two decimals: 0.5 at 20 gives 10, and 1 at 0.667 gives 0.67.
        rs->setValue(QStringLiteral("hpje"), vb::roundHalfAway(d.price * d.quantity, 2));
        // Without a known expiry the column stays Null instead of holding an empty text.
        if (!d.expiry.isEmpty())
            rs->setValue(QStringLiteral("hpyxq"), d.expiry);
        rs->Update();
    }
    rs->UpdateBatch();
    return id;
}

QStringList differenceVouchers(Transaction &, const PostingContext &ctx)
{
    const Planned &p = std::any_cast<const Planned &>(ctx.prepared);
    // A braced list is evaluated left to right, so the loss voucher is written first, and the
    // identities come back in that order.
    return {writeDifferenceVoucher(ctx, p, VoucherType::StocktakeLoss, "PDBS", p.plan.loss),
            writeDifferenceVoucher(ctx, p, VoucherType::StocktakeSurplus, "PDBY", p.plan.surplus)};
}

} // namespace

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QStringLiteral("盘点");
    s.caption = s.typeWord;
    s.formName = "frmWorkDjPd";
    s.title = "盘 点";
    s.prefix = "PD";
    s.progId = "PlumeWorkDjPd.clsWorkDjPd";
    s.size = {8445, 6045};
    s.calendarAt = {3915, 720};
    s.confirmNoFocus = 7;
    s.noLineFocus = -1;
    // Boxes 0 to 9: number, date, the header's 2 to 5 and the line editor's 6 to 9.
    s.boxCount = 10;
    s.dateMessage = "请录入正确的日期";
    HeaderField charge = inCharge(4, 0);
    charge.caption = "负责人(&R)";
    s.header = {warehouse(2), handler(3), charge, remark(5, 0)};
    // The order decides which refusal the user meets first: a new voucher without a warehouse
    // stops at the header, not at the missing lines.
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine, PostCheck::LinesBatch, PostCheck::Conversion};
    s.linesBatchMessage = "记录中生产批号不完整,请重新检查";

    LineEditorSpec &l = s.line;
    // Must keep shpsl and every name in Copied, since countedLines reads them from these lines.
    // Price and expiry are absent because the plan supplies them.
    l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdw djbm djrq ckmc zymc bz djid myid ckbm zybm hpbm djlx netmc netid "
                               "hpsubdw hpmaindw ph hppzwh fjr hpcxq hpcodebar shpsl shpdj hpyszl hpxx unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{"hpmc", "药品名称", 1600}, {"hpcd", "生产单位", 1600}, {"hpgg", "规格", 1200},
              {"hpsl", "数量", 1000},     {"hpdw", "单位", 1000},     {"ph", "生产批号", 1200},
              {"hpxx", "药品信息", 2000}, {"unit", "单位名称", 0}};
    l.price = PriceKind::None;
    l.batch = BatchKind::StockList;
    l.expiry = false;
    l.storeRecentPrices = false;
    l.quantityAfterBarcode = "0";
    l.barcodeBox = 6;
    l.goodsBox = 7;
    l.quantityBox = 8;
    l.infoBox = 9;
    l.priceBox = l.batchBox = l.expiryBox = -1;
    // No quantity check, since zero is a valid count: 1 in the books and 0 counted is a loss of 1.
    l.checks = {LineCheck::Goods, LineCheck::Batch, LineCheck::Duplicate, LineCheck::Conversion};
    l.changeChecks = {LineCheck::Goods, LineCheck::Duplicate, LineCheck::Batch, LineCheck::Conversion};
    l.batchMessage = {"生产批号(中药自定义号)不能为空！", 64, "请注意！"};
    l.duplicateMessage = {"药品重复，请重新输入！", 0, "请注意"};
    l.duplicateMessageChange = {"药品重复，请重新输入", 0, "请注意"};

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = "自动盘点单据";
    p.header = boxPairs({{"单号：", 0}, {"日期：", 1}, {"仓库：", 2}, {"经手人：", 3}, {"负责人：", 4}, {"摘要：", 5}});
    p.saveLayout = false;
    // Titles and the fields below pair up by position.
    p.columnTitles = QStringLiteral("药品名称 生产单位 规格 数量 单位 生产批号 药品信息").split(QLatin1Char(' '));
    p.fields = "~hpmc~hpcd~hpgg~hpsl~hpdw~ph~hpxx~";

    s.hooks.extraChecks = duplicateLines;
    s.hooks.prepare = prepare;
    // Kept apart from prepare because it opens message boxes, which do not belong on a worker
    // thread.
    s.hooks.tellPrepared = tellUnpriced;
    s.postAsJob = true;
    s.hooks.extraRows = differenceVouchers;
    // Listeners hear of the loss voucher, then the surplus voucher, then the stocktake itself.
    s.hooks.announceOwnLast = true;
    return s;
}

} // namespace StocktakeVoucher
