#pragma once
// KVTZJFXJH: the older build of the purchase analysis. Creating it shows
// nothing; each Working(MemoClass, lIndex) opens one more window bound to
// that older hub (docs/analyses.md).

#include "reports/AnalysisFrame/analysisform.h"

#include <QObject>
#include <QPointer>

class MemoClass;

class KVTZJFXJH : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void Working(MemoClass *memo, int lIndex);
    // The newest window it opened.
    AnalysisForm *form() const { return m_form; }

private:
    QPointer<AnalysisForm> m_form;
};
