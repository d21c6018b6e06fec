#pragma once
// Row identities (MyID, DjId): the date as yyyymmdd, the text of the seconds
// since midnight times 100 as a single-precision number, and a random whole
// number from 1 to 99999999, joined as text. The random part comes from one
// generator per process, seeded once; identities made within one clock tick
// are remembered so that two never collide in a process.

#include <QDateTime>
#include <QSet>
#include <QString>

namespace RowIdentity {

// "20260105", "202615", "yyyymmddmmss" (year, month, day, the month
// again and the seconds: the form of mail, meeting and vehicle-log rows), or
// "yyyymmddhhmmss" (instant messages).
enum class DateForm { Padded, Unpadded, MonthSeconds, DateTime };

// A new identity, unique in this process.
QString next(DateForm form = DateForm::Padded);
// A new identity that is also not in `taken` (the rows of the same batch).
QString next(const QSet<QString> &taken, DateForm form = DateForm::Padded);

// The two leading parts for a given moment (for tests and callers that build
// their own identities).
QString prefix(const QDateTime &at, DateForm form = DateForm::Padded);
QString prefix(const QDate &day, const QTime &time, DateForm form = DateForm::Padded);

// A whole number in [low, high) from the same generator (the random parts
// of other identities, such as a user's).
quint32 random(quint32 low, quint32 high);

// Replaces the random generator's seed (tests).
void seed(quint32 value);

} // namespace RowIdentity
