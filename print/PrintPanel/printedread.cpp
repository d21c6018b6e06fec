/*
 * Keeps the last previewed document in one process-wide slot and answers questions about its texts
 * by name. record overwrites the slot; field tries the plain names first, then the numbered forms,
 * which numbers parses and listItem or cellOf look up. A lookup that fails puts its reason into
 * the same *text that would carry the answer, so callers must test the result before using the
 * text.
 */
#include "printedread.h"

#include "layoutengine.h"
#include "printstate.h"

#include "core/PlumeSuperData/recordset.h"

#include <QStringList>
#include <optional>

namespace PrintedRead {

namespace {

struct Last
{
    PrintDocument document;
    QString documentType;
    QStringList titles; // the printed columns' captions
    QStringList fields; // and fields, in print order
};

// Empty until the first record call, which is how field tells that nothing was printed.
std::optional<Last> &last()
{
    static std::optional<Last> kept;
    return kept;
}

// "<prefix>:<a>[:<b>]" into its numbers; false when it is not of that form.
bool numbers(const QString &name, const QString &prefix, int count, int *a, int *b)
{
    const QStringList parts = name.split(QLatin1Char(':'));
    // With count 2, "cell:2:0" must split into three parts; "cell:2" is refused before either
    // number is written.
    if (parts.size() != count + 1 || parts.at(0).compare(prefix, Qt::CaseInsensitive) != 0)
        return false;
    bool okA = false, okB = true;
    *a = parts.at(1).toInt(&okA);
    if (count > 1)
        *b = parts.at(2).toInt(&okB);
    // toInt accepts "-1", and the callers check only the upper bound, so negative numbers have to
    // be stopped here.
    return okA && okB && *a >= 0 && (count < 2 || *b >= 0);
}

bool cellOf(const QStringList &titles, const QList<QStringList> &rows, int row, int col, QString *text)
{
    // Row 0 is the captions and row 1 is rows.at(0). The column is checked against its own row, as
    // rows may differ in length.
    if (row == 0 ? col >= titles.size() : row > rows.size() || col >= rows.at(row - 1).size()) {
        *text = QStringLiteral("no printed cell %1:%2").arg(row).arg(col);
        return false;
    }
    *text = row == 0 ? titles.at(col) : rows.at(row - 1).at(col);
    return true;
}

bool listItem(const QStringList &list, int n, QString *text)
{
    if (n >= list.size()) {
        *text = QStringLiteral("only %1 texts were printed there").arg(list.size());
        return false;
    }
    *text = list.at(n);
    return true;
}

} // namespace

void record(const PrintState &state, const PrintDocument &document)
{
    last() = Last{document, state.documentType, state.selectedTitles, state.selectedFields};
}

bool field(const QString &name, QString *text)
{
    if (!last()) {
        *text = QStringLiteral("nothing was printed");
        return false;
    }
    const Last &l = *last();
    const PrintDocument &d = l.document;
    const QString key = name.toLower();
    int a = 0, b = 0;
    if (key == QLatin1String("title1"))
        *text = d.title1;
    else if (key == QLatin1String("title2"))
        *text = d.title2;
    else if (key == QLatin1String("name"))
        *text = d.name;
    else if (key == QLatin1String("type"))
        *text = l.documentType;
    else if (key == QLatin1String("rows"))
        *text = QString::number(d.tag == 4 ? d.block1.size() : d.records ? d.records->RecordCount() : 0);
    else if (numbers(key, QStringLiteral("header"), 1, &a, &b))
        return listItem(d.header, a, text);
    else if (numbers(key, QStringLiteral("foot1"), 1, &a, &b))
        return listItem(d.foot1, a, text);
    else if (numbers(key, QStringLiteral("foot2"), 1, &a, &b))
        return listItem(d.foot2, a, text);
    else if (numbers(key, QStringLiteral("block2"), 2, &a, &b))
        return cellOf(d.block2Titles, d.block2, a, b, text);
    else if (numbers(key, QStringLiteral("cell"), 2, &a, &b)) {
        if (d.tag == 4)
            return cellOf(d.block1Titles, d.block1, a, b, text);
        const int records = d.records ? d.records->RecordCount() : 0;
        // Columns are bounded by the printed fields, not by those of the records. A missing
        // recordset counts as 0 rows, so only row 0 passes then, and it returns before d.records
        // is used.
        if (b >= l.fields.size() || a > records) {
            *text = QStringLiteral("no printed cell %1:%2").arg(a).arg(b);
            return false;
        }
        if (a == 0) {
            *text = l.titles.value(b);
            return true;
        }
        // As the page prints it; a field the records lack prints empty.
        const int index = d.records->FieldIndex(l.fields.at(b));
        *text = index < 0 ? QString()
                          : PageLayout::cellValueText(d.records->valueAt(a - 1, index), d.records->FieldType(index));
        return true;
    } else {
        *text = QStringLiteral("no printed field %1").arg(name);
        return false;
    }
    return true;
}

} // namespace PrintedRead
