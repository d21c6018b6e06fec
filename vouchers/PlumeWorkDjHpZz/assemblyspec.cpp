/*
 * Builds one voucher description for two opposite movements, with the mode choosing texts, box
 * numbers and directions. A voucher is one top goods row and a set of lines, told apart by their
 * role: assembling has raw materials in the lines and the product on top, splitting the reverse.
 * Warehouses, person in charge, summary and the source of the batch all follow from that reversal.
 * Header, top goods, line editor, focus targets and print layout refer to the same boxes by number
 * and have to agree within each mode.
 */
#include "assemblyspec.h"

#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherlines.h"

#include "common/vouchertypes.h"

using namespace VoucherFrame;
using namespace VoucherFrame::Fields;

namespace GoodsAssembly {

namespace {

// Set up at run time, so spec should not be called from another source file's static initialiser,
// where these texts may still be empty.
const QString Attention = QStringLiteral("请注意");
// The two roles are stored in cklx and tell the top row from the lines when a voucher is reopened,
// so changing a text would cut off rows already stored.
const QString Raw = QStringLiteral("原料");
const QString Product = QStringLiteral("成品");

// Starts from the common warehouse field and changes what must differ when one voucher has two of
// them: caption, button, picker tag, and the rows the warehouse is written to.
HeaderField store(int box, const char *caption, const char *button, const char *tag, const char *required,
                  WrittenTo writtenTo)
{
    HeaderField f = warehouse(box, required);
    f.caption = QString::fromUtf8(caption);
    f.buttonName = QString::fromLatin1(button);
    f.pickerTag = QString::fromLatin1(tag);
    // Built from the tag set just above, so the order matters. The prefixes ylck and baseck keep
    // the two codes from overwriting each other.
    f.keptAs = f.pickerTag + f.keptCode; // the two warehouses both write ckbm
    f.writtenTo = writtenTo;
    return f;
}

} // namespace

VoucherTypeSpec spec(Mode mode)
{
    const bool assembly = mode == Mode::Assembly;
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(assembly ? VoucherType::Assembly : VoucherType::Splitting);
    s.caption = s.typeWord;
    s.formName = assembly ? "frmWorkDjHpZz" : "frmWorkDjHpCf";
    s.title = assembly ? "药 品 组 装 单" : "药 品 拆 分 单";
    s.prefix = assembly ? "HPZZ" : "HPCF";
    s.progId = assembly ? "PlumeWorkdjHpZz.clsWorkDjHpZz" : "PlumeWorkdjHPcf.clsWorkDjHpCf";
    s.size = assembly ? QSize(8520, 6975) : QSize(9555, 6675);
    s.calendarAt = assembly ? QPoint(4185, 765) : QPoint(5220, 405);
    // An emptied number is replaced by a new one when assembling; when splitting it stays empty
    // and posting refuses it.
    s.renumberOnEmpty = assembly;
    // Boxes 0 to 17 in both modes, the last being the line's information box.
    s.boxCount = 18;

    // The lines take the warehouse they leave or enter by; the top row the
    // other one. Posting asks for the boxes in the order of the list.
    const WrittenTo rawRows = assembly ? WrittenTo::Lines : WrittenTo::Top;
    // The mirror of rawRows. Assembling from 一号库 into 二号库 writes 一号库 to the material lines and 二号库
    // to the product row; splitting swaps the targets, not the meaning of the boxes.
    const WrittenTo productRows = assembly ? WrittenTo::Top : WrittenTo::Lines;
    HeaderField rawStore = store(2, "原料仓库(&Y)", assembly ? "cmdYlCk" : "CmdYlCk", "ylck",
                                 assembly ? "请输入原料仓库" : "请选择原料仓库！", rawRows);
    if (!assembly) {
        rawStore.requiredTitle = "提示信息！";
        rawStore.requiredStyle = 64;
    }
    const HeaderField baseStore =
        store(3, "基本仓库(&B)", assembly ? "cmdBaseCk" : "CmdBaseCk", "baseck", "请输入基本仓库", productRows);
    HeaderField staff = handler(4);
    staff.buttonName = assembly ? "cmdZy" : "CmdZy";
    // Assembling uses boxes 9 and 10 for the product's batch and expiry, which moves the person in
    // charge from 9 to 11 and the summary from 10 to 12.
    HeaderField charge = inCharge(assembly ? 11 : 9, 0);
    charge.buttonName = assembly ? "cmdFjr" : "CmdFzr";
    // Goes with the product in both modes, so raw material rows carry no person in charge.
    charge.writtenTo = productRows;
    HeaderField summary = remark(assembly ? 12 : 10, assembly ? 0 : 100);
    // When splitting, the item that leaves the stock gets no summary; only the resulting lines do.
    summary.writtenTo = assembly ? WrittenTo::Both : WrittenTo::Lines;
    // The order decides which gap is reported first: the handler when assembling, the raw material
    // warehouse when splitting.
    if (assembly)
        s.header = {staff, rawStore, baseStore, charge, summary};
    else
        s.header = {rawStore, staff, baseStore, charge, summary};

    TopGoodsSpec t;
    t.lineRole = assembly ? Raw : Product;
    t.topRole = assembly ? Product : Raw;
    // A product being assembled gets a typed batch and expiry. An item to be split is in stock
    // already, so its batch comes from the batch list and -1 marks that there is no box.
    t.batchBox = assembly ? 9 : -1;
    t.expiryBox = assembly ? 10 : -1;
    t.buttonName = assembly ? "cmdBaseHp" : "CmdYlHp";
    t.buttonCaption = assembly ? "合成药品(&F)" : "原料药品(&H)";
    t.unitListName = assembly ? "ComboBaseDW" : "ComboBaseDw";
    t.batchListName = "ComboPH";
    t.keepsApproval = !assembly;
    t.goodsMissing = Refusal::of(assembly ? "请输入合成药品" : "请输入原料药品！", 0, Attention, 6);
    // Without a batch box the focus goes to the goods in box 6 when splitting, since the batch
    // depends on the goods chosen there.
    t.batchMissing = assembly ? Refusal::of("请输入药品生产批号(中药自定义号)", 0, Attention, 9)
                              : Refusal::of("生产批号(中药自定义号)为空，过帐失败！", 48, "请注意！", 6);
    t.unitMissing = Refusal::of(assembly ? "请输入单位" : "请输入药品单位", 0, Attention);
    // The unit is a list, not a numbered box, so the focus goes by control name; unitListName has
    // to be set before this line.
    t.unitMissing.focusControl = t.unitListName;
    s.top = t;

    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::Top,    PostCheck::NoLine,     PostCheck::Lines, PostCheck::Conversion};
    s.noLineFocus = assembly ? 14 : 13;
    s.confirmNoFocus = s.noLineFocus;
    s.linesIncompleteMessage = assembly ? "原始数据中的数量,单价,生产批号(中药自定义号)不能为空！"
                                        : "原始数据中的单价,数量不能为空或批号不能为空！";
    s.linesIncompleteFocus = assembly ? 15 : 13;
    // Gives the check of the lines its own style and title; the text shown is
    // linesIncompleteMessage.
    s.checkTexts = {{PostCheck::Lines, {{}, 64, "请注意！"}}};

