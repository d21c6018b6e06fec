/*
 * Registers a factory whose objects turn each Working call into an analysis window.
 */
#include "kvtzjjh.h"

#include "shell/OlderHub/memoclass.h"

#include "platform/progid.h"

void KVTZJFXJH::Working(MemoClass *memo, int lIndex)
{
    memo->handOver(lIndex);
    // Reassigning this QPointer deletes no earlier window.
    m_form = new AnalysisForm(memo, lIndex);
    m_form->start();
}

void registerKVTzjJH()
{
    ProgIdRegistry::registerClass(QStringLiteral("进货分析.KVTZJFXJH"), [] { return new KVTZJFXJH; });
}
