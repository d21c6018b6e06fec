#pragma once
// The older build of the draft browser. Creating KVTWORKCG ("临时票证.KVTWORKCG")
// shows nothing; a host that holds an older hub object calls Working, which
// opens one more window each time:
//
//   auto *cg = ProgIdRegistry::create("临时票证.KVTWORKCG");
//   QMetaObject::invokeMethod(cg, "Working", Q_ARG(MemoClass *, memo), Q_ARG(int, index));

#include "drafts/VoucherListFrame/voucherlistform.h"
#include "shell/OlderHub/memoclass.h"

#include <QObject>
#include <QPointer>

class KVTWORKCG : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens a browser window on the hub object, with the index `lIndex`.
    Q_INVOKABLE void Working(MemoClass *memo, int lIndex);
    // The window opened last.
    VoucherListForm *form() const { return m_form; }

private:
    QPointer<VoucherListForm> m_form;
};

void registerKVTWORKCG();
