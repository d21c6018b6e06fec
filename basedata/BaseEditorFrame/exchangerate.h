#pragma once
// The texts of the exchange rate list (table BaseHL) that need no window:
// the rate's syntax, its tidy form and the exchange value derived from it.

#include <QString>

namespace ExchangeRate {

// True when the trimmed text is not empty and holds only digits and points.
bool isDecimalText(const QString &text);

// A text without a point unchanged; with one, a leading point gets a "0"
// in front, the zeros closing the fraction go, and the point goes when no
// digit follows it: "8.2700" → "8.27", ".5" → "0.5", "10.00" → "10".
QString trimDecimalZeros(const QString &text);

// 100 divided by the rate, rounded half up to two decimals, as plain text
// with a point and no zero before it below 1: 8.27 → "12.09", 827.7 →
// ".12", 10 → "10". Empty for a rate that is not above 0.
QString exchangeValue(double rate);

// A rate as the list stores it: a decimal text, not zero. The rate is
// returned tidied (trimDecimalZeros), or empty when the text is refused.
QString acceptedRate(const QString &text);

} // namespace ExchangeRate
