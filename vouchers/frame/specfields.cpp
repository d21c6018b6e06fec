/*
 * Makes the header field descriptions that voucher types are put together from. Two plain
 * constructors, picked and typed, fill in the common part, and the named fields build on them by
 * setting or overwriting single members. Nothing is looked up here: the table, column and picker
 * names are only stored in the returned value.
 */
#include "specfields.h"

namespace VoucherFrame::Fields {

HeaderField picked(int box, const char *column, const char *caption, const char *button, Resolve resolve,
                   const char *progId, const char *tag)
{
    // Captions hold Chinese text and are read as UTF-8; column, button and picker names are plain
    // ASCII, for which Latin-1 is enough.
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
    // Changes the field in place, so it has to follow picked(), which returns a new one.
    f.table = QString::fromLatin1(table);
    f.codeColumn = QString::fromLatin1(code);
    f.nameColumn = QString::fromLatin1(name);
}

HeaderField warehouse(int box, const char *required)
{
    HeaderField f = picked(box, "ckmc", "仓库(&K)", "cmdCk", Resolve::Warehouse, Pickers::Warehouse, "ck");
    baseTable(f, "BaseCK", "ckbm", "ckmc");
    f.keptCode = QStringLiteral("ckbm");
    f.requiredMessage = QString::fromUtf8(required);
    return f;
}

HeaderField handler(int box, const char *required)
{
    HeaderField f = picked(box, "zymc", "经手人(&J)", "cmdZy", Resolve::Base, Pickers::Staff, "zy");
    baseTable(f, "BaseZY", "zybm", "zymc");
    f.keptCode = QStringLiteral("zybm");
    f.requiredMessage = QString::fromUtf8(required);
    return f;
}

HeaderField inCharge(int box, int maxLength, Filter filter)
{
    // Neither keptCode nor requiredMessage is set, unlike for the handler, although both look in
    // the same staff table.
    HeaderField f = picked(box, "fjr", "负责人(&U)", "cmdFjr", Resolve::NameOnly, Pickers::Staff, "fjr");
    baseTable(f, "BaseZY", "zybm", "zymc");
    f.maxLength = maxLength;
    f.filter = filter;
    return f;
}

HeaderField remark(int box, int maxLength)
{
    HeaderField f = typed(box, "bz", "摘 要:", Filter::Light);
    f.maxLength = maxLength;
    return f;
}

HeaderField partner(int box, const char *required)
{
    HeaderField f = picked(box, "dwmc", "往来单位(&W)", "cmdDw", Resolve::Base, Pickers::Partner, "dw");
    baseTable(f, "BaseDW", "dwbm", "dwmc");
    f.keptCode = QStringLiteral("dwbm");
    // With a null `required` the message keeps its default.
    if (required)
        f.requiredMessage = QString::fromUtf8(required);
    return f;
}

HeaderField account(int box, const char *column, const char *caption, const char *button, const char *category,
                    const char *progId, const char *tag, const char *root)
{
    HeaderField f = picked(box, column, caption, button, Resolve::Account, progId, tag);
    f.accountCategory = QString::fromUtf8(category);
    f.accountRoot = QString::fromUtf8(root);
    // For accounts the two kept columns take names, not a code as in the base table fields:
    // keptCode the root's, keptExtra the second level's.
    f.keptCode = QStringLiteral("zckmzc");
    f.keptExtra = QStringLiteral("zckmmc");
    return f;
}

HeaderField paymentMethod(int box, const char *caption, const char *button)
{
    // Built as an account under 资产合计, then both kept columns are replaced; the order matters,
    // since account() sets them itself.
    HeaderField f = account(box, "fkfs", caption, button, "付款方式", Pickers::PaymentMethods, "fkfs", "资产合计");
    f.keptCode = QStringLiteral("kmzc");
    f.keptExtra = QStringLiteral("kmmc");
    return f;
}

HeaderField fixedAsset(int box, const char *button)
{
    // Keeps the columns account() chose and adds one for the asset's own code, so three columns
    // are filled beside the name.
    HeaderField f = account(box, "zcmc", "资产名称(&Z)", button, "固定资产", Pickers::FixedAssets, "gdzc", "资产合计");
    f.accountCodeColumn = QStringLiteral("zcbm");
    return f;
}

HeaderField amount(int box, const char *column, const char *caption, const char *shownFormat)
{
    // A typed box without a button, so it takes part in the blank test like the other typed
    // fields.
    HeaderField f = typed(box, column, caption, Filter::Decimal);
    f.showAsAmount = true;
    f.shownFormat = QString::fromUtf8(shownFormat);
    return f;
}

QList<PrintItem> boxPairs(std::initializer_list<std::pair<const char *, int>> pairs)
{
    // The order given is the order printed: {"A", 0}, {"B", 3} becomes four items, label A, box 0,
    // label B, box 3. An empty list gives no items.
    QList<PrintItem> items;
    for (const auto &[label, box] : pairs)
        items << printed(QString::fromUtf8(label)) << printedBox(box);
    return items;
}

} // namespace VoucherFrame::Fields
