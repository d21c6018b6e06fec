/*
 * Takes a GSP record from typed boxes to ledger rows and workbook cells, steered by a RecordSpec
 * instead of code for each record type. A line passes checkLine, then lineValues and
 * writeLineFields put it into the current row. The draft in warehouse_cg is judged by
 * checkPosting, then handed to the voucher frame by post, or only stamped with the header by
 * stampDraft. The checks answer a refusal and write nothing, and post does not run checkPosting,
 * so the caller must call them first. For the workbook a Sheet is built in memory, and writeSheet
 * turns it into a file.
 */
#include "gsprecord.h"

#include "vouchers/frame/voucherlines.h"

#include "common/closingtime.h"
#include "common/vouchernumber.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"
#include "platform/workbook.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace Gsp {

using VoucherFrame::Refusal;

namespace {

// An index missing from the map reads as empty text, so a source without a box (-1) can pass
// through here as well.
QString box(const LineInput &in, int index) { return vb::Trim(in.boxes.value(index)); }

Variant valueOf(Source s, int index, const LineInput &in)
{
    const QString text = box(in, index);
    switch (s) {
    case Source::Text:
        return text;
    case Source::RawText:
        return in.boxes.value(index);
    case Source::Number:
        // Text that is no number is stored as 0 here; refusing it is the work of checkLine, which
        // has to run before the write.
        return vb::IsNumeric(text) ? vb::Val(text) : 0.0;
    case Source::Quantity:
        // Rounds by formatting to two decimals and reading the text back, so "1.239" is stored as
        // 1.24.
        return vb::IsNumeric(text) ? vb::Val(vb::formatNumber(vb::Val(text), QStringLiteral("0.00"))) : 0.0;
    case Source::Unit:
        return vb::Trim(in.unit);
    case Source::Conversion:
        return vb::Trim(in.conversion);
    case Source::Category:
        return vb::Trim(in.category);
    case Source::Expiry: {
        // An expiry left blank, or one that cannot be read, is stored as Null and not as an empty
        // text.
        const QString day = VoucherFrame::VoucherLines::normaliseExpiry(text);
        return day.isEmpty() ? Variant::null() : Variant(day);
    }
    case Source::Empty:
        return QString();
    case Source::Zero:
        return 0.0;
    case Source::Null:
        return Variant::null();
    }
    // A source that no case above names is stored as Null.
    return Variant::null();
}

// Null, no value and mere spaces all count as missing. The supplier and batch tests of
// checkPosting and the placeholder test of linesSheet rest on this.
bool blank(const Variant &v) { return v.isEmptyOrNull() || vb::Trim(v.toText()).isEmpty(); }

// The day of a stored date: its text's "yyyy-mm-dd" read directly (dates are
// stored that way), any other text by the general rule. The direct road
// avoids the local time zone, which costs a file look-up per value.
QDate dayOf(const Variant &v)
{
    if (v.type() == Variant::Type::Date)
        return v.toDate().date();
    const QString text = v.toText();
    // Both dashes must be in place before the first ten characters are read: "2023-06-01 09:30:00"
    // gives 2023-06-01. A text such as "2023-02-30" gets past this test, is no valid day, and goes
    // on to the general rule.
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
        if (day.isValid())
            return day;
    }
    const QDateTime d = v.toDate();
    return d.isValid() ? d.date() : QDate();
}

Refusal refusalOf(const Check &c)
{
    // Refusal::of takes the style before the title, while the check builder takes the title first.
    Refusal r = Refusal::of(c.message, c.style, c.title, c.focus);
    return r;
}

// The draft rows of the record in their order: each column of `columns`.
QList<QHash<QString, Variant>> draftRows(const QString &djid, const QStringList &columns)
{
    QList<QHash<QString, Variant>> rows;
    // Column names cannot be bound as parameters, so they are quoted as identifiers and put into
    // the text; the djid is bound.
    QStringList quoted;
    for (const QString &c : columns)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ? ORDER BY rowid").arg(quoted.join(QStringLiteral(", "))),
        {djid}, [&](const VariantList &row) {
            QHash<QString, Variant> r;
            // The SELECT lists the columns in the order of `columns`, so one index serves both the
            // name and the value.
            for (int i = 0; i < columns.size(); ++i)
                r.insert(columns.at(i), row.value(i));
            rows << r;
            return true;
        });
    return rows;
}

} // namespace

