/*
 * Parses, rebuilds and checks the text forms of a goods record without keeping any state between
 * calls. The conversion text is split at "=" afresh by each function that needs its parts, so a
 * part number holds only for the text it was counted in. Part 0 carries the main unit; the edits
 * by number work from part 1 on. The fixed lists are built once, and their order matters: an alarm
 * code is its text's position plus one, and the answer's fields follow the column list.
 */
#include "goodsrecord.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/textrule.h"

namespace GoodsRecord {

namespace {

bool isFactorChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

} // namespace

QList<UnitPart> conversionParts(const QString &conversion)
{
    QList<UnitPart> out;
    // Splitting an empty text would give one empty part, so it returns no parts here instead.
    if (conversion.isEmpty())
        return out;
    for (const QString &part : conversion.split(QLatin1Char('='))) {
        int n = 0;
        // Takes the whole run of digits and points without checking that it is a number: ".5箱"
        // gives ".5" and "箱", while a leading space leaves the factor empty.
        while (n < part.size() && isFactorChar(part.at(n)))
            ++n;
        out.append({part.left(n), part.mid(n)});
    }
    return out;
}

QString rewriteConversion(const QString &mainUnit, const QString &conversion)
{
    const QString main = mainUnit.trimmed();
    if (main.isEmpty())
        return QString();
    const int eq = int(conversion.indexOf(QLatin1Char('=')));
    // The tail is cut from the first "=" inclusive, so the auxiliary units stay exactly as typed.
    return QLatin1Char('1') + main + (eq < 0 ? QString() : conversion.mid(eq));
}

QString conversionToSave(const QString &mainUnit, const QString &conversion)
{
    const QString text = conversion.trimmed();
    return text.isEmpty() ? QLatin1Char('1') + mainUnit.trimmed() : text;
}

QStringList salesUnits(const QString &mainUnit, const QString &conversion)
{
    QStringList out;
    // The main unit only decides whether there is a list; the units themselves, the first
    // included, come untrimmed from the conversion text.
    if (mainUnit.trimmed().isEmpty() || conversion.trimmed().isEmpty())
        return out;
    for (const UnitPart &p : conversionParts(conversion))
        out << p.unit;
    return out;
}

bool MainUnitRepeated(const QString &mainUnit, const QString &conversion)
{
    if (!conversion.contains(QLatin1Char('=')))
        return false;
    const QString main = mainUnit.trimmed();
    const QList<UnitPart> parts = conversionParts(conversion);
    // Starts at 1 because part 0 is the main unit's own entry and would normally match itself.
    for (int i = 1; i < parts.size(); ++i)
        if (TextRule::same(parts.at(i).unit.trimmed(), main))
            return true;
    return false;
}

QString appendUnit(const QString &conversion, const QString &factor, const QString &unit)
{
    return conversion + QLatin1Char('=') + factor.trimmed() + unit.trimmed();
}

QString replaceUnit(const QString &conversion, int n, const QString &factor, const QString &unit)
{
    QStringList parts = conversion.split(QLatin1Char('='));
    // Part 0 is refused, as is a number past the end; the text then comes back unchanged.
    if (n < 1 || n >= parts.size())
        return conversion;
    parts[n] = factor.trimmed() + unit.trimmed();
    return parts.join(QLatin1Char('='));
}

QString removeUnit(const QString &conversion, int n)
{
    QStringList parts = conversion.split(QLatin1Char('='));
    if (n < 1 || n >= parts.size())
        return conversion;
    // Removes by position, not by text, and later parts move down by one.
    parts.removeAt(n);
    return parts.join(QLatin1Char('='));
}

bool alarmLinesValid(double lower, double upper)
{
    // Equal lines pass only as 0 and 0; -2 and 0 pass because the upper is greater.
    return (lower == 0 && upper == 0) || upper > lower;
}

const QStringList &alarmKindTexts()
{
    static const QStringList texts{QStringLiteral("该药品在单个仓库中超过报警线时报警"),
                                   QStringLiteral("该药品在本地单位所有仓库中总数超过报警线时报警"),
                                   QStringLiteral("该药品在所有仓库中总数超过报警线时报警")};
    return texts;
}

QString alarmKindCode(const QString &entryText)
{
    const int i = int(alarmKindTexts().indexOf(entryText));
    return i < 0 ? QString() : QString::number(i + 1);
}

int alarmKindIndex(const QString &code)
{
    const QString c = code.trimmed();
    // Compares the text rather than its number, so "01" gives -1 while " 2 " gives 1.
    if (c == QLatin1String("1") || c == QLatin1String("2") || c == QLatin1String("3"))
        return c.toInt() - 1;
    return -1;
}

bool discountValid(double percent)
{
    return percent >= 0 && percent <= 100;
}

const QStringList &acceptanceKinds()
{
    static const QStringList kinds{QStringLiteral("药品类"), QStringLiteral("中药材、饮片类"),
                                   QStringLiteral("贵细中药材类"), QStringLiteral("非药品类")};
    return kinds;
}

QString plainNumber(double value)
{
    return vb::generalNumberText(value);
}

const QStringList &answerColumns()
{
    static const QStringList columns{
        QStringLiteral("hpbm"),  QStringLiteral("hpmc"),   QStringLiteral("hpsubdw"), QStringLiteral("hpdw"),
        QStringLiteral("hpdj"),  QStringLiteral("hpzk"),   QStringLiteral("xsdw"),    QStringLiteral("hpgg"),
        QStringLiteral("hppzwh"), QStringLiteral("hpcd"), QStringLiteral("hpcxq"),   QStringLiteral("hpyszl")};
    return columns;
}

QString GoodsAnswer(const std::function<Variant(const QString &column)> &value)
{
    QStringList parts;
    for (const QString &c : answerColumns()) {
        const Variant v = value(c);
        // An empty value still adds its field, which keeps later fields in their places.
        parts << (v.isNumeric() ? plainNumber(v.toNumber()) : v.toText().trimmed());
    }
    return parts.join(QLatin1Char('~'));
}

PickerTag parsePickerTag(const QString &tag)
{
    const QStringList parts = tag.split(QLatin1Char('~'));
    PickerTag t;
    switch (parts.size()) {
    case 2:
        t.callTag = parts.at(0).trimmed();
        // The match is exact and case-sensitive; any other second part, such as "CheckBox",
        // becomes the condition.
        t.checkboxes = parts.at(1) == QLatin1String("checkbox");
        if (!t.checkboxes)
            t.condition = parts.at(1);
        break;
    case 3:
        t.callTag = parts.at(0).trimmed();
        // With three parts the middle one is not read: check boxes are on whatever it says.
        t.checkboxes = true;
        t.condition = parts.at(2);
        break;
    default: // one part, or four and more: the whole tag
        // Unlike the forms above, the tag is kept untrimmed, with any "~" in it.
        t.callTag = tag;
        break;
    }
    return t;
}

} // namespace GoodsRecord
