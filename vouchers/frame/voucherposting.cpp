/*
 * Checks a voucher and posts it into the ledger. The caller runs check first, which gives the
 * first refusal of the type's own list of checks; post does not call it, but repeats inside its
 * transaction what may have changed since. There the lines get the header, go into warehouse, and
 * the draft in warehouse_cg is deleted, with follow-up and extra rows written before the commit.
 * headerColumns supplies the header for drafts, posted lines and the top row alike, so they agree.
 * The announcement is handed to the transaction to run after the commit, so other places hear only
 * of rows that are stored.
 */
#include "voucherposting.h"

#include "voucherlines.h"

#include "common/closingtime.h"
#include "common/moften.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <cmath>
#include <optional>

namespace VoucherFrame::VoucherPosting {

namespace {

// The category whose goods need no batch number.
const QString NonDrug = QStringLiteral("非药品类");
const QString Attention = QStringLiteral("请注意");

// Gives the usual title; callers replace the title and style where a type has its own. A focusBox
// of -1 names no box.
Refusal refusal(const QString &message, int focusBox)
{
    Refusal r;
    r.message = message;
    r.title = Attention;
    r.focusBox = focusBox;
    return r;
}

// Shared by check and post, so a number taken between the two is refused in the same words.
Refusal numberUsed() { return refusal(QStringLiteral("单据编号重复,请重新输入"), 0); }

// Null, empty and text of spaces only all count as blank.
bool blank(const Variant &v) { return v.isEmptyOrNull() || vb::Trim(v.toText()).isEmpty(); }

// In quotes a column name that is also a word of SQL is still read as a name.
QString quoted(const QString &column) { return QLatin1Char('"') + column + QLatin1Char('"'); }

// The ledger's guard: every number of the rows is finite, and the
// quantities, prices and amounts are ones the ledger takes, whatever path
// wrote them into the rows.
const QStringList SoundColumns{QStringLiteral("hpsl"), QStringLiteral("hpdj"), QStringLiteral("hpje"),
                               QStringLiteral("shpsl"), QStringLiteral("shpdj"), QStringLiteral("fkje"),
                               QStringLiteral("fyje")};

Refusal numbersWrong() { return refusal(QStringLiteral("数量、单价或金额不正确,请重新检查"), -1); }

// Goes through the header fields in the order of the spec and stops at the first refusal, so that
// order decides which box the user is sent to.
std::optional<Refusal> headerCheck(const PostingContext &ctx)
{
    for (const HeaderField &f : ctx.spec->header) {
        // An amount box (the amount paid) holds a number the ledger takes.
        if (f.showAsAmount && !VoucherLines::isSoundText(ctx.boxes.value(f.box))) {
            QString caption = f.caption;
            // The caption is a label, so its colon, plain or full-width, and its spaces are taken
            // out: "金额：" gives "金额请填入数字！".
            caption.remove(QLatin1Char(':')).remove(QChar(0xff1a)).remove(QLatin1Char(' '));
            return refusal(caption + QStringLiteral("请填入数字！"), f.box);
        }
        if (f.requiredMessage.isEmpty() || !vb::Trim(ctx.boxes.value(f.box)).isEmpty())
            continue;
        // A field may be needed only because of another box, for instance one that holds an
        // amount. When that box is blank or 0 the field may stay empty; a negative index means it
        // is always needed.
        if (f.requiredWhenNonZero >= 0 && vb::Val(vb::Trim(ctx.boxes.value(f.requiredWhenNonZero))) == 0)
            continue;
        Refusal r = refusal(f.requiredMessage, f.box);
        if (!f.requiredTitle.isEmpty())
            r.title = f.requiredTitle;
        r.style = f.requiredStyle;
        return r;
    }
    return std::nullopt;
}

// Checks the goods of the top row from the editor's texts, since that row is not in the set of
// lines. It needs a spec with a top part.
std::optional<Refusal> topCheck(const PostingContext &ctx)
{
    const TopGoodsSpec &t = *ctx.spec->top;
    const VoucherLines::GoodsLine &g = ctx.top;
    if (vb::Trim(g.name).isEmpty())
        return t.goodsMissing;
    // Here a blank category asks for a batch as well; in the lines, batchMissing lets a null
    // category pass.
    if (vb::Trim(g.category) != NonDrug && vb::Trim(g.batch).isEmpty())
        return t.batchMissing;
    if (vb::Trim(g.unit).isEmpty())
        return t.unitMissing;
    // What the top row would store as 0 ("0.004") is none; a number the
    // ledger cannot take is refused as a wrong one.
    if (VoucherLines::storedNumber(g.quantity) == 0 || !VoucherLines::isSoundText(g.quantity))
        return t.quantityZero;
    if (VoucherLines::storedNumber(g.price) == 0 || !VoucherLines::isSoundText(g.price))
        return t.priceZero;
    const VoucherLines::Amounts a = VoucherLines::derive(g.quantity, g.price, g.conversion, g.unit);
    // A quantity that becomes 0 in the base unit means the unit could not be converted. The focus
    // goes to the unit list by its control name.
    if (a.hpsl != 0 && a.shpsl == 0) {
        const LineMessage &m = ctx.spec->line.conversionMessage;
        Refusal r = Refusal::of(m.text, m.style, m.title);
        r.focusControl = t.unitListName;
        return r;
    }
    // Two numbers the ledger takes can still have a product it does not take, so the derived
    // amounts are tested again.
    if (!VoucherLines::isSound(a))
        return t.quantityZero;
    // An expiry may be left blank; only a typed one that normalises to nothing is refused.
    if (t.expiryBox >= 0 && !vb::Trim(g.expiry).isEmpty() && VoucherLines::normaliseExpiry(g.expiry).isEmpty()) {
        const LineMessage &m = VoucherLines::ExpiryWrong;
        return Refusal::of(m.text, m.style, m.title, t.expiryBox);
    }
    return std::nullopt;
}

} // namespace

// Gives the date text as it is stored, or an empty text when there is no readable date. The lock
// check uses it too, so the date tested is the date written.
QString djrqToWrite(const PostingContext &ctx)
{
    const QString day = vb::Trim(ctx.dateText);
    if (day.isEmpty())
        return QString();
    // A type with a time of day keeps the full moment held in the context, which wins over the
    // date box; the box must still not be empty.
    if (ctx.spec->dateKind == DateKind::DateTime && !ctx.keptDateTime.isEmpty())
        return vb::dateTimeText(vb::parseDate(ctx.keptDateTime));
    const QDateTime d = vb::parseDate(day);
    // Without a kept time the voucher is dated midnight of the day.
    return d.isValid() ? vb::dateTimeText(QDateTime(d.date(), QTime(0, 0))) : QString();
}

bool isLocked(const QString &djrq, const QString &newestClosing)
{
    // Compares texts, so both must be written in the same form, one that sorts by time. A voucher
    // dated exactly at the closing is locked, and so is one with an empty date once there is a
    // closing.
    return !newestClosing.isEmpty() && !(djrq > newestClosing);
}

namespace {

// Tests the current row only. A null category or a null batch passes; an empty or blank batch
// fails when the category is not the exempt one.
bool batchMissing(Recordset &lines)
{
    const Variant category = lines.value(QStringLiteral("hpyszl"));
    const Variant batch = lines.value(QStringLiteral("ph"));
    const bool needsBatch = !category.isNull() && vb::Trim(category.toText()) != NonDrug;
    return needsBatch && !batch.isNull() && vb::Trim(batch.toText()).isEmpty();
}

// True when every line passes; the set stays on the first failing line.
template <typename Fn>
bool everyLine(Recordset &lines, Fn passes)
{
    for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
        if (!passes())
            return false;
    }
    // The loop ends past the last row, so the set is put back on the first. A set without rows
    // passes.
    lines.MoveFirst();
    return true;
}

} // namespace

