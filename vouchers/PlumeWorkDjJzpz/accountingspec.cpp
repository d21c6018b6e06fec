// The accounting voucher ("记帐凭证"): lines of a summary, a general account
// and its detail account (picked in the chart of accounts) and a debit or
// credit amount; posted only when debit and credit balance.
#include "accountingspec.h"

#include "vouchers/GridVoucherFrame/gridvoucherrules.h"
#include "vouchers/frame/voucherposting.h"

#include "common/pickerrequest.h"

namespace AccountingVoucher {

using namespace GridVoucherFrame;

GridVoucherSpec spec()
{
    GridVoucherSpec s = baseSpec();
    VoucherFrame::VoucherTypeSpec &v = s.voucher;
    v.typeWord = QStringLiteral("记帐凭证");
    v.caption = v.typeWord;
    v.formName = QStringLiteral("FrmJzpz");
    v.prefix = QStringLiteral("JZPZ");
    v.progId = QStringLiteral("PlumeWorkDjJzpz.ClsWorkDjJzpz");
    v.line.columns = QStringList{"hpxx", "djbm", "djlx", "djrq", "bz", "djid", "zybm", "zymc", "netid",
                                 "netmc", "unitid", "unit", "zckmmc", "myid", "ZCBM", "ZCMC", "fkje", "fyje"};
    v.line.keyColumn = QStringLiteral("zcmc");
    v.line.requiredColumns = QStringList{"ZCBM", "zcmc"};
    v.hooks.extraChecks = [](const VoucherFrame::PostingContext &ctx) {
        return GridVoucherRules::balanceRefusal(*ctx.lines, QStringLiteral("fkje"), QStringLiteral("fyje"));
    };

    // The summary is a long text (the grid's own larger box); the general
    // account comes only from the picker; the detail account with it.
    s.columns = {{QStringLiteral("hpxx"), QStringLiteral("摘要"), 2000, clsEdit::TypeLongText},
                 {QStringLiteral("zcbm"), QStringLiteral("总帐科目"), 2000, clsEdit::TypeText, clsEdit::StyleButton, true},
                 {QStringLiteral("zcmc"), QStringLiteral("明细科目"), 2000, clsEdit::TypeText, clsEdit::StyleText, false, false},
                 {QStringLiteral("fkje"), QStringLiteral("借方"), 1050, clsEdit::TypeUnsigned},
                 {QStringLiteral("fyje"), QStringLiteral("贷方"), 1050, clsEdit::TypeSigned}};
    s.picker.columns = QStringList{"zcbm"};
    s.picker.progId = QString::fromLatin1(Pickers::Accounts);
    s.picker.tag = QStringLiteral("hjkm");
    s.picker.answer = {{QStringLiteral("zcbm"), AnswerFrom::PathFirst, 0, {}},
                       {QStringLiteral("zckmmc"), AnswerFrom::PathSecond, 0, {}},
                       {QStringLiteral("zcmc"), AnswerFrom::PathLast, 0, {}}};
    s.lineRequired = QStringList{"ZCMC", "ZCBM"};
    s.totals = {{QStringLiteral("fkje"), QStringLiteral("借方合计金额(元):")},
                {QStringLiteral("fyje"), QStringLiteral("贷方合计金额(元):")}};

    v.print.layoutKey = v.typeWord;
    v.print.title2 = v.typeWord;
    v.print.columnTitles = QStringList{"摘要", "总帐科目", "明细科目", "借方", "贷方"};
    v.print.fields = QStringLiteral("~hpxx~zcbm~zcmc~fkje~fyje~");
    return s;
}

} // namespace AccountingVoucher
