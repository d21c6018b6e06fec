/*
 * Describes a voucher whose lines each write off an amount on one fixed asset. Boxes 0 to 3 are
 * the header and 4 to 6 the line editor, and the checks, focus targets and print pairs refer to
 * them by these numbers. Add and Change start from the same two tests, and Add alone also refuses
 * an asset already listed.
 */
#include "depreciationspec.h"

#include "vouchers/frame/specfields.h"

#include "common/vouchertypes.h"

#include "platform/messagebox.h"

using namespace VoucherFrame;

namespace Depreciation {

VoucherTypeSpec spec()
{
    const QString attention = QStringLiteral("请注意");
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::Depreciation);
    s.caption = QStringLiteral("固定资产折旧");
    s.formName = QStringLiteral("frmWorkDjzczj");
    s.title = s.caption;
    s.prefix = QStringLiteral("ZCZJ");
    s.progId = QStringLiteral("PlumeWorkDjZcZj.clsWorkDjZcZj");
    s.size = {7545, 6645};
    s.dateKind = DateKind::Date;
    s.confirmTitle = attention;
    s.confirmNoFocus = 4;
    s.renumberOnEmpty = false;
    s.calendarAt = {135, 1170};
    s.numberMaxLength = 20;
    // The print button stays disabled until the first line has been added.
    s.printNeedsLine = true;
    s.boxCount = 7;

    s.header = {Fields::handler(2), Fields::typed(3, "bz", "备 注:", Filter::Light)};
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine};
    s.noLineFocus = 4;

    LineEditorSpec &l = s.line;
    l.keyColumn = QStringLiteral("zcmc");
    l.columns = QStringLiteral("zcbm zcmc fyje bz djbm djrq zymc zybm djid myid djlx netmc netid hpxx zckmzc zckmmc unitid unit")
                    .split(QLatin1Char(' '));
    // A reopened voucher starts with the lowest code as text: 1501 comes before 150101 even if it
    // was added last.
    l.orderBy = QStringLiteral("zcbm");
    l.grid = {{QStringLiteral("zcbm"), QStringLiteral("编码"), 1000},
              {QStringLiteral("zcmc"), QStringLiteral("固定资产名称"), 1600},
              {QStringLiteral("fyje"), QStringLiteral("资产折旧额"), 1400},
              {QStringLiteral("hpxx"), QStringLiteral("摘要"), 2600}};
    l.idRule = LineIdRule::KeepOnChange;
    // 1234.5 is shown as 1,234.50 and is still stored as 1234.5 when only the summary of the line
    // changes.
    l.fields = {Fields::fixedAsset(4, "CmdZcMc"), Fields::amount(5, "fyje", "金额折旧", "###,###.00"),
                Fields::typed(6, "hpxx", "摘 要:", Filter::Light)};
    const QList<FieldCheck> filled{
        {FieldCheck::Filled, 4, {QStringLiteral("请选择固定资产名称！"), MsgStyle::Information, attention}},
        {FieldCheck::NonZero, 5, {QStringLiteral("折旧金额不能为零！"), MsgStyle::Information, attention}}};
    FieldCheck once{FieldCheck::Unique, 4, {QStringLiteral("该记录已有！"), MsgStyle::Information, attention}};
    // Duplicates are found by the asset's name, not by its code.
    once.column = QStringLiteral("zcmc");
    l.fieldChecks = filled;
    l.fieldChecks << once;
    // Without the Unique test, a change may give a line an asset that another line already has.
    l.fieldChangeChecks = filled;
    l.enterWrapTo = 4;
    // No box here shows a sum, so no column is totalled.
    l.totalColumn.clear();

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = QStringLiteral("资产折旧报表");
    p.header = Fields::boxPairs({{"单号：", 0}});
    // Two empty cells stand between number and date; without them the later cells would move
    // forward in the layout.
    p.header << printed(QString()) << printed(QString());
    p.header << Fields::boxPairs({{"日期：", 1}, {"经手人：", 2}, {"摘要：", 3}});
    p.columnTitles = {QStringLiteral("资产编码"), QStringLiteral("资产名称"), QStringLiteral("折旧金额"), QStringLiteral("摘要")};
    p.fields = QStringLiteral("~zcbm~zcmc~fyje~hpxx~");
    return s;
}

} // namespace Depreciation
