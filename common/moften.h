#pragma once
// The common helper module: stateless procedures that every business
// component calls — the message box, the busy wait, the key filters and the
// forbidden-character test, and a few form conveniences.

#include "platform/variant.h"

#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QTextEdit;

namespace CharSets {
// The full set of 17: code and name boxes of master data, voucher headers,
// report filter boxes and the password change.
extern const QString Full;
// Free-text boxes of vouchers, office and network forms, the login.
extern const QString Basic;            // ~|'
// Filter boxes of the goods-movement, stock and partner reports.
extern const QString ReportFilter;     // %|*"'
// The vehicle use log.
extern const QString VehicleLog;       // ~|'*backslash
// The GSP record files.
extern const QString GspFiles;         // ~*|'backslash
// Business information publishing.
extern const QString Publishing;       // ~'|
// Titles in the official documents archive.
extern const QString DocumentTitle;    // /"<>|
// The receive-folder setting.
extern const QString ReceiveFolder;    // /backslash:"<>|
// The chart of accounts editor's boxes.
extern const QString Accounts;         // ~`|';:backslash
// The company details: the full set without the at sign (e-mail addresses).
extern const QString CompanyDetails;
} // namespace CharSets

// One (column name, value) pair and a list of pairs, in the order added.
struct Pair
{
    QString name;
    Variant value;
};
using PairList = QList<Pair>;

namespace mOften {

// Shows the suite's message box and returns the standard answer code.
int ShowMessageBox(const QString &prompt, int number, int style, const QString &title);

// Says that a write failed and changed nothing: "操作没有完成，数据库保持原样。"
// followed by the reason.
void SayNotDone(const QString &why);

// Waits, yielding to the event loop at least once; hub messages, timer ticks
// and clicks are handled during the wait and may re-enter the caller.
void WaitMilliseconds(int milliseconds);

// KeyPress filters: set keyCode to 0 to cancel the key.
void FilterDecimalKey(const QString &currentText, int &keyCode);
void FilterSignedDecimalKey(const QString &currentText, int &keyCode, int caretPosition);

// The text of a number box, typed or pasted: a number made of digits (with
// thousands commas) and at most one point, as the key filters let a user
// type it; with `withSign` a leading minus sign too. A sign elsewhere, an
// exponent ("1e308") or letters make it no number for a box.
bool IsDecimalText(const QString &text, bool withSign = false);

// Quantities, prices and amounts the ledger takes: finite and, rounded to
// cents, of at most 15 significant digits (below 10^13 in size), so that the
// general number text shows them exactly.
inline constexpr double SoundNumberLimit = 1e13;
bool IsSoundNumber(double x);

// True when any character of text is in the set (exact, case-sensitive).
bool ContainsAnyChar(const QString &text, const QString &charSet);

void SelectAllText(QLineEdit *box);
void SelectAllText(QTextEdit *box);
void SetComboText(QComboBox *combo, const QString &wanted);

template <typename T>
void ClearCollection(QList<T> &list) { list.clear(); }

void AddPair(PairList &pairs, const QString &first, const Variant &second);

// The program folder with exactly one separator at the end.
QString GetAppPath();

} // namespace mOften