QList<QPair<QString, Variant>> lineValues(const RecordSpec &spec, const LineInput &in)
{
    QList<QPair<QString, Variant>> out;
    const QString category = vb::Trim(in.category);
    for (const LineField &f : spec.lineFields) {
        // A field without a category always takes its first source. With `when` "药品类", `then` Text
        // from box 6 and `otherwise` Empty, a line of 药品类 gets the text of box 6 and any other
        // line an empty text.
        const bool then = f.when.isEmpty() || category == f.when;
        out.append({f.column, then ? valueOf(f.then, f.thenBox, in) : valueOf(f.otherwise, f.otherwiseBox, in)});
    }
    // These two come last, so they win in writeLineFields if a member's own fields name the same
    // columns.
    out.append({QStringLiteral("djid"), in.djid});
    out.append({QStringLiteral("djlx"), spec.typeWord});
    return out;
}

void writeLineFields(Recordset &rows, const RecordSpec &spec, const LineInput &in)
{
    for (const auto &v : lineValues(spec, in)) {
        // A column the set does not have is passed over. openRows selects spec.columns, so a line
        // field has to be listed there for its value to reach the row.
        if (rows.FieldIndex(v.first) >= 0)
            rows.setValue(v.first, v.second);
    }
}

QStringList fillUnitList(const QString &conversion) { return VoucherFrame::VoucherLines::unitNames(conversion); }

std::optional<Refusal> checkLine(const QList<Check> &checks, const LineInput &in)
{
    // This is the category of the goods, not the one written with the line; the choice between
    // `then` and `otherwise` uses in.category instead.
    const QString category = vb::Trim(in.goodsCategory);
    // The order of the list decides which message appears when several checks would fail.
    for (const Check &c : checks) {
        bool fails = false;
        switch (c.condition) {
        case Condition::BoxEmpty:
            fails = box(in, c.box).isEmpty();
            break;
        case Condition::BoxZero:
            // What the line would store as 0 ("0.004") is none; a number the
            // ledger cannot take is refused as well.
            fails = vb::roundHalfAway(vb::Val(box(in, c.box)), 2) == 0
                    || !VoucherFrame::VoucherLines::isSoundText(box(in, c.box));
            break;
        case Condition::CategoryNonDrug:
            fails = category == NonDrug;
            break;
        case Condition::BatchEmpty:
            // Only drugs need a batch, and not when the chosen category equals the exempt one. An
            // empty `exempt` must mean no exemption, otherwise a line with no chosen category
            // would match it and slip through.
            fails = category != NonDrug && box(in, c.box).isEmpty()
                    && (c.exempt.isEmpty() || vb::Trim(in.chosen) != c.exempt);
            break;
        // Conditions meant for posting, such as NoStoredLine or MonthLocked, pass here and are
        // judged in checkPosting.
        default:
            break;
        }
        if (fails)
            return refusalOf(c);
    }
    return std::nullopt;
}

std::optional<Refusal> checkLine(const RecordSpec &spec, const QList<Check> &checks, const LineInput &in)
{
    // The member's own checks go first, so their messages come before the general ones below.
    if (auto r = checkLine(checks, in))
        return r;
    // Whatever the member checks: every number the line writes is one the
    // ledger takes (refused with the box's own check, else the focus alone),
    // and a typed expiry is a date.
    const QString category = vb::Trim(in.category);
    for (const LineField &f : spec.lineFields) {
        // This choice has to stay the same as in lineValues; otherwise a box that is not written
        // would be judged and the written one would go unchecked.
        const bool then = f.when.isEmpty() || category == f.when;
        const Source source = then ? f.then : f.otherwise;
        const int index = then ? f.thenBox : f.otherwiseBox;
        const QString text = box(in, index);
        // An empty box is no error at this point: valueOf stores 0 for a number and Null for an
        // expiry. A member that requires an entry says so with BoxEmpty or BoxZero.
        if (index < 0 || text.isEmpty())
            continue;
        if ((source == Source::Number || source == Source::Quantity) && !VoucherFrame::VoucherLines::isSoundText(text)) {
            Refusal r = Refusal::of(QString(), 0, QString(), index);
            // The loop does not stop at a match, so if several BoxZero checks name this box the
            // last one gives the message.
            for (const Check &c : checks) {
                if (c.box == index && c.condition == Condition::BoxZero)
                    r = refusalOf(c);
            }
            return r;
        }
        // The text is not empty here, so an empty answer means that something was typed which is
        // not a date.
        if (source == Source::Expiry && VoucherFrame::VoucherLines::normaliseExpiry(text).isEmpty()) {
            const VoucherFrame::LineMessage &m = VoucherFrame::VoucherLines::ExpiryWrong;
            return Refusal::of(m.text, m.style, m.title, index);
        }
    }
    return std::nullopt;
}

