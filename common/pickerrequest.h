#pragma once
// The caller's side of the picker protocol: how a form asks a base-data
// editor for a record and takes its answer (docs/basedata.md).
//
//   PickerRequest m_pick{link()};                 // in a ComponentForm
//   m_pick.on("dw", [this](const PickerAnswer &a) {
//       m_partnerCode = a.field(0);
//       txtdat[2]->setText(a.field(1));
//       m_licence = a.field(2);
//   });
//   ...
//   m_pick.ask(Pickers::Partner, "dw");           // cmdDw_Click
//
// ask() says Call (One the form's window handle, Two the ProgID without a
// start type, Three the tag). The launcher opens the editor, or re-points the
// one already open to this caller. The editor answers with Select (One the
// caller's window handle, Two the first part of the tag, Three the chosen
// fields joined by "~"); the handler of that tag runs inside the editor's
// Say, so the field is filled before the picker goes away. Answers addressed
// to another window, or with a tag no handler was given for, are ignored.

#include "platform/variant.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class clsMemory;
class HubFormLink;

// The ProgIDs of the pickers (compared without regard to case).
namespace Pickers {
inline constexpr char Partner[] = "PlumeBaseDw.clsBaseDw";        // tag "dw"
inline constexpr char Warehouse[] = "PlumeBaseCk.clsBaseCk";      // "ck", "ck~checkbox"
inline constexpr char Staff[] = "PlumeBaseZy.clsBaseZy";          // "zy", "fjr", ...
inline constexpr char Vehicle[] = "PlumeBaseCar.clsBaseCar";      // "car"
inline constexpr char Goods[] = "PlumeBaseHp.clsBaseHp";          // "hp~checkbox~<text>", "basehp~<text>"
inline constexpr char UnitConversion[] = "PlumeBaseDwJs.clsBaseDwJs"; // "dwjs~<conversion text>"
inline constexpr char FixedAssets[] = "PlumeBaseGdzc.clsBaseGdzc"; // "gdzc"
inline constexpr char ExpenseTypes[] = "PlumeBaseFyLx.clsBaseFyLx"; // "fylx", "fy"
inline constexpr char IncomeTypes[] = "PlumeBaseSrlx.clsBaseSrlx"; // "srlx"
inline constexpr char PaymentMethods[] = "PlumeBaseFkFs.clsBaseFkFs"; // "fkfs"
inline constexpr char PurchaseTypes[] = "PlumeBaseJhlx.clsBaseJhLx";
inline constexpr char GoodsModels[] = "PlumeBaseHpXh.clsBaseHpXh"; // "hpxh"
inline constexpr char GoodsSpecs[] = "PlumeBaseHpGg.clsBaseHpGg";  // "hpgg"
inline constexpr char ExchangeRates[] = "PlumeBaseHlXx.clsBaseHlXx";
inline constexpr char Accounts[] = "PlumeBaseHjkm.clsBaseHjkm";   // "hjkm": the chart of accounts

// The tag of the request that opens an editor to edit rather than pick.
inline constexpr char EditTag[] = "窗体调用";

// Whether the ProgID is one of the pickers above (case ignored). Opened
// with any tag but EditTag, a picker edits nothing: it lists, answers and
// adds a record only for an operator who holds the editor's own right.
bool isPicker(const QString &progId);
// Whether a request with this tag opens an editor to edit: the tag is
// EditTag, or its first "~"-separated part is (the goods and warehouse
// editors read their mode from that part).
bool opensToEdit(const QString &tag);
} // namespace Pickers

// One answer of a picker.
struct PickerAnswer
{
    QString tag;          // Two: the tag it answers (the first part of the one sent)
    QString text;         // Three, whole
    QStringList fields;   // Three split at "~" (one empty field for an empty Three)
    QVariant context;     // what the caller gave with its last ask() of this tag
    // Field i (0-based); the empty text beyond the last.
    QString field(int i) const { return i >= 0 && i < fields.size() ? fields.at(i) : QString(); }
};

class PickerRequest : public QObject
{
    Q_OBJECT
public:
    // The form's hub link: its hub object and window handle. The request
    // listens as long as the link's hub object lives (until the form closes).
    explicit PickerRequest(HubFormLink *link);
    // A hub object and the window handle answers are addressed to.
    PickerRequest(clsMemory *memo, qint32 hwnd, QObject *parent = nullptr);

    // Says Call (own window handle, progId, tag). `context` comes back with
    // the answer to this tag, so a caller can tell whether what asked is
    // still there. False when the hub refused or the form has closed.
    bool ask(const QString &progId, const QString &tag, const QVariant &context = QVariant());

    // The handler of the answers whose Two is exactly answerTag; a second
    // call for the same tag replaces it.
    void on(const QString &answerTag, std::function<void(const PickerAnswer &)> handler);

    // The tag an editor answers a request with: the part before the first
    // "~", trimmed ("hp~checkbox~ab" answers "hp").
    static QString answerTagOf(const QString &tag);

    // The answer in one hub message when it is a Select for this window with
    // a tag that has a handler (for a form that dispatches by itself).
    std::optional<PickerAnswer> accept(const QString &label, const Variant &one, const Variant &two,
                                       const Variant &three) const;

    qint32 hwnd() const;

signals:
    // After the handler of an accepted answer has run.
    void answered(const PickerAnswer &answer);

private:
    void onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    clsMemory *memo() const;
    void listen(clsMemory *memo);

    QPointer<HubFormLink> m_link;
    QPointer<clsMemory> m_memo;
    qint32 m_hwnd = 0;
    QHash<QString, std::function<void(const PickerAnswer &)>> m_handlers;
    QHash<QString, QVariant> m_contexts;
};
