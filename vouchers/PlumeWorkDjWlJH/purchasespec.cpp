#include "purchasespec.h"

#include "vouchers/frame/voucherlines.h"

#include "common/pickerrequest.h"
#include "common/vouchertypes.h"

#include "platform/vbhelpers.h"

using namespace VoucherFrame;

namespace PurchaseVoucher {

namespace {

HeaderField picked(int box, const char *column, const char *caption, const char *button, Resolve resolve,
                   const char *progId, const char *tag)
{
    HeaderField f;
    f.box = box;
    f.column = QString::fromLatin1(column);
    f.caption = QString::fromUtf8(caption);
    f.button = true;
    f.buttonName = QString::fromLatin1(button);
    f.resolve = resolve;
    f.pickerProgId = QString::fromLatin1(progId);
    f.pickerTag = QString::fromLatin1(tag);
    f.inBlankTest = true;
    return f;
}

HeaderField typed(int box, const char *column, const char *caption, Filter filter)
{
    HeaderField f;
    f.box = box;
    f.column = QString::fromLatin1(column);
    f.caption = QString::fromUtf8(caption);
    f.filter = filter;
    f.inBlankTest = true;
    return f;
}

void baseTable(HeaderField &f, const char *table, const char *code, const char *name)
{
    f.table = QString::fromLatin1(table);
    f.codeColumn = QString::fromLatin1(code);
    f.nameColumn = QString::fromLatin1(name);
}

// The acceptance draft (质量验收) of the posted lines of a quality-relevant
// category.
FollowUpSpec acceptance()
{
    FollowUpSpec f;
    f.type = QStringLiteral("质量验收");
    f.prefix = QStringLiteral("ZLYS");
    f.component = QStringLiteral("plumeworkdjzlys.clsWORKDJZLYS");
    f.takes = [](const auto &posted) { return posted(QStringLiteral("hpyszl")).toText() != QStringLiteral("非药品类"); };
    f.fill = [](const auto &posted) {
        const QString category = posted(QStringLiteral("hpyszl")).toText();
        const bool drug = category == QStringLiteral("药品类");
        const QString passed = QStringLiteral("合格");
        const Variant djrq = posted(QStringLiteral("djrq"));
        QList<QPair<QString, Variant>> c{
            {QStringLiteral("djrq"), djrq},
            {QStringLiteral("ysrq"), djrq.toDate().isValid() ? Variant(vb::dayText(djrq.toDate().date())) : Variant::null()},
            {QStringLiteral("hpxx"), passed},
            {QStringLiteral("bzinfo"), passed},
            {QStringLiteral("info"), passed},
            {QStringLiteral("ph"), category == QStringLiteral("贵细中药材类") ? Variant(QString()) : posted(QStringLiteral("ph"))},
        };
        for (const char *copied : {"hpmc", "hpgg", "zymc", "hppzwh", "hpdw", "hpsubdw", "dwmc", "hpcd", "hpsl", "hpyszl"})
            c.append({QString::fromLatin1(copied), posted(QString::fromLatin1(copied))});
        if (drug) {
            c.append({QStringLiteral("hpyxq"), posted(QStringLiteral("hpyxq"))});
            c.append({QStringLiteral("zcsb"), QStringLiteral("有")});
        }
        if (drug || category == QStringLiteral("中药材、饮片类"))
            c.append({QStringLiteral("hgz"), QStringLiteral("有")});
        return c;
    };
    return f;
}

} // namespace

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::Purchase);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjWlJH");
    s.title = QStringLiteral("进 货 单");
    s.prefix = QStringLiteral("WLJH");
    s.progId = QStringLiteral("PlumeWorkDjWlJH.clsWorkDjWlJH");
    s.size = {8565, 6765};

    HeaderField partner = picked(2, "dwmc", "往来单位(&W)", "cmdDw", Resolve::Base, Pickers::Partner, "dw");
    baseTable(partner, "BaseDW", "dwbm", "dwmc");
    partner.keptCode = QStringLiteral("dwbm");
    partner.keptExtra = QStringLiteral("xkzh");
    partner.requiredMessage = QStringLiteral("请选择往来单位！");
    HeaderField store = picked(3, "ckmc", "仓库(&K)", "cmdCk", Resolve::Warehouse, Pickers::Warehouse, "ck");
    baseTable(store, "BaseCK", "ckbm", "ckmc");
    store.keptCode = QStringLiteral("ckbm");
    store.requiredMessage = QStringLiteral("请选择仓库！");
    HeaderField handler = picked(4, "zymc", "经手人(&J)", "cmdZy", Resolve::Base, Pickers::Staff, "zy");
    baseTable(handler, "BaseZY", "zybm", "zymc");
    handler.keptCode = QStringLiteral("zybm");
    handler.requiredMessage = QStringLiteral("请选择经手人！");
    HeaderField payment =
        picked(5, "fkfs", "付款方式(&F)", "cmdFkfs", Resolve::Account, Pickers::PaymentMethods, "fkfs");
    payment.accountCategory = QStringLiteral("付款方式");
    payment.keptCode = QStringLiteral("kmzc");
    payment.keptExtra = QStringLiteral("kmmc");
    payment.requiredMessage = QStringLiteral("请输入付款方式！");
    payment.requiredWhenNonZero = 6;
    HeaderField paid = typed(6, "fkje", "付款金额", Filter::Decimal);
    paid.showAsAmount = true;
    HeaderField charge = picked(7, "fjr", "负责人(&U)", "cmdFjr", Resolve::NameOnly, Pickers::Staff, "fjr");
    baseTable(charge, "BaseZY", "zybm", "zymc");
    HeaderField remark = typed(8, "bz", "摘 要:", Filter::Light);
    remark.maxLength = 100;
    s.header = {partner, store, handler, payment, paid, charge, remark};
    s.linesIncompleteMessage = QStringLiteral("记录中生产批号/中药自定义号不完整数量或单价不能为零,请重新检查");

    LineEditorSpec &l = s.line;
    l.columns = VoucherLines::stockLineColumns();
    l.grid = {{QStringLiteral("hpmc"), QStringLiteral("药品名称"), 1500}, {QStringLiteral("hpcd"), QStringLiteral("产地"), 1500},
              {QStringLiteral("hpgg"), QStringLiteral("规格"), 1500},     {QStringLiteral("hpsl"), QStringLiteral("数量"), 1000},
              {QStringLiteral("hpdw"), QStringLiteral("单位"), 1000},     {QStringLiteral("hpdj"), QStringLiteral("单价"), 1000},
              {QStringLiteral("hpje"), QStringLiteral("金额"), 1000},     {QStringLiteral("hpyxq"), QStringLiteral("有效期"), 1000},
              {QStringLiteral("hpcxq"), QStringLiteral("催销期"), 1000},
              {QStringLiteral("ph"), QStringLiteral("生产批号/中药自定义号"), 2000},
              {QStringLiteral("hppzwh"), QStringLiteral("批准文号"), 1500}, {QStringLiteral("hpxx"), QStringLiteral("药品信息"), 2000}};
    l.quantityMessage = {QStringLiteral("数量不正确，请检查！"), 0, QStringLiteral("请注意")};
    l.priceMessage = {QStringLiteral("单价不能为空！"), 64, QStringLiteral("请注意！")};
    l.batchMessage = {QStringLiteral("生产批号/中药自定义号的内容不能为空"), 0, QStringLiteral("请注意")};

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title1 = QStringLiteral("营业报表");
    p.title2 = QStringLiteral("  进货单");
    p.header = {printed(QStringLiteral("单号:")), printedBox(0),
                printed(QStringLiteral("开单日期:")), printed(QString(), PrintValue::DateBox, 1),
                printed(QStringLiteral("供应商名称:")), printedBox(2),
                printed(QStringLiteral("药品经营许可证:")), printed(QString(), PrintValue::PartnerLicence),
                printed(QStringLiteral("付款方式:")), printedBox(5),
                printed(QStringLiteral("供应商电话:")), printed(QString(), PrintValue::PartnerTelephone),
                printed(QStringLiteral("<大写：> "), PrintValue::TotalInCapitals),
                printed(QStringLiteral("<小写：> "), PrintValue::TotalInFigures)};
    p.columnTitles = QStringLiteral("药品名称 规格 产地 单位 数量 单价 金额 批号 有效期 批准文号").split(QLatin1Char(' '));
    p.fields = QStringLiteral("~hpmc~hpgg~hpcd~hpdw~hpsl~hpdj~hpje~ph~hpyxq~hppzwh~");
    p.name = printedBox(4);
    p.foot1 = {printed(QString())};
    p.foot2 = {printed(QStringLiteral("收货人:")), printed(QStringLiteral("业务员:"), PrintValue::Box, 4),
               printed(QStringLiteral("开单人:"), PrintValue::Box, 7), printed(QStringLiteral("送货人:"))};
    p.tag = 3;

    s.followUp = acceptance();
    return s;
}

} // namespace PurchaseVoucher
