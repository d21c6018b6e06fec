#pragma once
// The older hub and data classes of the older builds (the draft browser,
// stock query and purchase analysis entered through `Working`). They are
// names over the suite's own hub and data layer, not a second of either:
//
//   MemoClass          a clsMemory of its own, with the older members:
//     SharedValue(n)          Sys(n)
//     ForegroundWindow()      ActiveWindow_Hwnd
//     WindowCall(kind, index, a, b, c)
//                             0 registers a window (a: its handle, b: its
//                               caption) in the object's table of windows,
//                             1 unregisters the window of that index,
//                             2 says Call (a: the caller's window, b: the
//                               component's name turned into its ProgID
//                               text, c: the tag; the warehouse and goods
//                               pickers asked with a bare word open with
//                               check boxes, OlderNames::tagOf)
//     ReadHandOver(...)       the index and caller a build's Working was
//                             handed (handOver), and the host's tag
//     SelectData (signal)     a Select addressed to a registered window
//     ShowWindow (signal)     an Active addressed to a registered window
//   clsOldSuperData    clsSuperData
//
// A build's Working records its hand-over and opens its form:
//
//   void KVTZJKC::Working(MemoClass *memo, int lIndex)
//   {
//       memo->handOver(lIndex);
//       auto *form = new frmZj_kc2(memo, lIndex);  // reads ReadHandOver at load
//       form->show();
//   }
//
// Component names: the older names of the voucher type table
// ("KVTWORKDJWLJH" …) and the pickers below; a name the table does not know
// is said as it stands, so the launcher reports the component missing.

#include "platform/variant.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QList>
#include <QObject>
#include <QString>

class clsMemory;

using clsOldSuperData = clsSuperData;

namespace OlderNames {
// The pickers the older builds ask for, with the ProgID each stands for.
struct Picker
{
    const char *name;
    const char *progId;
};
const QList<Picker> &pickers();
// The ProgID text a kind 2 request sends for a component name (without
// regard to case): a picker's ProgID, or the voucher type table's ProgID
// text of that older name; the name itself when neither knows it.
QString progIdOf(const QString &name);
// The tag a kind 2 request sends: the warehouse and goods pickers asked with
// a bare word ("ck", "HP": the older stock query and purchase analysis)
// open with check boxes and answer with that word in lower case and the
// ticked MyIDs ("ck~CheckBox", "hp~CheckBox~"); every other tag as given.
QString tagOf(const QString &name, const QString &tag);
} // namespace OlderNames

class MemoClass : public QObject
{
    Q_OBJECT
public:
    explicit MemoClass(QObject *parent = nullptr);
    ~MemoClass() override;

    // The shared value of that number (Sys).
    Variant SharedValue(int number);
    // The suite's foreground window (ActiveWindow_Hwnd).
    qint32 ForegroundWindow();

    enum Kind { Register = 0, Unregister = 1, StartComponent = 2 };
    // Kind 0: registers the window `one` (handle) with caption `two` under
    // `myIndex`; kind 1: unregisters the window of `myIndex`; kind 2: says
    // Call (one, the ProgID text of the component named `two`, three).
    // Other kinds do nothing.
    void WindowCall(int kind, int myIndex, const Variant &one, const Variant &two, const Variant &three);

    // The hand-over read at a form's load: `myIndex` and `callHwnd` take what
    // the last handOver() recorded, `tag` the host's tag (setHandOverTag);
    // `first` is not used.
    void ReadHandOver(int &first, int &myIndex, qint32 &callHwnd, QString &tag);
    // Records what a build's Working was handed, for its form's ReadHandOver.
    void handOver(int myIndex, qint32 callHwnd = 0);
    // A tag the host hands to the builds it opens next ("草稿": the older
    // draft browser lists drafts); empty unless set.
    void setHandOverTag(const QString &tag) { m_handedTag = tag; }

    struct Window
    {
        int myIndex;
        qint32 hwnd;
        QString caption;
    };
    // The registered windows, in the order they registered.
    QList<Window> windows() const { return m_windows; }
    bool isRegistered(qint32 hwnd) const;

    // The clsMemory underneath.
    clsMemory *memory() const { return m_memo; }

signals:
    // A picker's answer (Select) to a registered window: its handle, the
    // tag, the answer; `other` is empty.
    void SelectData(qint32 hwnd, const QString &tag, const QString &answer, const Variant &other);
    // The launcher brought a registered window to the front (Active).
    void ShowWindow(qint32 hwnd);

private:
    void onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);

    clsMemory *m_memo;
    QList<Window> m_windows;
    int m_handedIndex = 0;
    qint32 m_handedCaller = 0;
    QString m_handedTag;
};
