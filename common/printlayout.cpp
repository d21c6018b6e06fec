/*
 * Moves print settings between three forms: the typed struct, the 17-item list and a `printformat`
 * row. The three conversions loop over one table that pairs a column name with a struct member, so
 * list order, column names and types are decided in a single place. A list is converted and
 * checked in full before the database is touched, while a stored row is read leniently, falling
 * back to the values the caller passed in. The list overloads of save and load wrap the typed
 * ones.
 */
#include "printlayout.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

#include <cmath>

namespace {

// The columns of `printformat` in the order of the settings, and which of
// them hold whole numbers (the others hold text).
struct Setting {
    const char *column;
    QString PrintLayout::*text;
    qint16 PrintLayout::*number;
};

// The position here is the position in the list form: settings[8] is "Left", which is item 9.
// Moving a row changes the meaning of lists built elsewhere. Exactly one of the two member
// pointers is set in each row, and the loops below choose text or number by testing `text`.
const Setting settings[PrintLayout::SettingCount] = {
    {"PageLx", &PrintLayout::pageLx, nullptr},
    {"SelectH", &PrintLayout::selectH, nullptr},
    {"FontSize", nullptr, &PrintLayout::fontSize},
    {"Large", nullptr, &PrintLayout::large},
    {"hLineLx", nullptr, &PrintLayout::hLineLx},
    {"hLineWidth", nullptr, &PrintLayout::hLineWidth},
    {"sLineLx", nullptr, &PrintLayout::sLineLx},
    {"sLineWidth", nullptr, &PrintLayout::sLineWidth},
    {"Left", nullptr, &PrintLayout::left},
    {"Right", nullptr, &PrintLayout::right},
    {"Top", nullptr, &PrintLayout::top},
    {"Bottom", nullptr, &PrintLayout::bottom},
    {"FAlign", &PrintLayout::fAlign, nullptr},
    {"LAlign", &PrintLayout::lAlign, nullptr},
    {"GridWidth", nullptr, &PrintLayout::gridWidth},
    {"GridHeight", nullptr, &PrintLayout::gridHeight},
    {"ListField", &PrintLayout::listField, nullptr},
};

// "Left", "Right", "Top" and "Bottom" are quoted because LEFT and RIGHT are SQL keywords. The
// rowid order makes load and save pick the same row when several match the key.
const QString selectByKey = QStringLiteral(
    "SELECT DjLx, PageLx, SelectH, FontSize, Large, hLineLx, hLineWidth, sLineLx, sLineWidth, \"Left\", "
    "\"Right\", \"Top\", \"Bottom\", FAlign, LAlign, GridWidth, GridHeight, ListField "
    "FROM printformat WHERE DjLx = ? ORDER BY rowid");

[[noreturn]] void refuse(const QString &message)
{
    throw DataError(DataError::Kind::TypeMismatch, message);
}

// A whole-number setting as the preview hands it over (a number or a
// numeric text, possibly with a fraction), rounded half to even.
qint16 wholeNumber(const Variant &v, int item)
{
    double x = 0;
    bool ok = v.isNumeric();
    if (ok) {
        x = v.toNumber();
    } else if (v.isText()) {
        // Val is reached only for text that parseDisplayedNumber turns down and IsNumeric accepts.
        // Empty text passes neither way and is refused below.
        const QString s = vb::Trim(v.toText());
        ok = vb::parseDisplayedNumber(s, &x);
        if (!ok && vb::IsNumeric(s)) {
            x = vb::Val(s);
            ok = true;
        }
    }
    // The finite check must come before the range check: comparisons with NaN are false, so NaN
    // would slip through to the cast.
    if (!ok || !std::isfinite(x))
        refuse(QStringLiteral("打印格式第%1项“%2”不是数字").arg(item).arg(v.toText()));
    // Rounding comes before the range check, so 32767.4 becomes 32767 and is kept, while 32767.5
    // becomes 32768 and is refused.
    const double r = vb::roundHalfEven(x);
    if (r < -32768.0 || r > 32767.0)
        refuse(QStringLiteral("打印格式第%1项“%2”超出-32768到32767的范围").arg(item).arg(v.toText()));
    return qint16(r);
}

} // namespace

PrintLayout PrintLayout::defaults(const QString &orientation, const QString &hostListField)
{
    PrintLayout layout;
    layout.selectH = orientation;
    layout.listField = hostListField;
    return layout;
}

VariantList PrintLayout::toSettings() const
{
    VariantList list;
    list.reserve(SettingCount);
    for (const Setting &s : settings)
        list.append(s.text ? Variant(this->*s.text) : Variant(int(this->*s.number)));
    return list;
}

PrintLayout PrintLayout::fromSettings(const VariantList &list)
{
    // Checked first so that list.at(i) below stays within the list.
    if (list.size() < SettingCount)
        refuse(QStringLiteral("打印格式须有%1项设置，只收到%2项").arg(SettingCount).arg(list.size()));
    PrintLayout layout;
    for (int i = 0; i < SettingCount; ++i) {
        const Setting &s = settings[i];
        if (s.text)
            layout.*s.text = list.at(i).toText();
        else
            layout.*s.number = wholeNumber(list.at(i), i + 1);
    }
    return layout;
}

namespace mOften {

void SavePrintLayout(const std::shared_ptr<Connection> &cn, const Variant &docType, const PrintLayout &layout)
{
    const QString key = docType.toText();
    Transaction transaction(*cn);
    Recordset rs;
    rs.Open(selectByKey, cn, LockType::BatchOptimistic, {key});
    if (rs.Eof())
        rs.AddNew();
    // Written for a found row too, so the stored key takes on the spelling of the latest save.
    rs.setValue(QStringLiteral("DjLx"), key);
    for (const Setting &s : settings) {
        const QString column = QString::fromLatin1(s.column);
        rs.setValue(column, s.text ? Variant(layout.*s.text) : Variant(int(layout.*s.number)));
    }
    rs.Update();
    rs.UpdateBatch();
    // Reached only when both updates return; an exception from either leaves the function without
    // a commit.
    transaction.commit();
}

void SavePrintLayout(const std::shared_ptr<Connection> &cn, const Variant &docType, const VariantList &list)
{
    SavePrintLayout(cn, docType, PrintLayout::fromSettings(list));
}

bool LoadPrintLayout(const std::shared_ptr<Connection> &cn, QString &docType, PrintLayout &layout)
{
    Recordset rs;
    rs.Open(selectByKey, cn, LockType::ReadOnly, {docType});
    if (rs.Eof())
        return false;
    docType = rs.value(QStringLiteral("DjLx")).toText();
    for (const Setting &s : settings) {
        const Variant v = rs.value(QString::fromLatin1(s.column));
        // Skipping keeps what the caller put into `layout`, which is how defaults get through.
        if (v.isEmptyOrNull())
            continue;
        if (s.text) {
            layout.*s.text = v.toText();
        } else {
            bool ok = false;
            // A stored number outside 16 bits is treated like an empty column rather than refused:
            // 40000 leaves the setting as passed in.
            const qint32 n = v.toInt32(&ok);
            if (ok && n >= -32768 && n <= 32767)
                layout.*s.number = qint16(n);
        }
    }
    return true;
}

bool LoadPrintLayout(const std::shared_ptr<Connection> &cn, QString &docType, VariantList &list,
                     const PrintLayout &defaults)
{
    PrintLayout layout = defaults;
    if (!LoadPrintLayout(cn, docType, layout))
        return false;
    // Appends, so a list that already holds 2 items ends up with 19.
    list += layout.toSettings();
    return true;
}

} // namespace mOften
