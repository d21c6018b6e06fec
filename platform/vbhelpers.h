#pragma once
// The suite's text, number and date rules (the forms runtime's conversions),
// in one place so that every component parses and formats alike.

#include <QDateTime>
#include <QString>
#include <functional>

class Variant;

namespace vb {

// Trim, LTrim, RTrim remove the space character (U+0020) only: tabs, line
// breaks and full-width spaces stay.
QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);

// Val: the leading number of a text. Blanks, tabs and line feeds are skipped
// anywhere; reading stops at the first character that cannot continue the
// number; "&H" and "&O" prefixes read hexadecimal and octal. No number gives 0.
double Val(const QString &s);

// The strict numeric test (IsNumeric): the whole text, less surrounding
// spaces, is one number (sign, digits with optional thousands commas, one
// point, exponent). An empty text is not numeric.
bool IsNumeric(const QString &s);

// Parses a number as displayed, with thousands separators ("1,234.50").
// Returns false when the text is not such a number.
bool parseDisplayedNumber(const QString &s, double *out);

// Date texts the forms accept: y-m-d, y/m/d, y.m.d and "yyyy年m月d日", each
// optionally followed by a time h:m or h:m:s; also a bare "yyyymmdd".
// Returns an invalid QDateTime when the text is not a date.
QDateTime parseDate(const QString &s);
// The day of parseDate (an invalid date where parseDate gives none).
QDate parseDay(const QString &input);
bool IsDate(const QString &s);

// Stored date texts: "yyyy-mm-dd hh:mm:ss" for date-times and "yyyy-mm-dd"
// for calendar days.
QString dateTimeText(const QDateTime &d);
QString dayText(const QDate &d);

// Rounding. Half away from zero on the decimal value as displayed with 15
// significant digits (so 2.675 rounds to 2.68), and half to even as the
// runtime's integer conversions do.
double roundHalfAway(double x, int decimals = 0);
double roundHalfEven(double x);

// Format with the runtime's patterns: numeric ("0", "0.00", "0.000",
// "#,##0", "###,##0.00", "0.00%", named "Fixed", "Standard", "Percent",
// "General Number") and date ("yyyy-mm-dd", "yyyymmdd", "hh:mm:ss",
// "yyyy-mm-dd hh:mm:ss", "yyyy年m月d日", ...). An empty pattern gives the
// general text.
QString Format(const Variant &v, const QString &pattern = QString());
QString formatNumber(double x, const QString &pattern);
QString formatDate(const QDateTime &d, const QString &pattern);

// General number text of a double (15 significant digits) and of a
// single-precision number (7 significant digits), as the runtime prints them.
QString generalNumberText(double x);
QString singleText(float x);

// The clock. Tests can replace it; every time-dependent helper reads it.
QDateTime now();
void setClock(std::function<QDateTime()> clock); // empty function restores the system clock
// The local date and time of day now, from the same clock, read without
// the time zone look-up a QDateTime makes at every call (it asks the system
// for the zone's file each time): for callers that ask at every row or
// scan and need only the wall clock's date and time.
struct LocalMoment
{
    QDate date;
    QTime time;
};
LocalMoment localNow();

// Seconds since midnight with fractions (the runtime's Timer).
double Timer();

} // namespace vb
