#pragma once
// KVTZJKC: the older build of the stock query. Creating it shows nothing;
// each Working(MemoClass, lIndex) opens one more window bound to that older
// hub (docs/stock.md).

#include "reports/StockQueryForm/frmzjkc2.h"

#include <QObject>
#include <QPointer>

class MemoClass;

class KVTZJKC : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void Working(MemoClass *memo, int lIndex);
    // The newest window it opened.
    frmZj_kc2 *form() const { return m_form; }

private:
    QPointer<frmZj_kc2> m_form;
};