bool areBatchesComplete(Recordset &lines)
{
    return everyLine(lines, [&] { return !batchMissing(lines); });
}

// A line with quantity 5 and shpsl 0 has a unit that did not convert and fails. A line with
// quantity 0 passes here, because it is for other checks to judge.
bool areConversionsSound(Recordset &lines)
{
    return everyLine(lines, [&] {
        return lines.value(QStringLiteral("hpsl")).toNumber() == 0 || lines.value(QStringLiteral("shpsl")).toNumber() != 0;
    });
}

// Like everyLine, stops on the first failing line and leaves the set there. A null quantity or
// price passes; only a stored 0 fails.
bool areLinesComplete(Recordset &lines, bool withPrice)
{
    for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
        if (batchMissing(lines))
            return false;
        const Variant quantity = lines.value(QStringLiteral("hpsl"));
        if (!quantity.isNull() && quantity.toNumber() == 0)
            return false;
        if (withPrice) {
            const Variant price = lines.value(QStringLiteral("hpdj"));
            if (!price.isNull() && price.toNumber() == 0)
                return false;
        }
    }
    lines.MoveFirst();
    return true;
}

bool areNumbersSound(Recordset &rows)
{
    // Found once per column, so the names are not compared again for each row.
    QList<bool> bounded;
    for (int i = 0; i < rows.FieldCount(); ++i)
        bounded << SoundColumns.contains(rows.FieldName(i), Qt::CaseInsensitive);
    for (int r = 0; r < rows.RecordCount(); ++r) {
        for (int i = 0; i < rows.FieldCount(); ++i) {
            const Variant v = rows.valueAt(r, i);
            // Texts, dates and nulls are passed over. Numeric columns outside SoundColumns only
            // have to be finite.
            if (!v.isNumeric())
                continue;
            const double x = v.toNumber();
            if (!std::isfinite(x) || (bounded.at(i) && !mOften::IsSoundNumber(x)))
                return false;
        }
    }
    return true;
}

