/*
 * Builds the specifications that give a grid voucher its line columns, picker, line checks, totals
 * and print layout. incurred() starts from baseSpec() and fills in its own values, while
 * amortised() copies the specification handed to it and renames three fields throughout. A field
 * name is what ties these parts together, so a name changed in one list has to change in the
 * others as well. Both functions return plain values and keep no state between calls.
 */
#include "deferredexpense.h"

#include "common/pickerrequest.h"

#include <QHash>

namespace GridVoucherFrame::DeferredExpense {

namespace {

// The caption is read as UTF-8 because it holds Chinese text; the field name is plain ASCII, for
// which Latin-1 is enough.
GridColumn column(const char *field, const char *caption, int width, qint16 type, qint16 style = clsEdit::StyleText,
                  bool locked = false)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.type = type;
    c.style = style;
    c.locked = locked;
    return c;
}

// Returns a pointer into s.columns, valid until that list is changed, or null when no column has
// the field. The comparison is case-sensitive.
GridColumn *columnOf(GridVoucherSpec &s, const QString &field)
{
    for (GridColumn &c : s.columns) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

} // namespace

GridVoucherSpec incurred()
{
    GridVoucherSpec s = baseSpec();
    VoucherFrame::VoucherTypeSpec &v = s.voucher;
    v.typeWord = QStringLiteral("待摊费用发生");
    v.caption = v.typeWord;
    v.formName = QStringLiteral("FrmFyfs");
    v.prefix = QStringLiteral("FYFS");
    v.progId = QStringLiteral("PlumeWorkDjFyfs.ClsWorkDjFyfs");
    v.line.columns = QStringList{"fkbm", "kmzc", "kmmc", "djbm", "djlx", "djrq", "bz", "djid", "zybm",
                                 "zymc", "netid", "netmc", "unitid", "unit", "myid", "fkfs", "fkje", "hpxx"};
    v.line.keyColumn = QStringLiteral("fkfs");
    v.line.requiredColumns = QStringList{"fkbm", "fkfs"};
    v.line.nonZeroColumns = QStringList{"fkje"};
    s.columns = {column("fkbm", "支款帐户编号", 2000, clsEdit::TypeText, clsEdit::StyleButton, true),
                 column("fkfs", "支款帐户名称", 2000, clsEdit::TypeText, clsEdit::StyleButton, true),
                 column("fkje", "支款金额", 2000, clsEdit::TypeSigned),
                 column("hpxx", "备注", 1050, clsEdit::TypeLongText)};
    s.picker.columns = QStringList{"fkbm", "fkfs"};
    s.picker.progId = QString::fromLatin1(Pickers::PaymentMethods);
    s.picker.tag = QStringLiteral("fkfs");
    // One picked entry fills four columns: field 1 goes to both fkfs and kmmc, and kmzc gets a
    // fixed word whatever was picked. kmzc and kmmc are not grid columns, but both are listed in
    // v.line.columns.
    s.picker.answer = {{QStringLiteral("fkbm"), AnswerFrom::Field, 0, {}},
                       {QStringLiteral("fkfs"), AnswerFrom::Field, 1, {}},
                       {QStringLiteral("kmzc"), AnswerFrom::Fixed, 0, QStringLiteral("支出类")},
                       {QStringLiteral("kmmc"), AnswerFrom::Field, 1, {}}};
    s.lineRequired = QStringList{"fkfs", "fkbm"};
    s.linePositive = QStringLiteral("fkje");
    s.totals = {{QStringLiteral("fkje"), QStringLiteral("合计金额(元):")}};
    v.print.layoutKey = v.typeWord;
    v.print.title2 = v.typeWord;
    // Five title slots as the accounting voucher's; the fifth stays empty.
    v.print.columnTitles = QStringList{"支款项目编码", "支款项目名称", "金额", "备注", ""};
    v.print.fields = QStringLiteral("~fkbm~fkfs~fkje~hpxx~");
    return s;
}

GridVoucherSpec amortised(const GridVoucherSpec &from)
{
    // The account code, account name and amount columns of the amortisation.
    const QHash<QString, QString> names{{"fkbm", "fybm"}, {"fkfs", "fylx"}, {"fkje", "fyje"}};
    // Works on its own copy of the list. A name without an entry maps to itself, so {"fkbm",
    // "hpxx"} becomes {"fybm", "hpxx"} in the same order.
    const auto renamed = [&names](QStringList list) {
        for (QString &c : list)
            c = names.value(c, c);
        return list;
    };
    GridVoucherSpec s = from;
    VoucherFrame::VoucherTypeSpec &v = s.voucher;
    v.typeWord = QStringLiteral("待摊费用摊销");
    v.caption = v.typeWord;
    v.formName = QStringLiteral("FrmFytx");
    v.prefix = QStringLiteral("FYTX");
    v.progId = QStringLiteral("PlumeWorkDjFytx.ClsWorkDjFytx");
    v.line.columns = renamed(v.line.columns);
    v.line.keyColumn = names.value(v.line.keyColumn, v.line.keyColumn);
    v.line.requiredColumns = renamed(v.line.requiredColumns);
    v.line.nonZeroColumns = renamed(v.line.nonZeroColumns);
    for (GridColumn &c : s.columns)
        c.field = names.value(c.field, c.field);
    // The lookups use the new names, so they must follow the renaming loop above. They also rely
    // on `from` having grid columns fkbm, fkfs and fkje, since the result is used without a null
    // test.
    columnOf(s, QStringLiteral("fybm"))->caption = QStringLiteral("费用项目编号");
    columnOf(s, QStringLiteral("fylx"))->caption = QStringLiteral("摊销转移的费用项目名称");
    columnOf(s, QStringLiteral("fylx"))->width = 3000;
    columnOf(s, QStringLiteral("fyje"))->caption = QStringLiteral("金额");
    s.picker.columns = renamed(s.picker.columns);
    s.picker.progId = QString::fromLatin1(Pickers::ExpenseTypes);
    s.picker.tag = QStringLiteral("fylx");
    for (AnswerCell &c : s.picker.answer)
        c.column = names.value(c.column, c.column);
    s.lineRequired = renamed(s.lineRequired);
    s.linePositive = names.value(s.linePositive, s.linePositive);
    for (GridTotal &t : s.totals)
        t.column = names.value(t.column, t.column);
    v.print.layoutKey = v.typeWord;
    v.print.title2 = v.typeWord;
    v.print.columnTitles = QStringList{"待摊费用编码", "待摊费用名称", "金额", "备注", ""};
    // The outer tildes yield empty parts, which map to themselves and so survive the round trip:
    // "~fkbm~fkfs~fkje~hpxx~" becomes "~fybm~fylx~fyje~hpxx~".
    v.print.fields = renamed(v.print.fields.split(QLatin1Char('~'))).join(QLatin1Char('~'));
    return s;
}

} // namespace GridVoucherFrame::DeferredExpense
