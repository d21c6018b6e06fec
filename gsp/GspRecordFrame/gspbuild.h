/*
 * Turns plain literals into the value structs of gspspec.h, so that boxes, line fields, checks,
 * stamps and export columns can be listed as short tables. The helpers share no state and return
 * new values; those that take a Box change their own copy, so they can be nested around label or
 * button. Text goes through u, which reads it as UTF-8 and so keeps the Chinese captions intact.
 */
#pragma once
// Short builders of a GSP record's data, for the members' specs.
#include "gspspec.h"

namespace Gsp::Build {

inline QString u(const char *text) { return QString::fromUtf8(text); }

inline Column column(const char *field, const char *heading, int width) { return {u(field), u(heading), {width}}; }
inline Column column(const char *field, const char *heading, int code1, int code2, int code3)
{
    return {u(field), u(heading), {code1, code2, code3}};
}

// A box beside a label, showing `column` of the current line (empty: header).
inline Box label(int index, const char *caption, const char *col = "")
{
    Box b;
    b.index = index;
    b.caption = u(caption);
    b.column = u(col);
    b.header = b.column.isEmpty();
    return b;
}
// A box beside a button.
inline Box button(int index, const char *name, const char *caption, const char *col = "")
{
    Box b = label(index, caption, col);
    b.buttonName = u(name);
    return b;
}
// Leaves keepsPrivate and keepsOperator as they were, so a member that wants them sets them on the
// returned box.
inline Box lookUp(Box b, LookUp kind, const char *tag)
{
    b.lookUp = kind;
    b.pickerTag = u(tag);
    b.selectAll = true;
    return b;
}
inline Box calendar(Box b, bool locked)
{
    b.calendar = true;
    b.lockedInEdit = locked;
    b.selectAll = true;
    return b;
}
inline Box decimal(Box b)
{
    b.decimal = true;
    b.selectAll = true;
    return b;
}

// The empty `when` makes lineValues take the first source for every category, so the trailing
// Source::Empty and -1 are not used.
inline LineField text(const char *col, int box) { return {u(col), Source::Text, box, {}, Source::Empty, -1}; }
// The box stays -1 for a source that reads none, such as Unit or Zero; checkLine skips such a
// field.
inline LineField from(const char *col, Source s, int box = -1) { return {u(col), s, box, {}, Source::Empty, -1}; }
// `then` for the category `when`, else `otherwise`.
inline LineField when(const char *col, const char *category, Source then, int thenBox, Source otherwise,
                      int otherwiseBox = -1)
{
    return {u(col), then, thenBox, u(category), otherwise, otherwiseBox};
}

inline Check check(Condition c, int box, const char *message, const char *title, int style, int focus)
{
    Check k;
    k.condition = c;
    k.box = box;
    k.message = u(message);
    k.title = u(title);
    k.style = style;
    k.focus = focus;
    return k;
}
// checkPosting looks in `columns` for "dwmc" and "ph" alone; other names add no test. The box is
// -1 because the stored draft rows are judged, not a box.
inline Check linesIncomplete(const QStringList &columns, const char *message, int focus)
{
    Check k = check(Condition::LinesIncomplete, -1, message, "请注意", 0, focus);
    k.columns = columns;
    return k;
}

// The month-end lock of every ledger voucher: a record dated at or before
// the unit's newest closing is refused; the focus goes to the date box.
inline Check monthLock(int focus)
{
    return check(Condition::MonthLocked, -1, "在这个日期之前已经做了月结，请选择另一个日期", "请注意", 0, focus);
}

inline Stamp stamp(const char *col, int box) { return {u(col), box}; }

inline ExportColumn field(int col, const char *f, const char *heading, bool asDate = false)
{
    ExportColumn c;
    c.column = col;
    c.field = u(f);
    c.heading = u(heading);
    c.asDate = asDate;
    return c;
}
// No field is set, so linesSheet takes the value from the header's box and not from the row.
inline ExportColumn fromBox(int col, CellSource source, int box, const char *heading)
{
    ExportColumn c;
    c.column = col;
    c.source = source;
    c.box = box;
    c.heading = u(heading);
    return c;
}
// Only the date column is named here, since linesSheet adds the person from the row's zymc itself.
inline ExportColumn personAndDate(int col, const char *dateField, const char *heading)
{
    ExportColumn c = field(col, dateField, heading);
    c.source = CellSource::PersonAndDate;
    return c;
}

inline Default fill(int box, const char *text, QStringList categories = {})
{
    Default d;
    d.box = box;
    d.text = u(text);
    d.categories = std::move(categories);
    return d;
}
inline Default oneWhenZero(int box)
{
    Default d = fill(box, "1");
    d.whenZero = true;
    return d;
}

inline QString posting() { return u("即将过帐……\r\n\r\n数据过帐后不可以再进行修改！"); }

} // namespace Gsp::Build