// The stricter test for types that name their own columns: null fails here, in the required
// columns as in the nonzero ones. Unlike areLinesComplete it returns to the first row also when a
// line fails.
bool areLinesFilled(Recordset &lines, const QStringList &required, const QStringList &nonZero)
{
    bool filled = true;
    for (lines.MoveFirst(); filled && !lines.Eof(); lines.MoveNext()) {
        for (const QString &c : required)
            filled = filled && !blank(lines.value(c));
        for (const QString &c : nonZero) {
            const Variant v = lines.value(c);
            filled = filled && !v.isEmptyOrNull() && v.toNumber() != 0;
        }
    }
    lines.MoveFirst();
    return filled;
}

namespace {

// Runs one check of the type's list. The steps on lines read ctx.lines without testing it, so a
// type that lists them must be given a set.
std::optional<Refusal> stepCheck(const PostingContext &ctx, PostCheck step)
{
    const VoucherTypeSpec &spec = *ctx.spec;
    const QString number = vb::Trim(ctx.number);
    switch (step) {
    case PostCheck::Number:
        if (number.isEmpty()) {
            Refusal r = refusal(QStringLiteral("请录入单号！"), 0);
            // Tells the caller whether an empty number is to be replaced by a new one.
            r.renumber = spec.renumberOnEmpty;
            return r;
        }
        break;
    case PostCheck::NumberUsed:
        if (mOften::IsVoucherNumberUsed(number))
            return numberUsed();
        break;
    case PostCheck::Date:
        if (!vb::IsDate(vb::Trim(ctx.dateText)))
            return refusal(spec.dateMessage, 1);
        break;
    case PostCheck::Lock:
        // The closing time is looked up only for types with the month-end lock.
        if (spec.monthEndLock && isLocked(djrqToWrite(ctx), mOften::NewestClosingTime(ctx.networkId))) {
            Refusal r = refusal(QStringLiteral("在这个日期之前已经做了月结，请选择另一个日期"), -1);
            r.openCalendar = true;
            return r;
        }
        break;
    case PostCheck::Header:
        if (auto r = headerCheck(ctx))
            return r;
        break;
    case PostCheck::Top:
        if (spec.top)
            return topCheck(ctx);
        break;
    case PostCheck::NoLine: {
        Recordset &lines = *ctx.lines;
        if (lines.RecordCount() == 0)
            return refusal(spec.noLineMessage, spec.noLineFocus);
        // A single row may be just the blank line of the grid, which counts as no line. With two
        // or more rows the key is not looked at here.
        if (lines.RecordCount() == 1) {
            lines.MoveFirst();
            const Variant key = lines.value(spec.line.keyColumn);
            // Two readings of an empty key: with noLineOnlyEmptyText only a text of length 0
            // counts, so null or spaces pass as a line; otherwise any blank key does.
            if (spec.noLineOnlyEmptyText ? key.isText() && key.toText().isEmpty() : blank(key))
                return refusal(spec.noLineMessage, spec.noLineFocus);
        }
        break;
    }
    case PostCheck::Lines: {
        // Types that name required columns are tested by those, and only then do their
        // nonZeroColumns count. The others get the general test of batch, quantity and, where
        // asked, price.
        const bool complete = spec.line.requiredColumns.isEmpty()
                                  ? areLinesComplete(*ctx.lines, spec.linesNeedPrice)
                                  : areLinesFilled(*ctx.lines, spec.line.requiredColumns, spec.line.nonZeroColumns);
        if (!complete)
            return refusal(spec.linesIncompleteMessage, spec.linesIncompleteFocus);
        break;
    }
    case PostCheck::LinesBatch:
        if (!areBatchesComplete(*ctx.lines))
            return refusal(spec.linesBatchMessage, spec.linesBatchFocus);
        break;
    case PostCheck::Conversion:
        if (!areConversionsSound(*ctx.lines)) {
            const LineMessage &m = spec.line.conversionMessage;
            Refusal r = refusal(m.text, -1);
            r.style = m.style;
            r.title = m.title;
            return r;
        }
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<Refusal> check(const PostingContext &ctx)
{
    const VoucherTypeSpec &spec = *ctx.spec;
    for (PostCheck step : spec.postChecks) {
        std::optional<Refusal> r = stepCheck(ctx, step);
        if (!r)
            continue;
        // A type may word a check in its own way. Empty texts and titles leave the usual ones, but
        // the style is taken over whenever there is an entry.
        const auto own = spec.checkTexts.constFind(step);
        if (own != spec.checkTexts.constEnd()) {
            if (!own->text.isEmpty())
                r->message = own->text;
            r->style = own->style;
            if (!own->title.isEmpty())
                r->title = own->title;
        }
        return r;
    }
    // Done for each type whatever its list says, once the listed steps have passed.
    if (ctx.lines && !areNumbersSound(*ctx.lines))
        return numbersWrong();
    // The type's own checks come last, so they can count on the listed ones having passed. Their
    // refusals are not reworded through checkTexts.
    if (spec.hooks.extraChecks)
        return spec.hooks.extraChecks(ctx);
    return std::nullopt;
}

// The header as pairs of column and value. Users match the columns by name against their set and
// drop those it lacks, so a field may be listed here that some rows do not have.
QList<QPair<QString, Variant>> headerColumns(const PostingContext &ctx, WrittenTo row)
{
    const VoucherTypeSpec &spec = *ctx.spec;
    const QString djrq = djrqToWrite(ctx);
    QList<QPair<QString, Variant>> cols{
        {QStringLiteral("djid"), ctx.djid},
        {QStringLiteral("netid"), ctx.networkId},
        {QStringLiteral("netmc"), ctx.networkName},
        {QStringLiteral("unit"), ctx.companyName},
        {QStringLiteral("unitid"), ctx.companyId},
        {QStringLiteral("djlx"), spec.typeWord},
        {QStringLiteral("djbm"), vb::Trim(ctx.number)},
        {QStringLiteral("djrq"), djrq.isEmpty() ? Variant::null() : Variant(djrq)},
    };
    // Where a voucher has a top row, cklx tells its rows apart: the top row and the lines each get
    // their own role.
    if (spec.top)
        cols.append({QStringLiteral("cklx"), row == WrittenTo::Top ? spec.top->topRole : spec.top->lineRole});
    for (const HeaderField &f : spec.header) {
        // The choice of row matters only with a top row. Without one each field is written,
        // whatever its writtenTo says.
        if (spec.top && f.writtenTo != WrittenTo::Both && f.writtenTo != row)
            continue;
        const QString text = vb::Trim(ctx.boxes.value(f.box));
        // An amount is stored as a number, and a blank one as 0; it is not rounded here.
        if (!f.column.isEmpty())
            cols.append({f.column, f.showAsAmount ? Variant(VoucherLines::numberOrZero(text)) : Variant(text)});
        // The column is named by keptCode, but the value is found under keptKey(), the same key
        // the pickers and look-ups store it under.
        if (!f.keptCode.isEmpty())
            cols.append({f.keptCode, vb::Trim(ctx.kept.value(f.keptKey()))});
        if (!f.keptExtra.isEmpty())
            cols.append({f.keptExtra, ctx.kept.value(f.keptExtra)});
    }
    return cols;
}

// Puts the header on each line of the set itself, whereas post writes it only into the ledger's
// rows and leaves the lines alone. The set ends on its first row.
void writeHeader(const PostingContext &ctx)
{
    Recordset &lines = *ctx.lines;
    const auto cols = headerColumns(ctx);
    for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
        for (const auto &c : cols) {
            if (lines.FieldIndex(c.first) >= 0)
                lines.setValue(c.first, c.second);
        }
        lines.Update();
    }
    lines.MoveFirst();
}

// Derives the amounts from the editor's texts the same way topCheck did, without a discount, so
// the row stores the numbers that were checked.
QList<QPair<QString, Variant>> topRowColumns(const PostingContext &ctx)
{
    const TopGoodsSpec &t = *ctx.spec->top;
    const VoucherLines::GoodsLine &g = ctx.top;
    const VoucherLines::Amounts a = VoucherLines::derive(g.quantity, g.price, g.conversion, g.unit);
    // A type without an expiry box stores null, even if the goods line holds a text.
    const QString expiry = t.expiryBox >= 0 ? VoucherLines::normaliseExpiry(g.expiry) : QString();
    auto cols = headerColumns(ctx, WrittenTo::Top);
    cols << QPair<QString, Variant>{QStringLiteral("myid"), RowIdentity::next()}
         << QPair<QString, Variant>{QStringLiteral("hpmc"), vb::Trim(g.name)}
         << QPair<QString, Variant>{QStringLiteral("hpcd"), vb::Trim(g.producer)}
         << QPair<QString, Variant>{QStringLiteral("hpgg"), vb::Trim(g.packSize)}
         << QPair<QString, Variant>{QStringLiteral("hpsl"), a.hpsl}
         << QPair<QString, Variant>{QStringLiteral("hpdw"), vb::Trim(g.unit)}
         << QPair<QString, Variant>{QStringLiteral("hpbm"), vb::Trim(g.code)}
         << QPair<QString, Variant>{QStringLiteral("hpsubdw"), vb::Trim(g.conversion)}
         << QPair<QString, Variant>{QStringLiteral("hpmaindw"), vb::Trim(g.mainUnit)}
         << QPair<QString, Variant>{QStringLiteral("ph"), vb::Trim(g.batch)}
         << QPair<QString, Variant>{QStringLiteral("hppzwh"), t.keepsApproval ? vb::Trim(g.approvalNumber) : QString()}
         << QPair<QString, Variant>{QStringLiteral("hpdj"), a.hpdj}
         << QPair<QString, Variant>{QStringLiteral("hpje"), a.hpje}
         << QPair<QString, Variant>{QStringLiteral("hpyxq"), expiry.isEmpty() ? Variant::null() : Variant(expiry)}
         << QPair<QString, Variant>{QStringLiteral("hpcxq"), g.urgingDays}
         << QPair<QString, Variant>{QStringLiteral("shpsl"), a.shpsl}
         << QPair<QString, Variant>{QStringLiteral("shpdj"), a.shpdj}
         << QPair<QString, Variant>{QStringLiteral("hpyszl"), vb::Trim(g.category)};
    return cols;
}

// Expects rows that carry a header already or get none later: the top row brings its own, with its
// own role in cklx.
void addTopRow(Recordset &rows, const PostingContext &ctx)
{
    rows.AddNew();
    for (const auto &c : topRowColumns(ctx)) {
        if (rows.FieldIndex(c.first) >= 0)
            rows.setValue(c.first, c.second);
    }
    rows.Update();
}

void pauseSeconds(int seconds)
{
    // Elapsed time, not the clock: a pause across midnight lasts as long.
    QElapsedTimer clock;
    clock.start();
    const qint64 until = qint64(seconds) * 1000;
    // A sleep may end early, so the time is tested again. It is also read anew for the length of
    // the sleep and may by then be past the end; qMax keeps that length from going negative.
    while (clock.elapsed() < until)
        QThread::msleep(qMax<qint64>(1, until - clock.elapsed()));
}

// A type's own way of numbering replaces the usual one of prefix, type word and date.
QString nextNumber(const VoucherTypeSpec &spec, const QString &dateText)
{
    return spec.hooks.nextNumber ? spec.hooks.nextNumber(dateText)
                                 : mOften::GetNextVoucherNumber(spec.prefix, spec.typeWord, dateText);
}

// Swaps the prefix and keeps the rest: with prefix "AB" and own prefix "XYZ", "XYZ0012" becomes
// "AB0012". When the number does not start with the own prefix, four characters are dropped
// instead, so one of four or fewer leaves only the new prefix.
QString followUpNumber(const QString &prefix, const QString &postedNumber, const QString &ownPrefix)
{
    if (!ownPrefix.isEmpty() && postedNumber.startsWith(ownPrefix))
        return prefix + postedNumber.mid(ownPrefix.size());
    return prefix + postedNumber.mid(4);
}

namespace {

// The follow-up draft of the posted rows (in `posted`, the header written).
// Its rows are made first, so that the draft's recordset holds only the
// columns they write: every other column takes the table's default, and no
// row is read back for it.
QString writeFollowUp(const FollowUpSpec &f, Recordset &posted, const QString &number, const QString &ownPrefix)
{
    const QString id = RowIdentity::next();
    QStringList columns;            // in the order first written
    // The first map answers repeated names without folding them. The second makes "Hpsl" and
    // "hpsl" one column, which would otherwise be selected twice.
    QHash<QString, int> at, atFolded; // a column's place, by its name as given and folded
    // An entry without a value was not set by that row and is left out when writing, which differs
    // from a value that is null.
    QList<QList<std::optional<Variant>>> rows; // what each row sets
    QSet<QString> taken;
    QList<int> copiedAt; // the copied columns' places in the posted rows
    for (const QString &c : f.copied)
        copiedAt << posted.FieldIndex(c);
    for (posted.MoveFirst(); !posted.Eof(); posted.MoveNext()) {
        const auto value = [&posted](const QString &column) { return posted.value(column); };
        if (f.takes && !f.takes(value))
            continue;
        // The draft's rows are not stored yet, so the identities given so far are remembered here
        // to keep the next one different.
        const QString myid = RowIdentity::next(taken, RowIdentity::DateForm::Unpadded);
        taken.insert(myid);
        QList<std::optional<Variant>> row(columns.size());
        const auto set = [&](const QString &column, const Variant &v) {
            auto place = at.constFind(column);
            if (place == at.constEnd()) {
                const QString folded = column.toLower();
                auto same = atFolded.constFind(folded);
                if (same == atFolded.constEnd()) {
                    // The size before the name is added is its place: djid gets 0, myid 1, djlx 2
                    // and djbm 3.
                    same = atFolded.insert(folded, int(columns.size()));
                    columns << column;
                }
                place = at.insert(column, *same);
            }
            // A row may bring in a column that earlier rows did not have. Those rows stay shorter,
            // and the writing loop stops at their own length.
            if (row.size() <= *place)
                row.resize(*place + 1);
            row[*place] = v;
        };
        set(QStringLiteral("djid"), id);
        set(QStringLiteral("myid"), myid);
        set(QStringLiteral("djlx"), f.type);
        set(QStringLiteral("djbm"), followUpNumber(f.prefix, number, ownPrefix));
        // Places found beforehand spare a search by name for each row; a column not found there is
        // asked for by name.
        for (int i = 0; i < f.copied.size(); ++i)
            set(f.copied.at(i), copiedAt.at(i) >= 0 ? posted.value(copiedAt.at(i)) : value(f.copied.at(i)));
        // Comes after the copied columns, so a value filled in here replaces a copied one of the
        // same name.
        if (f.fill) {
            for (const auto &c : f.fill(value))
                set(c.first, c.second);
        }
        rows << row;
    }
    // Without rows there is no draft, and announce opens nothing for an empty id.
    if (taken.isEmpty())
        return QString();
    QStringList names;
    for (const QString &c : std::as_const(columns))
        names << quoted(c);
    clsSuperData draft;
    // The djid is new, so the query brings no rows and serves only to give the set its columns.
    // They are selected in the order of `columns`, which is why a place in a row is also the field
    // index below.
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?").arg(names.join(QStringLiteral(", "))),
                       {id});
    auto out = draft.Rs();
    for (const QList<std::optional<Variant>> &row : std::as_const(rows)) {
        out->AddNew();
        for (int c = 0; c < row.size(); ++c)
            if (row.at(c))
                out->setValue(c, *row.at(c));
        out->Update();
    }
    out->UpdateBatch();
    return id;
}

} // namespace

// Writes the voucher in one transaction and gives the identities to announce. Refusals leave by
// PostingRefused before the commit. The lines must exist and are only read; their header columns
// are not changed.
Posted post(const PostingContext &given, const std::function<void(const Posted &)> &announceFn)
{
    const VoucherTypeSpec &spec = *given.spec;
    Recordset &lines = *given.lines;
    const int here = lines.AbsolutePosition();
    // A copy, because the number may be taken below and the hooks must see the one really used.
    PostingContext ctx = given;

    auto cn = ProcessConnection::get();
    Posted posted;
    posted.djid = ctx.djid;
    {
        Transaction tx(*cn);
        // Taken only now, so that no number is spent on a voucher refused by check. A number
        // chosen earlier is tested again, as another voucher may have used it since.
        if (spec.numberTakenInPosting)
            ctx.number = nextNumber(spec, ctx.dateText);
        else if (mOften::IsVoucherNumberUsed(ctx.number))
            throw PostingRefused(numberUsed());
        posted.number = vb::Trim(ctx.number);
        // Built after the number is settled, because djbm holds it.
        const auto header = headerColumns(ctx);
        if (spec.hooks.checkAgain) {
            if (auto r = spec.hooks.checkAgain(ctx))
                throw PostingRefused(*r);
        }

        // The lines with the header, column by column, into the ledger.
        QStringList names;
        // The ledger is opened with exactly the columns of the lines in the same order, so field i
        // is the same column in both sets and values can be copied by index.
        for (int i = 0; i < lines.FieldCount(); ++i)
            names << quoted(lines.FieldName(i));
        clsSuperData ledger;
        ledger.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse WHERE djid = ?").arg(names.join(QStringLiteral(", "))),
                            {ctx.djid});
        auto out = ledger.Rs();
        QList<QPair<int, Variant>> headerAt;
        for (const auto &c : header) {
            // Places are found once, not for each line. Header columns that the lines lack are not
            // in this query and are dropped.
            const int i = out->FieldIndex(c.first);
            if (i >= 0)
                headerAt.append({i, c.second});
        }
        for (lines.MoveFirst(); !lines.Eof(); lines.MoveNext()) {
            out->AddNew();
            for (int i = 0; i < lines.FieldCount(); ++i)
                out->setValue(i, lines.value(i));
            // Written after the line's own values, so the header wins over what the line held in
            // the same columns.
            for (const auto &h : headerAt)
                out->setValue(h.first, h.second);
            out->Update();
        }
        // The loop moved the set; the user's row is put back where there was one.
        if (here > 0)
            lines.setAbsolutePosition(here);
        if (spec.top)
            addTopRow(*out, ctx);
        // The hook may change the rows and names the identities they are then known by. Without it
        // the voucher keeps its one djid.
        posted.ownIds = spec.hooks.shapeRows ? spec.hooks.shapeRows(*out, ctx) : QStringList{ctx.djid};
        // Tested after the top row and the hook, so the numbers they wrote are covered too, and
        // before anything is sent to the table.
        if (!areNumbersSound(*out))
            throw PostingRefused(numbersWrong());
        out->UpdateBatch();

        // The draft goes in the same transaction as the posting, so the voucher is not left both
        // as a draft and in the ledger.
        cn->Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"), {ctx.djid});

        // Reads the ledger rows and not the editor's lines, so the follow-up sees the header, the
        // top row and the shaping.
        if (spec.followUp)
            posted.followUpId = writeFollowUp(*spec.followUp, *out, posted.number, spec.prefix);
        if (spec.hooks.extraRows)
            posted.extraIds = spec.hooks.extraRows(tx, ctx);

        // Copies `posted` as it stands now, so this must come after the follow-up and extra
        // identities are filled in.
        if (announceFn)
            tx.afterCommit([announceFn, posted] { announceFn(posted); });
        tx.commit();
    }
    return posted;
}

