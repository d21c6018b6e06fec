/*
 * Describes the transfer voucher to the voucher frame as one spec value: header, line editor,
 * posting checks, print layout and four hooks for what plain data cannot express. The functions
 * share one convention: a draft row and a transfer-in row hold the receiving warehouse in the ck
 * columns and the sending one in the fhck columns, while a transfer-out row holds them swapped.
 * refuseWarehouse compares a chosen warehouse with the other one kept on the form, outAndIn turns
 * draft rows into posted rows, and storedColumn undoes the swap when an out row is read back.
 */
#include "transferspec.h"

#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherposting.h"

#include "common/vouchernumber.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

#include <QSet>

using namespace VoucherFrame;
using namespace VoucherFrame::Fields;

namespace TransferVoucher {

namespace {

const QString Draft = QStringLiteral("调拨");
// Paired by index with Other: outAndIn and storedColumn exchange Own[i] with Other[i], so both
// lists need the same length and order (code, name, network).
const QStringList Own{"ckbm", "ckmc", "cklx"};
const QStringList Other{"fhckbm", "fhckmc", "fhcklx"};

// The sending warehouse is box 3 (fhck…), the receiving one box 4 (ck…).
HeaderField transferWarehouse(int box, const char *column, const char *caption, const char *button, const char *tag,
                              const char *code, const char *netId, const char *required)
{
    HeaderField f = picked(box, column, caption, button, Resolve::AnyWarehouse, Pickers::Warehouse, tag);
    baseTable(f, "BaseCK", "ckbm", "ckmc");
    // The kept keys must match those the hooks read: fhckbm and fhcklx for box 3, ckbm and cklx
    // for box 4.
    f.keptCode = QString::fromLatin1(code);
    f.keptExtra = QString::fromLatin1(netId);
    f.requiredMessage = QString::fromUtf8(required);
    f.requiredTitle = QStringLiteral("提示信息");
    return f;
}

// Returns the message that refuses the warehouse, or an empty string to accept it.
QString refuseWarehouse(const HeaderField &f, const QString &code, const QString &name, const QString &netId,
                        const PostingContext &form)
{
    const bool sending = f.box == 3;
    const int otherBox = sending ? 4 : 3;
    const QString otherCode = form.kept.value(sending ? "ckbm" : "fhckbm");
    const QString otherNet = vb::Trim(form.kept.value(sending ? "cklx" : "fhcklx"));
    // Code and name must both match, so warehouses that share a name under different codes pass.
    if (TextRule::same(code, otherCode) && TextRule::same(name, vb::Trim(form.boxes.value(otherBox))))
        return QStringLiteral("收货仓库名称与发货仓库名称相同");
    // An empty network means the other warehouse is not chosen yet, so there is nothing to
    // compare. On network N1 with a sender on N2, a receiver on N3 is refused and one on N1
    // accepted.
    if (!otherNet.isEmpty() && !TextRule::same(otherNet, form.networkId) && !TextRule::same(vb::Trim(netId), form.networkId))
        return QStringLiteral("发货仓库和收货仓库不能同时为远程仓库");
    return QString();
}

// The draft's rows become the transfer-out rows (sending warehouse as
// their own) where the receiving warehouse is remote or both are local, and
// transfer-in rows under a new identity (receiving warehouse as their own)
// where the sending warehouse is remote or both are local.
QStringList outAndIn(Recordset &rows, const PostingContext &ctx)
{
    const bool sendingLocal = TextRule::same(vb::Trim(ctx.kept.value("fhcklx")), ctx.networkId);
    const bool receivingLocal = TextRule::same(vb::Trim(ctx.kept.value("cklx")), ctx.networkId);
    // On network N1: N1 to N2 writes out, N2 to N1 writes in, N1 to N1 writes both. At least one
    // is true, since writeOut fails just when the receiver alone is local, and then writeIn holds.
    const bool writeOut = !receivingLocal || sendingLocal;
    const bool writeIn = !sendingLocal || receivingLocal;
    // Drawn once, so that all in rows share one djid and the id returned is the one written.
    const QString inId = RowIdentity::next(RowIdentity::DateForm::Unpadded);
    // Copied before any change: the swap overwrites the columns it reads, and the in rows need the
    // unswapped values.
    QList<VariantList> drafts;
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
        VariantList r;
        for (int i = 0; i < rows.FieldCount(); ++i)
            r << rows.value(i);
        drafts << r;
    }
    QSet<QString> taken;
    // Works on the current record, be it an edited draft or a row just added, and leaves Update to
    // the caller.
    auto turnIn = [&] {
        rows.setValue(QStringLiteral("djid"), inId);
        rows.setValue(QStringLiteral("djlx"), QString::fromUtf8(VoucherType::TransferIn));
        const QString myid = RowIdentity::next(taken, RowIdentity::DateForm::Unpadded);
        taken.insert(myid);
        rows.setValue(QStringLiteral("myid"), myid);
    };
    // The stored draft holds the receiving warehouse as its own, as an in row does.
    int at = 0;
    // The counter moves with the cursor so that drafts[at] is the copy of the current row.
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext(), ++at) {
        if (!writeOut) {
            turnIn();
            rows.Update();
            continue;
        }
        for (int i = 0; i < Own.size(); ++i) {
            // Both values come from the copy; read from the record, the second would be the value
            // just written by the first.
            rows.setValue(Own.at(i), drafts.at(at).at(rows.FieldIndex(Other.at(i))));
            rows.setValue(Other.at(i), drafts.at(at).at(rows.FieldIndex(Own.at(i))));
        }
        rows.setValue(QStringLiteral("djlx"), QString::fromUtf8(VoucherType::TransferOut));
        rows.Update();
    }
    if (writeOut && writeIn) {
        // Added after the loop above, so that it does not walk over the new rows and swap them
        // too.
        for (const VariantList &d : drafts) {
            rows.AddNew();
            for (int i = 0; i < d.size(); ++i)
                rows.setValue(i, d.at(i));
            // Must follow the copying, which brings along the draft's djid, djlx and myid.
            turnIn();
            rows.Update();
        }
    }
    QStringList ids;
    // The out rows kept the draft's djid, so that id stands for them, ahead of the in voucher's.
    if (writeOut)
        ids << ctx.djid;
    if (writeIn)
        ids << inId;
    return ids;
}