    LineEditorSpec &l = s.line;
    // Includes cklx, so that each line carries its role. The space at the end of each piece keeps
    // the names apart when they are split.
    l.columns = QStringLiteral("hpmc hpcd hpgg hpsl hpdw djbm djrq ckmc zymc bz djid myid ckbm zybm hpbm djlx netmc netid "
                               "hpsubdw hpmaindw ph hppzwh fjr hpcodebar hpdj hpje hpyxq hpcxq cklx shpsl shpdj hpyszl "
                               "hpxx unitid unit")
                    .split(QLatin1Char(' '));
    const int wide = assembly ? 1600 : 2000, price = assembly ? 1200 : 1000;
    // A width of 0 keeps a column in the list without giving it room, so both modes can share one
    // list: approval number and the two dates take space only when splitting.
    l.grid = {{"hpmc", "药品名称", wide},
              {"hpcd", "生产单位", wide},
              {"hpgg", "规格", 1200},
              {"hpsl", "数量", 1000},
              {"hpdw", "单位", 1000},
              {"ph", "生产批号/中药自定义号", 2000},
              {"hppzwh", "批准文号", assembly ? 0 : 1500},
              {"hpdj", "单价", price},
              {"hpje", "金额", price},
              {"hpyxq", "有效期", assembly ? 0 : 1200},
              {"hpcxq", "催销期", assembly ? 0 : 1200},
              {"hpxx", "药品信息", assembly ? 2000 : 2500},
              {"unit", "单位名称", 0}};
    l.price = PriceKind::TextBox;
    l.storeRecentPrices = false;
    l.infoBox = 17;
    // This list holds for assembling; the splitting branch replaces it.
    l.checks = {LineCheck::Goods, LineCheck::Quantity, LineCheck::Price, LineCheck::Batch, LineCheck::Conversion};
    if (assembly) {
        // The raw materials leave the stock: their batch from the list.
        l.batch = BatchKind::StockList;
        l.expiry = false;
        l.barcodeBox = 13;
        l.goodsBox = 14;
        l.quantityBox = 15;
        l.priceBox = 16;
        l.batchBox = -1;
        l.expiryBox = -1;
        l.goodsButtonCaption = "原料药品(&H)";
        l.goodsPickerMode = "listbox";
        l.quantityAfterBarcode = "0";
        l.quantityMessage = {"数量不正确，请检查！", 0, Attention};
        l.priceMessage = {"单价不正确，请检查！", 0, Attention};
        l.batchMessage = {"生产批号(中药自定义号)不能为空", 64, "提示"};
    } else {
        // What the item is split into enters the stock: typed batch and expiry.
        l.barcodeBox = 11;
        l.goodsBox = 12;
        l.quantityBox = 13;
        l.priceBox = 14;
        l.expiryBox = 15;
        l.batchBox = 16;
        l.expiryNullWhenEmpty = true;
        l.expiryButtonName = "CmdTime";
        l.expiryCalendarAt = {1305, 3555};
        l.goodsButtonName = "CmdCfHp";
        l.goodsButtonCaption = "拆分药品(&F)";
        l.unitListName = "ComboDw";
        l.quantityAfterBarcode.clear();
        l.priceAfterBarcode = "0";
        // One check covers quantity and price together, so only a quantity message is set and it
        // names both.
        l.checks = {LineCheck::Goods, LineCheck::QuantityAndPrice, LineCheck::Batch, LineCheck::Conversion};
        l.quantityMessage = {"药品数量或单价不能为空！", 64, "提示信息！"};
        l.batchMessage = {"生产批号(中药自定义号)不能为空！", 64, "提示信息！"};
    }

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = s.typeWord + QStringLiteral("单据");
    p.header = boxPairs({{"单号：", 0}, {"日期：", 1}, {"原料仓库：", 2}, {"基本仓库：", 3}, {"经手人：", 4}});
    // Ends with the batch label because the value differs by mode: assembling prints box 9,
    // splitting the batch chosen in the list.
    p.header << printed(assembly ? "合成药品：" : "原料药品：") << printedBox(6) << printed("单位：")
             << printed(QString(), PrintValue::TopUnit) << printed("数量：") << printedBox(7) << printed("单价：")
             << printedBox(8) << printed("生产批号：");
    if (assembly) {
        p.header << printedBox(9) << boxPairs({{"有效期：", 10}, {"负责人：", 11}, {"摘要：", 12}});
        p.columnTitles = QStringLiteral("原料药品 生产单位 规格 数量 单位 单价 金额 生产批号 药品信息").split(QLatin1Char(' '));
        p.fields = "~hpmc~hpcd~hpgg~hpsl~hpdw~hpdj~hpje~ph~hpxx~";
    } else {
        p.header << printed(QString(), PrintValue::TopBatch) << boxPairs({{"负责人：", 9}, {"摘要：", 10}});
        p.columnTitles = QStringLiteral("药品名称 生产单位 规格 生产批号 数量 单价 金额 单位 药品信息").split(QLatin1Char(' '));
        // Follows the titles one for one, and both differ from the assembly's order: here the
        // batch comes before the quantity and the unit after the amount.
        p.fields = "~hpmc~hpcd~hpgg~ph~hpsl~hpdj~hpje~hpdw~hpxx~";
    }
    return s;
}

} // namespace GoodsAssembly
