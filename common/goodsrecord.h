#pragma once
// The rules of a goods record (table BaseHp), written once for the goods
// editor, its picker and the voucher lines (docs/basedata.md):
//
// - the unit conversion text: "1" and the main unit, then for each further
//   unit "=", its number per main unit and its name ("1盒=10支"); a part's
//   unit name is what follows its leading digits and points;
// - the alarm lines and kinds, the discount range, the acceptance kinds;
// - GoodsAnswer, the picker's single-row answer, and the picker's tag forms.

#include "platform/variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace GoodsRecord {

// One "="-separated part of a conversion text.
struct UnitPart
{
    QString factor; // the leading digits and points ("" when none)
    QString unit;   // the rest
};
QList<UnitPart> conversionParts(const QString &conversion);

// The conversion text after the main unit box was left: empty with the main
// unit, "1" + main unit without an "=", else its first part rewritten.
QString rewriteConversion(const QString &mainUnit, const QString &conversion);
// The text a save stores: an empty one becomes "1" + main unit.
QString conversionToSave(const QString &mainUnit, const QString &conversion);
// The sales units the conversion text offers (the main unit first); none
// unless both are non-blank.
QStringList salesUnits(const QString &mainUnit, const QString &conversion);
// An auxiliary unit (a part after the first) equals the main unit, both
// trimmed and without regard to case; only when the text holds an "=".
bool MainUnitRepeated(const QString &mainUnit, const QString &conversion);

// The unit conversion editor's edits of the text (the text is the
// authority; part n >= 1 is the n-th auxiliary unit):
// "=" + factor + unit appended; part n replaced; part n removed.
QString appendUnit(const QString &conversion, const QString &factor, const QString &unit);
QString replaceUnit(const QString &conversion, int n, const QString &factor, const QString &unit);
QString removeUnit(const QString &conversion, int n);

// Alarm lines: when either is not 0 the upper must exceed the lower.
bool alarmLinesValid(double lower, double upper);
// The alarm kinds "1", "2", "3" and the texts the editor lists for them.
const QStringList &alarmKindTexts();
// "1".."3" for an entry text; "" for any other text.
QString alarmKindCode(const QString &entryText);
// The entry (0-based) of a stored kind; -1 for another value.
int alarmKindIndex(const QString &code);

// A discount in percent lies in 0..100.
bool discountValid(double percent);
// The quality acceptance kinds, the default first.
const QStringList &acceptanceKinds();

// A number as plain text (12.5, 95, 0.5).
QString plainNumber(double value);

// The single-row answer: twelve trimmed values joined by "~" (code, name,
// conversion text, main unit, price, discount, sales unit, pack size,
// approval number, maker, urging period, acceptance kind); numbers as plain
// text. `value` reads a column of the row (Null reads as "").
QString GoodsAnswer(const std::function<Variant(const QString &column)> &value);
// The columns of GoodsAnswer, in order.
const QStringList &answerColumns();

// The goods picker's tag: the caller tag of the answer, check boxes and the
// locate text.
struct PickerTag
{
    QString callTag;
    bool checkboxes = false;
    QString condition;
};
PickerTag parsePickerTag(const QString &tag);

} // namespace GoodsRecord
