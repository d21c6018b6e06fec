#pragma once
// Condition: a WHERE condition that components build and pass around in
// place of SQL text. It holds fragments written in the program and the values
// bound to their "?" placeholders; a value never becomes SQL text, and a
// column name is checked to be a plain name (so a name that arrived from
// outside cannot change what the statement does: map such names through the
// suite's own list first).
//
//   Condition c = Condition::equals("djlx", type)
//               && Condition::dateRange("djrq", from, to)
//               && (Condition::startsWith("hpbm", typed) || Condition::startsWith("hpmc", typed));
//   sd.SetData("SELECT * FROM warehouse_cg" + c.where() + " ORDER BY djrq", c.params());
//
// An empty condition (Condition()) holds always; `&&` and `||` with it give
// the other side (`||` with an empty side holds always).

#include "platform/variant.h"

#include <QDate>
#include <QString>

class Condition
{
public:
    Condition() = default; // holds always

    // A fragment of SQL from the program with its values: "hpsl > ?", {0}.
    // The count of "?" outside quotes must match the values (DataError).
    static Condition sql(const QString &fragment, const VariantList &values = {});

    // column op value, op one of = <> < <= > >=.
    static Condition compare(const QString &column, const QString &op, const Variant &value);
    static Condition equals(const QString &column, const Variant &value) { return compare(column, "=", value); }
    static Condition notEquals(const QString &column, const Variant &value) { return compare(column, "<>", value); }
    static Condition isNull(const QString &column);
    // Null or the empty text.
    static Condition isEmpty(const QString &column);

    // Texts that begin with `prefix`, taken literally (% _ \ are no wildcards):
    // "column LIKE ? ESCAPE '\'". Compares as the column compares (without case
    // for the suite's text columns). An empty prefix holds always.
    static Condition startsWith(const QString &column, const QString &prefix);
    // The same as a range, column >= prefix AND column < prefix + U+10FFFF,
    // which an index on the column serves. Use it for look-ups that run on each
    // keystroke.
    static Condition startsWithRange(const QString &column, const QString &prefix);
    // Texts that contain `part` literally.
    static Condition contains(const QString &column, const QString &part);

    // Calendar days from..to, both included, over a column of dates stored as
    // text ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"): column >= from AND column <
    // the day after to. An invalid day leaves that end open.
    static Condition dateRange(const QString &column, const QDate &from, const QDate &to);
    // lo <= column <= hi.
    static Condition between(const QString &column, const Variant &lo, const Variant &hi);

    // column IN (?, ?, ...); an empty list never holds.
    static Condition in(const QString &column, const VariantList &values);

    // Holds never.
    static Condition never();

    Condition operator&&(const Condition &other) const;
    Condition operator||(const Condition &other) const;
    Condition operator!() const;
    Condition &operator&=(const Condition &other) { return *this = *this && other; }
    Condition &operator|=(const Condition &other) { return *this = *this || other; }

    // True for the condition that holds always.
    bool isAlways() const { return m_sql.isEmpty(); }
    // The SQL text ("1" when it holds always) and its values, in order.
    QString sqlText() const { return isAlways() ? QStringLiteral("1") : m_sql; }
    const VariantList &params() const { return m_params; }
    // " WHERE <text>", or "" when it holds always.
    QString where() const;
    // " AND <text>", or "": to add to a statement that has a WHERE already.
    QString andText() const;

    // A column name as it goes into SQL: each part of "table.column" checked
    // to be a plain name and quoted. Throws DataError for anything else.
    static QString columnSql(const QString &column);

private:
    Condition(QString sql, VariantList params) : m_sql(std::move(sql)), m_params(std::move(params)) {}
    QString m_sql;
    VariantList m_params;
};
