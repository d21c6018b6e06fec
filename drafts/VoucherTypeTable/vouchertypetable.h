#pragma once
// The voucher type table: which component opens a voucher of a type word
// (`djlx`), and the type lists of the voucher lists.
//
//   const QString target = VoucherTypeTable::componentFor(djlx, VoucherTypeTable::List::Drafts);
//   if (!target.isEmpty())
//       say("Call", hwnd, target, "~" + djid);   // "Plumeworkdjwljh.clsWORKDJWLJH~2"
//
// A type word containing "调拨" anywhere leads to the transfer row; any other
// word must equal a row's word exactly; rows are tried in order and the
// first that matches wins. An empty or unknown word leads nowhere.

#include <QList>
#include <QString>
#include <QStringList>

namespace VoucherTypeTable {

// Which list asks: the draft browser, the look-up of posted vouchers (which
// also opens the goods maintenance record), or an older build (component
// names instead of ProgIDs).
enum class List { Drafts, LookUp, Older };

struct Row
{
    QString typeWord;      // "调拨" for the transfer row, which matches any word containing it
    QString progId;        // the ProgID text the lists send, with "~2" (start type 2)
    QString lookUpProgId;  // the look-up's own text where it differs (the transfer row)
    bool lookUpOnly;       // only the look-up opens it (the goods maintenance record)
    QString olderName;     // the older builds' component name; empty where they open nothing
};

// The 27 rows, in order.
const QList<Row> &rows();

// The row that opens `typeWord` in `list`; nullptr when none does.
const Row *find(const QString &typeWord, List list);

// What `list` sends to open a voucher of `typeWord`: the ProgID text with
// "~2" (Drafts, LookUp) or the component name (Older); empty when nothing
// opens it.
QString componentFor(const QString &typeWord, List list);

// The ProgID text with "~2" of an older build's component name (compared
// without case); empty for a name the table does not know.
QString progIdOfOlderName(const QString &name);

// The entries of a list's type list: "全部单据" first, then the type words
// the user can narrow to (27 for the draft browser and the look-up, the
// first 24 of them for the older build).
QStringList typeListEntries(List list);

// The entry of the type list that stands for every type.
inline constexpr char AllTypes[] = "全部单据";
// The word of the transfer row, and of the type list entry that lists both
// transfer words.
inline constexpr char Transfer[] = "调拨";

} // namespace VoucherTypeTable
