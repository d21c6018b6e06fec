#pragma once
// The month-end library's Chinese literals (voucher types, account names)
// are written as UTF-8 source text; these make them values.

#include "platform/variant.h"

#include <QString>
#include <initializer_list>

namespace MonthEnd::Words {

inline QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline VariantList words(std::initializer_list<const char *> list)
{
    VariantList out;
    for (const char *w : list)
        out << word(w);
    return out;
}

} // namespace MonthEnd::Words
