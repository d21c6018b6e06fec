// The payment methods: the bank accounts below "资产合计" "银行存款" and
// the cash accounts beside them (tag "fkfs"); a pick answers any account
// with a MyID.

#include "basedata/BaseEditorFrame/accounteditor.h"
#include "basedata/BaseEditorFrame/accountspecs.h"

namespace {

EditorSpec spec()
{
    AccountWords w;
    w.progId = QStringLiteral("PlumeBaseFkFs.clsBaseFkFs");
    w.formName = QStringLiteral("FrmBaseFkFs");
    w.caption = QStringLiteral("现金银行");
    w.top = QStringLiteral("资产合计");
    w.categories = QStringList{"银行存款"};
    w.cash = true; // every "现金" account beside the banks, nothing below it
    w.answerWhen = QStringLiteral("MyID");
    w.codeLabel = QStringLiteral("编 码:");
    w.nameLabel = QStringLiteral("付款方式:");
    w.duplicateName = QStringLiteral("付款方式不能重复！");
    w.duplicateNameChange = QStringLiteral("银行帐户不能重复！");
    w.printKey = QStringLiteral("现金银行");
    w.printTitle = QStringLiteral("单位付款方式");
    w.printAll = QStringLiteral("所有付款方式");
    w.printCaptions = QStringList{"付款方式编码", "银行帐号"};
    return accountSpec(w);
}

} // namespace

void registerPlumeBaseFkFs()
{
    registerForm<AccountEditor>(QStringLiteral("PlumeBaseFkFs.clsBaseFkFs"), spec());
}
