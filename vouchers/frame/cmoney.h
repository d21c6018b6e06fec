#pragma once
// Amounts as Chinese capital money text, printed on the vouchers.
#include <QString>

namespace CMoney {

// "零" … "玖" for 0 to 9; an empty text for any other value.
QString CapitalDigit(int digit);

// The amount rounded to cents, in capitals: groups of 亿, 万 and the units,
// "元", then 角 and 分 when present; no "整". 0 gives a single blank, a
// negative amount "负" and its absolute value.
//   1234.56 → 壹仟贰佰叁拾肆元伍角陆分, 10500 → 壹万零伍佰元, 0.5 → 伍角,
//   123456789 → 壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元, 101000000 → 壹亿零壹佰万元
QString AmountInCapitals(double amount);

} // namespace CMoney
