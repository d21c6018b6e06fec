/*
 * Hands the index over to the memo before a window is built on both and started, and registers the
 * class by name.
 */
#include "kvtzjkc.h"

#include "reports/StockQueryForm/frmzjkc2.h"
#include "shell/OlderHub/memoclass.h"

#include "platform/progid.h"

void KVTZJKC::Working(MemoClass *memo, int lIndex)
{
    memo->handOver(lIndex);
    m_form = new frmZj_kc2(memo, lIndex);
    m_form->start();
}

void registerkvtzjkc()
{
    ProgIdRegistry::registerClass(QStringLiteral("kvtzjkc.KVTZJKC"), [] { return new KVTZJKC; });
}