LookUpResult lookUp(const Box &b, const QString &typed, const QString &operatorName)
{
    LookUpResult r;
    const QString text = vb::Trim(typed);
    switch (b.lookUp) {
    case LookUp::Goods:
        // Both the code and the name column are passed, so either may be typed: "HP1" and "阿莫西林"
        // lead to the same goods.
        r.name = mOften::ResolveBaseRecord(text, QStringLiteral("hpbm"), QStringLiteral("hpmc"), QStringLiteral("BaseHP"), r.record);
        break;
    case LookUp::Partner:
        r.name = mOften::ResolveBaseRecord(text, QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("BaseDW"), r.record);
        break;
    case LookUp::Staff:
        r.name = mOften::ResolveBaseRecord(text, QStringLiteral("zybm"), QStringLiteral("zymc"), QStringLiteral("BaseZY"), r.record);
        break;
    case LookUp::None:
        // Without a look-up the text goes back exactly as typed, untrimmed.
        r.kind = LookUpResult::Kept;
        r.name = typed;
        return r;
    }
    // An empty name is the sign that nothing was found.
    if (!r.name.isEmpty()) {
        // Non-drug goods are found and then turned down; `name` still holds the resolved name, so
        // the caller must go by `kind`.
        r.kind = b.lookUp == LookUp::Goods && vb::Trim(r.record.acceptanceKind) == NonDrug ? LookUpResult::Undone
                                                                                         : LookUpResult::Found;
        return r;
    }
    // Tried only after the base table, so a partner or staff entry of the same name wins. The test
    // for empty text keeps a blank box from matching a blank operator name.
    if ((b.keepsPrivate && text == QStringLiteral("个人"))
        || (b.keepsOperator && !text.isEmpty() && TextRule::same(text, vb::Trim(operatorName)))) {
        r.kind = LookUpResult::Kept;
        r.name = typed;
        return r;
    }
    r.kind = LookUpResult::Missed;
    return r;
}

QString numberDate(const RecordSpec &spec, const Header &header)
{
    // A negative index means that no box holds this date, so the day is cut from the record date:
    // "2023-06-01 09:30:00" gives "2023-06-01".
    if (spec.numberDateBox < 0)
        return header.recordDate.left(10);
    return vb::Trim(header.boxes.value(spec.numberDateBox));
}

bool hasStoredLines(const QString &djid)
{
    // A placeholder line has no goods name and must not count as a line, so the query leaves out
    // rows whose hpmc is Null or blank.
    bool found = false;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT 1 FROM warehouse_cg WHERE djid = ? AND TRIM(COALESCE(hpmc, '')) <> '' LIMIT 1"), {djid},
        [&](const VariantList &) {
            found = true;
            return false;
        });
    return found;
}

bool isPosted(const QString &djid)
{
    // Asks by identity in the ledger table; whether a voucher number is taken is a separate
    // question, asked in checkPosting.
    bool found = false;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM warehouse WHERE djid = ? LIMIT 1"), {djid},
                                         [&](const VariantList &) {
                                             found = true;
                                             return false;
                                         });
    return found;
}