// Tells which column of a stored row answers for a voucher column: for an out row fhckmc is read
// from ckmc, so box 3 still shows the sender. Other row types and columns map to themselves.
QString storedColumn(const QString &column, const QString &rowType)
{
    if (rowType != QString::fromUtf8(VoucherType::TransferOut))
        return column;
    if (const int i = int(Own.indexOf(column)); i >= 0)
        return Other.at(i);
    if (const int i = int(Other.indexOf(column)); i >= 0)
        return Own.at(i);
    return column;
}

} // namespace

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = Draft;
    s.caption = Draft;
    s.formName = "frmWorkDjDb";
    s.title = "调 拨 单";
    s.prefix = "DB";
    s.progId = "PlumeWorkDjDb.clsWorkDjDb";
    s.size = {8520, 6615};
    s.calendarAt = {1440, 810};
    s.confirmTitle = "提示信息";
    s.confirmText = "即将过帐......\r\n\r\n数据过帐后不可以再进行修改！";
    s.confirmNoFocus = 8;
    s.renumberOnEmpty = false;
    s.noLineFocus = 8;
    // Boxes 0 to 12. Focus targets, line editor and print header refer to them by number, so
    // renumbering one means changing each place.
    s.boxCount = 13;

    HeaderField staff = handler(2);
    staff.caption = "经手人(&J)";
    staff.buttonName = "cmdzy";
    staff.pickerProgId = Pickers::Staff;
    staff.requiredTitle = "提示信息";
    HeaderField charge = inCharge(5, 0);
    charge.buttonName = "cmdFjR";
    charge.pickerProgId = Pickers::Staff;
    // Posting asks for the sending, the receiving warehouse, then the handler.
    s.header = {transferWarehouse(3, "fhckmc", "发货仓库(&B)", "cmdfhck", "fhck", "fhckbm", "fhcklx", "请选择发货仓库！"),
                transferWarehouse(4, "ckmc", "收货仓库(&R)", "cmdshck", "shck", "ckbm", "cklx", "请选择收货仓库！"),
                staff, charge, remark(6, 0)};
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date,       PostCheck::Lock,
                    PostCheck::Header, PostCheck::NoLine,     PostCheck::LinesBatch, PostCheck::Lines,
                    PostCheck::Conversion};
    // An empty text keeps the frame's own wording and changes just the style and title.
    s.checkTexts = {{PostCheck::Number, {{}, 0, "提示信息"}},
                    {PostCheck::Date, {{}, 0, "提示信息"}},
                    {PostCheck::NoLine, {{}, 0, "提示信息"}},
                    {PostCheck::Lines, {{}, 64, "请注意！"}}};
    s.linesBatchMessage = "记录中有药品生产批号(中药自定义号)为空,请重新检查";
    s.linesIncompleteMessage = "原始数据中的数量或单价不能为零！";
    s.linesIncompleteFocus = 9;

    LineEditorSpec &l = s.line;
    l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdj hpje hpdw djbm djrq ckmc zymc bz djid myid ckbm zybm hpbm djlx dwmc "
                               "dwbm cklx netid fhckbm fhckmc fhcklx netmc hpsubdw hpmaindw hpyxq hpcxq ph hpyszl hppzwh "
                               "fjr hpcodebar shpsl shpdj hpxx unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{"hpmc", "药品名称", 2000}, {"hpcd", "生产单位", 2000},  {"hpgg", "规格", 1000},
              {"hpsl", "数量", 1000},     {"hpdj", "单价", 1000},      {"hpje", "金额", 1000},
              {"hpdw", "单位", 1000},     {"hpyxq", "有效期", 1000},   {"hpcxq", "催销期", 1000},
              {"ph", "生产批号/中药自定义号", 2000}, {"hppzwh", "批准文号", 2000}, {"hpxx", "药品信息", 2000},
              {"unit", "单位名称", 0}};
    l.price = PriceKind::TextBox;
    l.batch = BatchKind::StockList;
    l.storeRecentPrices = false;
    l.barcodeBox = 7;
    l.goodsBox = 8;
    l.quantityBox = 9;
    l.priceBox = 10;
    l.batchBox = -1;
    l.expiryBox = 11;
    l.infoBox = 12;
    l.goodsPickerProgId = Pickers::Goods;
    l.checks = {LineCheck::Goods, LineCheck::Quantity, LineCheck::Price, LineCheck::Batch, LineCheck::Conversion};
    l.quantityMessage = {"数量不能为零，请检查！", 0, "请注意"};
    l.priceMessage = {"药品单价不能为 0 ！", 64, "请注意！"};
    l.batchMessage = {"生产批号(中药自定义号)不能为空", 0, "请注意"};

    PrintSpec &p = s.print;
    p.layoutKey = Draft;
    p.title2 = "调拨单据";
    p.header = boxPairs({{"单号：", 0}, {"日期：", 1}, {"发货仓库：", 3}, {"收货仓库：", 4}, {"经手人：", 2}, {"负责人：", 5}, {"摘要：", 6}});
    // Titles and the fields below pair by position, eleven each; the split means a title cannot
    // contain a space.
    p.columnTitles =
        QStringLiteral("药品名称 生产单位 规格 生产批号 数量 单价 金额 单位 催销期 批准文号 药品信息").split(QLatin1Char(' '));
    p.fields = "~hpmc~hpcd~hpgg~ph~hpsl~hpdj~hpje~hpdw~hpcxq~hppzwh~hpxx~";

    s.hooks.refuseWarehouse = refuseWarehouse;
    s.hooks.shapeRows = outAndIn;
    s.hooks.storedColumn = storedColumn;
    s.hooks.nextNumber = [](const QString &dateText) { return mOften::GetNextTransferNumber(QStringLiteral("DB"), dateText); };
    return s;
}

} // namespace TransferVoucher
