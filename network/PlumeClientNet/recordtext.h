#pragma once
// The record text that travels between units: the columns of one row as
// name "~" value pairs, joined by "~". Values are written in one form on every
// unit (numbers with a point, Booleans True/False, dates as stored:
// "yyyy-mm-dd hh:mm:ss" or "yyyy-mm-dd"), so that a receiver reads them back
// whatever its locale. A "~" inside a value would shift every pair after it;
// it travels as the full-width "～".

#include "platform/variant.h"
#include "core/PlumeSuperData/schema.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace RecordText {

using Pair = QPair<QString, QString>;
using Pairs = QList<Pair>;

// A value as it goes into a record text ("~" made full-width).
QString escape(const QString &value);

// Joins name and value pairs: "name~value~name~value".
QString join(const Pairs &pairs);

// Splits a record text into pairs; a last name without a value gets "".
Pairs parse(const QString &text);

// The text of a stored value of a column of this type (a value as the
// database returns it: Null, a whole number, a double or a text).
QString valueText(const Variant &stored, Schema::ColumnType type);

// A received value converted for a column of this type: numbers, dates,
// Booleans and bytes from their text (an empty text is Null); texts trimmed.
// False when the text cannot be converted (the pair is passed over).
bool convert(const QString &text, Schema::ColumnType type, Variant *out);

// Splits at "~" the way the protocol splits its data: an empty text gives
// no fields.
QStringList fields(const QString &text);

// The text after the first `n` fields and their separators ("" when there
// are no more).
QString after(const QString &text, int n);

} // namespace RecordText