// Tells of each stored voucher identity in turn, then asks for the follow-up's form to be opened.
// It is meant for the time after the commit, when the rows can be read by those who hear of them.
void announce(const Posted &posted, const VoucherTypeSpec &spec, const SayFn &say,
              const std::function<bool()> &stillOpen, const Variant &windowHandle)
{
    if (spec.announcePauseSeconds > 0)
        pauseSeconds(spec.announcePauseSeconds);
    const QString net = QString::fromLatin1(HubNet::Added);
    // A posting without identities of its own is announced by its djid.
    const QStringList own = posted.ownIds.isEmpty() ? QStringList{posted.djid} : posted.ownIds;
    // The order is the type's choice: normally the voucher first and then the extra ones, or the
    // other way round with announceOwnLast.
    const QStringList ids = spec.hooks.announceOwnLast ? posted.extraIds + own : own + posted.extraIds;
    for (const QString &id : ids) {
        say(QString::fromLatin1(HubLabel::Net), net, QStringLiteral("warehouse"), id);
        if (!stillOpen())
            return; // the form closed during the broadcast: nothing more is said
    }
    // Needs both a draft that was written and a component to show it. The draft's id is passed
    // with "~" in front.
    if (!posted.followUpId.isEmpty() && spec.followUp && !spec.followUp->component.isEmpty())
        say(QString::fromLatin1(HubLabel::Call), windowHandle, spec.followUp->component,
            QStringLiteral("~") + posted.followUpId);
}

} // namespace VoucherFrame::VoucherPosting