std::optional<Refusal> checkPosting(const RecordSpec &spec, const Header &header, QString *failingCategory)
{
    // The first failure ends the run, so the order of postChecks is the order in which the user
    // meets the messages.
    for (const Check &c : spec.postChecks) {
        bool fails = false;
        switch (c.condition) {
        case Condition::BoxEmpty:
            fails = vb::Trim(header.boxes.value(c.box)).isEmpty();
            break;
        case Condition::NoStoredLine:
            fails = !hasStoredLines(header.djid);
            break;
        case Condition::NumberUsed:
            // The number comes from spec.numberBox, whatever box the check itself names.
            fails = mOften::IsVoucherNumberUsed(vb::Trim(header.boxes.value(spec.numberBox)));
            break;
        case Condition::MonthLocked:
            // Compares the record's kept date and time, not the text of a date box.
            fails = VoucherFrame::VoucherPosting::isLocked(header.recordDate, mOften::NewestClosingTime(header.networkId));
            break;
        case Condition::LinesIncomplete: {
            // The check's columns only switch two tests on. All three columns are read in any
            // case, since the category in hpyszl decides whether a batch is needed.
            const bool batch = c.columns.contains(QStringLiteral("ph"));
            const bool partner = c.columns.contains(QStringLiteral("dwmc"));
            for (const auto &row : draftRows(header.djid, {QStringLiteral("dwmc"), QStringLiteral("ph"), QStringLiteral("hpyszl")})) {
                const bool drug = vb::Trim(row.value(QStringLiteral("hpyszl")).toText()) != NonDrug;
                // The supplier is required of every row, the batch of drugs only: with an empty ph
                // a row of 药品类 fails and one of 非药品类 passes.
                if ((partner && blank(row.value(QStringLiteral("dwmc")))) || (batch && drug && blank(row.value(QStringLiteral("ph"))))) {
                    fails = true;
                    // Holds the category of the first failing row, whether supplier or batch is
                    // missing; it stays untouched when this check passes.
                    if (failingCategory)
                        *failingCategory = vb::Trim(row.value(QStringLiteral("hpyszl")).toText());
                    // Leaves the row loop only; the break after it leaves the switch.
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
        if (fails)
            return refusalOf(c);
    }
    return std::nullopt;
}

VoucherFrame::VoucherTypeSpec postingSpec(const RecordSpec &spec)
{
    VoucherFrame::VoucherTypeSpec p;
    p.typeWord = spec.typeWord;
    p.prefix = spec.prefix;
    p.progId = spec.progId;
    p.dateKind = VoucherFrame::DateKind::DateTime;
    p.line.columns = spec.columns;
    // Each stamp becomes a header field, and postingContext copies the boxes of these fields. A
    // box whose text should reach the rows therefore needs a stamp.
    for (const Stamp &s : spec.stamps) {
        VoucherFrame::HeaderField f;
        f.box = s.box;
        f.column = s.column;
        p.header << f;
    }
    return p;
}

VoucherFrame::PostingContext postingContext(const VoucherFrame::VoucherTypeSpec &posting, const Header &header,
                                            Recordset *rows)
{
    VoucherFrame::PostingContext ctx;
    // The context keeps pointers to the spec and the rows, so both must live as long as it is in
    // use.
    ctx.spec = &posting;
    ctx.djid = header.djid;
    // The number is expected in box 0; contextOf puts it there for a record that keeps it
    // elsewhere.
    ctx.number = header.boxes.value(0);
    for (const auto &f : posting.header)
        ctx.boxes.insert(f.box, header.boxes.value(f.box));
    ctx.keptDateTime = header.recordDate;
    ctx.dateText = header.recordDate.left(10);
    ctx.networkId = header.networkId;
    ctx.networkName = header.networkName;
    ctx.companyId = header.companyId;
    ctx.companyName = header.companyName;
    ctx.lines = rows;
    return ctx;
}

namespace {

VoucherFrame::PostingContext contextOf(const VoucherFrame::VoucherTypeSpec &posting, const RecordSpec &spec,
                                       const Header &header, Recordset *rows)
{
    // Works on a copy, so the caller's header keeps its own box 0. With numberBox 7, the text of
    // box 7 replaces that of box 0, and a stamp on box 0 would then carry the number.
    Header h = header;
    h.boxes.insert(0, header.boxes.value(spec.numberBox));
    return postingContext(posting, h, rows);
}

} // namespace

void openRows(clsSuperData &data, const RecordSpec &spec, const QString &djid, bool posted, const QString &category)
{
    QStringList quoted;
    for (const QString &c : spec.columns)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    // Only column and table names are put into the text; djid and category are bound as
    // parameters, in the order of their placeholders.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE djid = ?")
                      .arg(quoted.join(QStringLiteral(", ")), posted ? QStringLiteral("warehouse") : QStringLiteral("warehouse_cg"));
    VariantList params{djid};
    if (!category.isEmpty()) {
        sql += QStringLiteral(" AND hpyszl = ?");
        params << category;
    }
    // The same order as in draftRows, so the checks and the window meet the lines in one sequence.
    data.SetDataBatch(sql + QStringLiteral(" ORDER BY rowid"), params);
}

QList<QPair<QString, Variant>> stampValues(const RecordSpec &spec, const Header &header)
{
    const VoucherFrame::VoucherTypeSpec posting = postingSpec(spec);
    // The header columns need no rows, hence the null. `posting` is a named local because ctx
    // points to it.
    const auto ctx = contextOf(posting, spec, header, nullptr);
    QList<QPair<QString, Variant>> out;
    for (const auto &c : VoucherFrame::VoucherPosting::headerColumns(ctx)) {
        // Keeps only columns the member has, whatever their case. The djid is left out because it
        // identifies the rows to be updated.
        if (spec.columns.contains(c.first, Qt::CaseInsensitive) && c.first != QStringLiteral("djid"))
            out << c;
    }
    return out;
}

void stampDraft(const RecordSpec &spec, const Header &header)
{
    const auto values = stampValues(spec, header);
    QStringList sets;
    VariantList params;
    for (const auto &v : values) {
        sets << QStringLiteral("\"%1\" = ?").arg(v.first);
        params << v.second;
    }
    // The djid is bound last, as its placeholder follows those of the SET list.
    params << header.djid;
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    cn->Execute(QStringLiteral("UPDATE warehouse_cg SET %1 WHERE djid = ?").arg(sets.join(QStringLiteral(", "))), params);
    tx.commit();
}

VoucherFrame::Posted post(const RecordSpec &spec, const Header &header,
                          const std::function<void(const VoucherFrame::Posted &)> &announce)
{
    // `posting` and `rows` must outlive ctx, which points into both, so they are held here until
    // the voucher frame returns.
    const VoucherFrame::VoucherTypeSpec posting = postingSpec(spec);
    clsSuperData rows;
    openRows(rows, spec, header.djid);
    const auto ctx = contextOf(posting, spec, header, rows.Rs().get());
    return VoucherFrame::VoucherPosting::post(ctx, announce);
}

// ------------------------------------------------------------ the workbook

bool cellAddress(const QString &cell, int &row, int &column)
{
    // Letters followed by digits and nothing else: "2B" or "B2:C3" is refused, and row and column
    // then keep their old values.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]+)([0-9]+)$"));
    const auto m = re.match(cell);
    if (!m.hasMatch())
        return false;
    column = 0;
    // Counts in base 26 with A as 1 and no zero digit: "B" gives 2 and "AA" gives 1 * 26 + 1 = 27.
    for (QChar ch : m.captured(1).toUpper())
        column = column * 26 + (ch.unicode() - 'A' + 1);
    row = m.captured(2).toInt();
    return true;
}

QString Sheet::text(int row, int column) const
{
    // If two cells share a place, the one added first is returned.
    for (const SheetCell &c : cells) {
        if (c.row == row && c.column == column)
            return c.value.toText();
    }
    return QString();
}

Sheet linesSheet(const ExportLayout &layout, Recordset &rows, const Header &header)
{
    Sheet sheet;
    sheet.name = layout.name;
    sheet.cells << SheetCell{1, 1, layout.name, false};
    // The headings stand one row above the first line. With firstRow 3 that is row 2, just below
    // the title in row 1.
    for (const ExportColumn &c : layout.columns)
        sheet.cells << SheetCell{layout.firstRow - 1, c.column, c.heading, false};
    int row = layout.firstRow;
    const int here = rows.AbsolutePosition();
    // The columns' positions in the set, found once.
    QList<int> at;
    // -1 marks a column that names no field or whose field the set lacks; a Field cell then stays
    // empty.
    for (const ExportColumn &c : layout.columns)
        at << (c.field.isEmpty() ? -1 : rows.FieldIndex(c.field));
    const int name = rows.FieldIndex(QStringLiteral("hpmc"));
    const int person = rows.FieldIndex(QStringLiteral("zymc"));
    if (rows.RecordCount() > 0) {
        for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
            // Skipped before `row` is raised, so a placeholder leaves no gap between the lines.
            if (blank(rows.value(name)))
                continue; // the placeholder line
            for (int i = 0; i < layout.columns.size(); ++i) {
                const ExportColumn &c = layout.columns.at(i);
                SheetCell cell{row, c.column, Variant(), c.asDate};
                switch (c.source) {
                case CellSource::Field:
                    cell.value = at.at(i) >= 0 ? rows.value(at.at(i)) : Variant();
                    break;
                case CellSource::DateBox:
                    cell.value = vb::Trim(header.boxes.value(c.box));
                    // Marked as a date whatever the layout says; if the box holds no readable day,
                    // writeSheet falls back to its text.
                    cell.asDate = true;
                    break;
                case CellSource::Box:
                    cell.value = header.boxes.value(c.box);
                    break;
                case CellSource::PersonAndDate: {
                    const QDate d = at.at(i) >= 0 ? dayOf(rows.value(at.at(i))) : QDate();
                    // A missing person or an unreadable date leaves its half empty, but the space
                    // between them stays.
                    cell.value = (person >= 0 ? rows.value(person).toText() : QString()) + QLatin1Char(' ')
                                 + (d.isValid() ? vb::dayText(d) : QString());
                    break;
                }
                }
                if (cell.value.isEmptyOrNull())
                    continue; // a Null leaves the cell empty
                sheet.cells << cell;
            }
            ++row;
        }
    }
    // Without a current line at the start there is nothing to go back to.
    if (here > 0)
        rows.setAbsolutePosition(here);
    // `row` is already the first free row, so one blank row stays above the note: two lines from
    // row 3 leave `row` at 5 and the note in row 6.
    if (!layout.note.isEmpty())
        sheet.cells << SheetCell{row + 1, 1, layout.note, false};
    return sheet;
}

Sheet cardSheet(const QString &name, const QList<CardCell> &card, const std::function<Variant(const QString &)> &value)
{
    Sheet sheet;
    sheet.name = name;
    sheet.cells << SheetCell{1, 1, name, false};
    for (const CardCell &c : card) {
        int row = 0, column = 0;
        // An address that cannot be read drops both the label and the value.
        if (!cellAddress(c.cell, row, column))
            continue;
        // Column A has nothing to its left: the label of B2 goes to A2, that of A7 to A6.
        if (column > 1)
            sheet.cells << SheetCell{row, column - 1, c.label, false};
        else
            sheet.cells << SheetCell{row - 1, column, c.label, false};
        // An empty function is allowed and gives a card of labels only.
        const Variant v = value ? value(c.field) : Variant();
        if (!v.isEmptyOrNull())
            sheet.cells << SheetCell{row, column, v, false};
    }
    return sheet;
}

QString writeSheet(const Sheet &sheet)
{
    Workbook book(WorkbookFiles::newExportPath(sheet.name));
    for (const SheetCell &c : sheet.cells) {
        const Variant &v = c.value;
        // A marked value without a readable day is not lost: it goes on to the number or text
        // branch.
        if (c.asDate) {
            const QDate day = dayOf(v);
            if (day.isValid()) {
                // Midnight in UTC carries the day alone, with no local offset that could move it
                // to a neighbouring day.
                book.writeDate(c.row, c.column, QDateTime(day, QTime(0, 0), QTimeZone::utc()));
                continue;
            }
        }
        if (v.isNumeric())
            book.writeNumber(c.row, c.column, v.toNumber(), QStringLiteral("0.00"));
        else
            book.writeText(c.row, c.column, v.toText());
    }
    // Closed before the path is handed out, so the caller gets a finished file.
    book.close();
    return book.path();
}

} // namespace Gsp
