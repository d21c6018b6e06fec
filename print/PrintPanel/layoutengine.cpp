#include "layoutengine.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

#include <algorithm>
#include <cmath>

namespace PageLayout {

namespace {

// The steps of a page, in the order each layout runs them. `Columns`
// measures every row on the first drawing and the kept widest texts on the
// later ones; `HeaderPairs` draws on page 1 only.
enum class Step {
    Columns,
    SizeColumns,
    Title1,
    Title2,
    HeaderPairs,
    Paginate,
    Status,
    TableHeight,
    Table,
    PageFoot,
    PageNumberHead,
    ClearRightMargin,
    PageButtons,
};

const QList<Step> &stepsOf(int tag)
{
    using S = Step;
    static const QList<Step> none;
    static const QList<Step> portraitList{S::Columns, S::SizeColumns, S::Title1, S::Title2, S::HeaderPairs,
                                          S::Paginate, S::Status, S::TableHeight, S::Table, S::PageFoot,
                                          S::ClearRightMargin, S::PageButtons};
    static const QList<Step> invoice{S::Title2, S::HeaderPairs, S::Paginate, S::Status, S::Columns,
                                     S::SizeColumns, S::Table, S::PageFoot, S::ClearRightMargin,
                                     S::PageButtons};
    static const QList<Step> footTexts{S::Columns, S::SizeColumns, S::Title2, S::HeaderPairs, S::Paginate,
                                       S::Status, S::TableHeight, S::Table, S::PageNumberHead,
                                       S::ClearRightMargin, S::PageButtons};
    static const QList<Step> twoBlocks{S::Columns, S::SizeColumns, S::Title2, S::HeaderPairs, S::Paginate,
                                       S::Status, S::TableHeight, S::Table, S::PageFoot, S::ClearRightMargin,
                                       S::PageButtons};
    switch (tag) {
    case 1: return portraitList;
    case 2: return invoice;
    case 3: return footTexts;
    case 4: return twoBlocks;
    default: return none;
    }
}

// The height of the first title where a layout draws none.
constexpr double FirstTitleDesignHeight = 240;

const QString InvoiceLabelCell = QStringLiteral("销货单位名称");
const QString InvoiceCopies = QStringLiteral(
    "单据说明:  白色:存根联   蓝色:购方结账联   绿色:业务统计联  红色:随货同行联(客户联)  黄色:销方记账联");

double round(double x) { return vb::roundHalfEven(x); }

// The runtime's integer division: both sides rounded, then divided with the
// remainder dropped.
double intDiv(double a, int b)
{
    return double(qint64(round(a)) / b);
}

double mmToTwipsExact(double mm) { return mm / 25.4 * 1440; }

} // namespace

bool isNumericFieldType(int type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::UnsignedTinyInt:
        return true;
    default:
        return false;
    }
}

namespace {

// One drawing of one page. Its working values belong to this drawing.
class Drawing
{
public:
    Drawing(PrintState &state, const PrintDocument &doc, Pass pass, PrintSurface &surface,
            TextMeasurer &measurer, const PreviewHooks &hooks)
        : st(state), doc(doc), pass(pass), s(surface), m(measurer), hooks(hooks)
        , printed(pass == Pass::Print)
        , tag(doc.tag)
        , F(state.settings.fontSize)
    {
        if (printed) {
            z = 1;
            const QSize page = PrintStateOps::sizePage(st.settings.pageLx, st.settings.selectH, 100,
                                                       PaperSizes::process(),
                                                       QSize(st.pageWidth, st.pageHeight));
            pw = page.width();
            ph = page.height();
        } else {
            z = st.settings.large / 100.0;
            pw = st.pageWidth;
            ph = st.pageHeight;
        }
        left = st.borderLeft * z;
        top = st.borderTop * z;
        rightEdge = pw - st.borderRight * z;
        recordCount = doc.records ? doc.records->RecordCount() : 0;
    }

    void run()
    {
        if (pass == Pass::Begin) {
            st.pageBreaks = {0, 0};
            st.currentPage = 1;
        } else {
            PrintStateOps::refreshSelectedFields(st);
        }
        for (Step step : stepsOf(tag))
            runStep(step);
    }

private:
    PrintState &st;
    const PrintDocument &doc;
    const Pass pass;
    PrintSurface &s;
    TextMeasurer &m;
    const PreviewHooks &hooks;
    const bool printed;
    const int tag;
    const int F;                 // FontSize
    double z = 1;
    int pw = 0, ph = 0;
    double left = 0, top = 0, rightEdge = 0;
    int recordCount = 0;

    // Working values of the page.
    double h1 = FirstTitleDesignHeight, h2 = 0;
    double rowHeight = 0, tableTop = 0, tableWidth = 0, tableHeight = 0, headerHeight = 0, tableBottom = 0;
    int rowsOnPage = 0;
    int footSize = 0;
    double headerBoxTop = 0, headerLine2Height = 0, invoiceMinWidth = 0;
    QList<int> widths;            // the printed columns' widths with their padding
    QList<int> blockWidths[2];
    double blockWidth[2] = {0, 0};
    double blockHeight[2] = {0, 0};

    bool onFirstPage() const { return st.currentPage == 1; }
    bool onLastPage() const { return st.currentPage >= st.pageCount; }
    QString headerText(int entry) const { return doc.header.value(entry - 1); } // 1-based
    double size(double points) const { return points * z; }
    double cellMeasureSize() const { return std::floor(F * z); }

    void runStep(Step step)
    {
        switch (step) {
        case Step::Columns:
            if (pass == Pass::Begin) {
                if (tag == 4)
                    measureBlocks();
                else
                    measureColumns();
                if (hooks.hideWaitText)
                    hooks.hideWaitText();
            } else if (tag == 4) {
                remeasureBlocks();
            } else {
                remeasureColumns();
            }
            break;
        case Step::SizeColumns: tag == 4 ? sizeBlocks() : sizeColumns(); break;
        case Step::Title1: drawTitle1(); break;
        case Step::Title2: drawTitle2(); break;
        case Step::HeaderPairs: headerPairs(); break;
        case Step::Paginate: paginate(); break;
        case Step::Status:
            if (hooks.showStatus && !printed)
                hooks.showStatus(pageText(), QStringLiteral("纸张类型：") + st.settings.pageLx + QLatin1Char(' ')
                                                 + st.settings.selectH);
            break;
        case Step::TableHeight:
            if (tag == 4) {
                blockHeight[0] = double(doc.block1.size()) * rowHeight;
                blockHeight[1] = double(doc.block2.size()) * rowHeight;
            } else {
                tableHeight = rowHeight * (rowsOnPage + 1);
            }
            break;
        case Step::Table: tag == 4 ? drawBlocks() : drawTable(); break;
        case Step::PageFoot: drawPageFoot(); break;
        case Step::PageNumberHead: drawPageNumberHead(); break;
        case Step::ClearRightMargin:
            if (!printed)
                s.fillBackground(rightEdge, 0, pw, ph - 100);
            break;
        case Step::PageButtons:
            if (hooks.updatePageButtons && !printed)
                hooks.updatePageButtons();
            break;
        }
    }

    QString pageText() const
    {
        return QStringLiteral("第%1页/共%2页").arg(st.currentPage).arg(st.pageCount);
    }

    // ---- columns

    void measureColumns()
    {
        const double measureSize = size(F);
        const QStringList hostFields = PrintStateOps::splitFieldList(st.hostListField);
        const int n = int(std::max(st.allTitles.size(), hostFields.size()));
        st.columnTexts = st.allTitles;
        while (st.columnTexts.size() < n)
            st.columnTexts.append(QString());
        st.columnWidths = QList<int>(n, 0);
        for (int i = 0; i < n; ++i)
            st.columnWidths[i] = int(round(m.textWidth(st.columnTexts[i], measureSize)));

        // A host column whose field the recordset lacks keeps its place.
        QList<int> fieldIndex(n, -1), fieldType(n, 0);
        if (doc.records)
            for (int i = 0; i < n; ++i) {
                const QString name = hostFields.value(i);
                fieldIndex[i] = name.isEmpty() ? -1 : doc.records->FieldIndex(name);
                if (fieldIndex[i] >= 0)
                    fieldType[i] = doc.records->FieldType(fieldIndex[i]);
            }
        // Numbers and dates repeat in a list: each distinct value is
        // formatted once.
        QHash<double, QString> numberTexts;
        QHash<qint64, QString> dateTexts;
        const QString blank = QStringLiteral(" ");
        for (int r = 0; r < recordCount; ++r)
            for (int i = 0; i < n; ++i) {
                if (fieldIndex[i] < 0)
                    continue;
                const Variant v = doc.records->valueAt(r, fieldIndex[i]);
                QString text;
                if (v.isNull()) {
                    text = blank;
                } else if (v.type() == Variant::Type::Double && isNumericFieldType(fieldType[i])) {
                    auto it = numberTexts.constFind(v.toNumber());
                    text = it != numberTexts.constEnd()
                        ? *it : *numberTexts.insert(v.toNumber(), cellValueText(v, fieldType[i]));
                } else if (v.type() == Variant::Type::Date) {
                    const QDateTime d = v.toDate();
                    const qint64 key = d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay();
                    auto it = dateTexts.constFind(key);
                    text = it != dateTexts.constEnd() ? *it : *dateTexts.insert(key, cellValueText(v, fieldType[i]));
                } else {
                    text = cellValueText(v, fieldType[i]);
                }
                const double w = m.textWidth(text, measureSize);
                if (w > st.columnWidths[i]) {
                    st.columnTexts[i] = text;
                    st.columnWidths[i] = int(round(w));
                }
            }

        if (tag != 2)
            return;
        for (int i = 0; i < n; ++i) {
            const QString field = hostFields.value(i).toLower();
            if (field == QLatin1String("hpmc")) {
                st.columnWidths[i] = std::max(st.columnWidths[i], 3000);
            } else if (field == QLatin1String("hpje")) {
                const double w = m.textWidth(headerText(14), measureSize);
                if (w > st.columnWidths[i]) {
                    st.columnTexts[i] = headerText(14);
                    st.columnWidths[i] = int(round(w));
                }
            }
        }
    }

    void remeasureColumns()
    {
        const int count = st.selectedFieldCount();
        const double measureSize = tag == 2 ? cellMeasureSize() : size(F);
        while (st.columnWidths.size() < count)
            st.columnWidths.append(0);
        for (int k = 0; k < count; ++k) {
            st.columnWidths[k] = int(round(m.textWidth(st.columnTexts.value(k), measureSize)));
            if (tag == 2 && st.selectedFields[k].toLower() == QLatin1String("hpmc"))
                st.columnWidths[k] = std::max(st.columnWidths[k], 3000);
        }
    }

    void sizeColumns()
    {
        const int count = st.selectedFieldCount();
        const double padding = (50 + mmToTwipsExact(st.gridWidth)) * z;
        widths.clear();
        for (int k = 0; k < count; ++k)
            widths.append(int(round(st.columnWidths.value(k) + padding)));
        const auto sum = [this] {
            double total = 0;
            for (int w : widths)
                total += w;
            return total;
        };
        tableWidth = sum() + (tag == 3 ? 0 : 20);
        if (tag == 2) {
            tableHeight = rowHeight * (rowsOnPage + 1);
            tableWidth = std::max(tableWidth, invoiceMinWidth);
        }
        if (tag == 3 && count > 0) {
            // The table fills the space between the margins, less 300 twips,
            // shared equally by the columns; worked out at full size so that
            // every zoom shows the printed proportions.
            const double spare = std::floor((pw / z - st.borderLeft - st.borderRight - tableWidth / z - 300) / count);
            if (spare > 0) {
                for (int &w : widths)
                    w += int(round(spare * z));
                tableWidth = sum();
            }
        }
    }

    // Two blocks: block b's columns, column titles and rows.
    const QStringList &blockTitles(int b) const { return b == 0 ? doc.block1Titles : doc.block2Titles; }
    const QList<QStringList> &blockRows(int b) const { return b == 0 ? doc.block1 : doc.block2; }
    QList<int> &blockMeasuredWidths(int b) { return b == 0 ? st.block1Widths : st.block2Widths; }
    QStringList &blockTexts(int b) { return b == 0 ? st.block1Texts : st.block2Texts; }

    int blockColumnCount(int b) const
    {
        qsizetype n = blockTitles(b).size();
        for (const QStringList &row : blockRows(b))
            n = std::max(n, row.size());
        return int(n);
    }

    void measureBlocks()
    {
        const double measureSize = size(F);
        for (int b = 0; b < 2; ++b) {
            const int n = blockColumnCount(b);
            QStringList &texts = blockTexts(b);
            QList<int> &measured = blockMeasuredWidths(b);
            texts = QStringList();
            measured = QList<int>(n, 0);
            for (int j = 0; j < n; ++j) {
                texts.append(blockTitles(b).value(j));
                measured[j] = int(round(m.textWidth(texts[j], measureSize)));
            }
            for (const QStringList &row : blockRows(b))
                for (int j = 0; j < n; ++j) {
                    const QString text = vb::Trim(row.value(j));
                    const double w = m.textWidth(text, measureSize);
                    if (w > measured[j]) {
                        texts[j] = text;
                        measured[j] = int(round(w));
                    }
                }
        }
    }

    void remeasureBlocks()
    {
        for (int b = 0; b < 2; ++b) {
            QList<int> &measured = blockMeasuredWidths(b);
            const QStringList &texts = blockTexts(b);
            measured = QList<int>(texts.size(), 0);
            for (int j = 0; j < texts.size(); ++j)
                measured[j] = int(round(m.textWidth(texts[j], size(F))));
        }
    }

    // The cells of the first block are 12 mm wider than their widest text,
    // those of the second 22 mm; the settings stay as they are.
    void sizeBlocks()
    {
        static const double extraMm[2] = {12, 22};
        for (int b = 0; b < 2; ++b) {
            const double padding = (50 + mmToTwipsExact(extraMm[b])) * z;
            blockWidths[b].clear();
            blockWidth[b] = 0;
            for (int w : blockMeasuredWidths(b)) {
                blockWidths[b].append(int(round(w + padding)));
                blockWidth[b] += blockWidths[b].last();
            }
        }
    }

    // ---- titles and header

    void drawTitle1()
    {
        const double titleSize = size(10);
        s.setFontSize(titleSize);
        s.drawText(left, top, doc.title1);
        h1 = m.lineHeight(titleSize);
        s.setPen(0, 2);
        s.drawLine(left, top + h1, rightEdge, top + h1);
    }

    void drawTitle2()
    {
        const double titleSize = tag == 2 ? size(2 * F - 4) : size(F + 3);
        const double w = m.textWidth(doc.title2, titleSize);
        h2 = m.lineHeight(titleSize);
        double x = 0, y = top + h1;
        switch (tag) {
        case 1:
            y += 200;
            x = left + (tableWidth - w) / 2;
            break;
        case 2: x = (pw - w) / 2; break;
        case 3: x = left + (tableWidth - w) / 2; break;
        default: x = left + (blockWidth[0] - w) / 2; break;
        }
        s.setFontSize(titleSize);
        s.drawText(x, y, doc.title2);
    }

    void headerPairs()
    {
        if (!onFirstPage()) {
            // The invoice's table keeps the width its header gives it on
            // every page.
            if (tag == 2) {
                NullSurface none;
                invoiceHeader(none);
            }
            headerHeight = 0;
            return;
        }
        switch (tag) {
        case 1: listHeader(); break;
        case 2: invoiceHeader(s); break;
        default: rowsOfPairs(); break;
        }
    }

    // Portrait list: pairs two to a row, each value underlined.
    void listHeader()
    {
        const double pairSize = size(F);
        const double lh = m.lineHeight(pairSize);
        const double y0 = h1 + h2 + 200 + top;
        const int entries = int(doc.header.size());
        s.setFontSize(pairSize);
        for (int i = 1; i <= entries / 2; ++i) {
            const int row = (i - 1) / 2;
            const double y = y0 + (lh + 50 * z) * row;
            const double x = i % 2 == 1 ? left : left + round(tableWidth / 2);
            const QString label = headerText(2 * i - 1);
            const QString value = headerText(2 * i);
            s.drawText(x, y, label + value);
            if (label.isEmpty())
                continue;
            const double labelWidth = m.textWidth(label, pairSize);
            const double valueWidth = m.textWidth(value, pairSize);
            const double valueHeight = m.lineHeight(pairSize);
            s.setPen(0, 1);
            s.drawLine(x + labelWidth, y + valueHeight,
                       x + labelWidth + std::max(round(tableWidth / 2 - labelWidth), valueWidth), y + valueHeight);
        }
        headerHeight = round(double((entries + 3) / 4) * (lh + 50 * z));
        if (headerHeight > 0)
            headerHeight += 200;
    }

    // Lists with foot texts (six pairs) and two blocks (every pair, smaller,
    // the second of a row in the middle between the margins): two to a row,
    // without rules.
    void rowsOfPairs()
    {
        const double pairSize = tag == 4 ? size(F - 3) : size(F);
        const double lh = m.lineHeight(pairSize);
        const int pairs = tag == 4 ? int(doc.header.size() + 1) / 2 : 6;
        const double secondX = tag == 4 ? round(left + (pw - (st.borderLeft + st.borderRight) * z) / 2)
                                        : round(left + tableWidth / 2);
        double x = left;
        double y = round(h1 + h2 + 200 + top);
        s.setFontSize(pairSize);
        for (int i = 1; i <= pairs; ++i) {
            s.drawText(x, y, headerText(2 * i - 1) + headerText(2 * i));
            if (i % 2 == 1) {
                x = secondX;
            } else {
                x = left;
                y = round(y + lh + 100);
            }
        }
        headerHeight = round(y + lh - h1 - h2 - 300 - top);
    }

    // The invoice: four pairs on line 1, four texts boxed on line 2.
    void invoiceHeader(PrintSurface &out)
    {
        const double textSize = size(F);
        const double lh = m.lineHeight(textSize);
        const double y0 = round(h1 + h2 + 200 + top);
        out.setFontSize(textSize);
        double x = left;
        for (int i = 1; i <= 4; ++i) {
            const QString text = headerText(2 * i - 1) + headerText(2 * i);
            out.drawText(x, y0, text);
            const double step = (i == 2 && headerText(4).isEmpty()) ? 2000 : 500;
            x = round(x + m.textWidth(text, textSize) + step);
        }
        const double h = round(y0 + lh + 100);
        headerBoxTop = h - 30;
        out.setPen(0, 1);
        x = left;
        for (int i = 9; i <= 12; ++i) {
            const QString text = headerText(i);
            out.drawText(x, h, text);
            if (i == 12)
                break;
            double step = 200;
            if (i == 10)
                step = (printed && text.isEmpty()) ? 3000 : 1500;
            x = round(x + m.textWidth(text, textSize) + step);
            out.drawLine(x - 100, headerBoxTop, x - 100, headerBoxTop + lh + 30);
        }
        invoiceMinWidth = round(x - 1400 - left);
        headerLine2Height = round(lh + 30);
        headerHeight = round(h + lh - (h1 + h2 + top));
    }

    // ---- pagination

    void paginate()
    {
        footSize = footFontSize(F);
        const double hf = m.lineHeight(size(footSize));
        switch (tag) {
        case 1: tableTop = round(h1 + 200 + h2 + headerHeight + top); break;
        case 3: tableTop = round(h1 + 300 + h2 + headerHeight + top); break;
        default: tableTop = round(h1 + h2 + headerHeight + top); break;
        }
        rowHeight = m.lineHeight(cellMeasureSize()) + (50 + mmToTwipsExact(st.gridHeight)) * z;
        if (tag == 4) {
            rowHeight = round(rowHeight);
            st.pageCount = 1;
            st.currentPage = 1;
            return;
        }
        rowHeight = std::max(rowHeight, 1.0);

        const double bottom = round((st.borderBottom + hf) * z);
        const double base = tableTop - headerHeight;
        QList<int> &breaks = st.pageBreaks;
        if (breaks.value(1) != 0) {
            st.currentPage = std::clamp(st.currentPage, 1, std::max(1, int(breaks.size()) - 1));
            rowsOnPage = breaks[st.currentPage] - breaks[st.currentPage - 1];
            return;
        }

        const int first = int(std::floor((ph - bottom - tableTop) / rowHeight)) - (tag == 1 ? 2 : 1);
        st.currentPage = 1;
        if (first <= 0) {
            // Not one row fits: one page of headings, column titles and foot.
            rowsOnPage = 0;
            breaks = {0, 0};
            st.pageCount = 1;
            return;
        }
        const int N = recordCount;
        rowsOnPage = std::min(first, N);
        const int rest = N - rowsOnPage;
        int count = 1;
        int per = 1;    // rows of a later page
        switch (tag) {
        case 1:
            per = std::max(1, int(std::floor((ph - bottom - base - 2 * rowHeight) / rowHeight)));
            count = rest == 0 ? 1 : 1 + (rest + per - 1) / per;
            break;
        case 2: {
            // Eight rows keep room for the closing block.
            const int q = std::max(2, int(std::floor((ph - bottom - base) / rowHeight)));
            per = q - 1;
            count = (rest + 8) / q + 1 + (rowsOnPage < N ? 1 : 0);
            break;
        }
        default:
            // The foot texts and three more rows keep room for the total row.
            per = std::max(1, int(std::floor((ph - bottom - base - rowHeight) / rowHeight)));
            count = (rest + int(doc.foot1.size()) + 3) / per + 1 + (rowsOnPage < N ? 1 : 0);
            break;
        }
        breaks = QList<int>(count + 1, 0);
        breaks[1] = rowsOnPage;
        for (int p = 2; p < count; ++p)
            breaks[p] = std::min(breaks[p - 1] + per, N);
        breaks[count] = N;
        st.pageCount = count;

        // A closing block that would run past the bottom margin (or into the
        // page foot) goes to one more page, under the column titles.
        if (tag == 2 || tag == 3) {
            const int lastRows = breaks[count] - breaks[count - 1];
            const double lastTop = count == 1 ? tableTop : base;
            double limit = ph - st.borderBottom * z;
            if (tag == 2)
                limit = std::min(limit, footRuleY());
            if (lastRows > 0 && closingEnd(lastTop + rowHeight * (lastRows + 1)) > limit) {
                breaks.append(N);
                st.pageCount = count + 1;
            }
        }
    }

    // Where the closing block of the last page ends when the table ends at T.
    double closingEnd(double T)
    {
        NullSurface none;
        return tag == 2 ? invoiceClosing(none, T) : amountTotal(none, T);
    }

    // ---- the table

    void drawTable()
    {
        const bool page1 = onFirstPage();
        s.setPen(st.settings.hLineLx, st.settings.hLineWidth);
        for (int i = 0; i <= rowsOnPage + 1; ++i)
            s.drawLine(left, tableTop + rowHeight * i, left + tableWidth, tableTop + rowHeight * i);
        if (tag == 2 && page1) {
            s.setPen(0, 2);
            s.drawLine(left, headerBoxTop, left + tableWidth, headerBoxTop);
        }

        const int count = st.selectedFieldCount();
        double x = left;
        for (int i = 0; i <= count; ++i) {
            const bool frame = page1 && (i == 0 || i == count);
            if (tag == 2 && frame) {
                // The boxed header line and the table share one frame.
                s.setPen(0, 2);
                s.drawLine(x, headerBoxTop, x, headerBoxTop + tableHeight + headerLine2Height);
            } else {
                if (tag == 3 && frame)
                    s.setPen(0, 1);
                else
                    s.setPen(st.settings.sLineLx, st.settings.sLineWidth);
                s.drawLine(x, tableTop, x, tableTop + tableHeight);
            }
            if (i < count)
                x += widths.value(i);
        }
        tableBottom = tableTop + tableHeight;

        s.setFontSize(size(F));
        double cellLeft = left;
        for (int i = 0; i < st.selectedTitles.size(); ++i) {
            drawCell(cellLeft, tableTop, widths.value(i), st.selectedTitles[i], true);
            cellLeft += widths.value(i);
        }
        drawRows();

        if (onLastPage()) {
            if (tag == 2)
                invoiceClosing(s, tableBottom);
            else if (tag == 3)
                amountTotal(s, tableBottom);
        }
    }

    // The records of the page, reached by their position.
    void drawRows()
    {
        const int count = st.selectedFieldCount();
        QList<int> fieldIndex(count, -1), fieldType(count, 0);
        if (doc.records)
            for (int k = 0; k < count; ++k) {
                fieldIndex[k] = doc.records->FieldIndex(st.selectedFields[k]);
                if (fieldIndex[k] >= 0)
                    fieldType[k] = doc.records->FieldType(fieldIndex[k]);
            }
        const int start = st.pageBreaks.value(st.currentPage - 1);
        for (int r = 1; r <= rowsOnPage; ++r) {
            const int record = start + r - 1;
            if (record >= recordCount)
                break;
            double x = round(left + 10);
            for (int k = 0; k < count; ++k) {
                if (k > 0)
                    x += widths.value(k - 1);
                // A field the recordset lacks leaves its column empty.
                const QString text = fieldIndex[k] < 0
                    ? QString() : cellValueText(doc.records->valueAt(record, fieldIndex[k]), fieldType[k]);
                drawCell(x, tableTop + rowHeight * r, widths.value(k), text, false);
            }
        }
    }

    // A text placed in its cell by the alignment settings; the font size is
    // set by the caller.
    void drawCell(double x0, double y0, double w, const QString &text, bool columnTitle)
    {
        const double tw = m.textWidth(text, cellMeasureSize());
        const double th = m.lineHeight(cellMeasureSize());
        double dx = horizontalOffset(st.settings.lAlign, w, tw);
        double dy = verticalOffset(st.settings.fAlign, rowHeight, th);
        if (printed && columnTitle) {
            if (st.settings.lAlign == PrintText::AlignLeft)
                dx = 5;
            if (st.settings.fAlign == PrintText::AlignTop)
                dy = 5;
        }
        s.drawText(x0 + dx, y0 + 10 + dy, text);
    }

    // ---- closing blocks; each returns where it ends

    // Lists with foot texts: the total row, the Foot1 lines and the four
    // Foot2 texts at the quarters of the table.
    double amountTotal(PrintSurface &out, double T)
    {
        const double L = left, W = tableWidth;
        const double a = widths.value(0);
        const double textSize = size(F);
        const double h = m.lineHeight(textSize);
        const QString label = QStringLiteral("金额合计");
        const QString amountLabel = headerText(13), amount = headerText(14);
        out.setPen(0, 1);
        out.setFontSize(textSize);
        out.drawText(L + (a - m.textWidth(label, textSize)) / 2, T + 50, label);
        out.drawLine(L, T, L, T + h + 100);
        out.drawLine(L + a, T, L + a, T + h + 100);
        if (printed)
            out.drawText(L + a + 100, T + 50, amountLabel);
        else
            out.drawText(L + a, T + 100, amountLabel);
        const double afterLabel = a + m.textWidth(amountLabel, textSize) + 100;
        const double sep = round(0.7 * W > afterLabel ? L + 0.7 * W : L + afterLabel);
        out.drawLine(sep, T, sep, T + h + 100);
        out.drawText(sep + 50, T + 50, amount);
        out.drawLine(L + W, T, L + W, T + h + 100);
        out.drawLine(L, T + h + 100, L + W, T + h + 100);

        const double footSize1 = size(F - 2);
        double y = T;
        double lastHeight = h;
        out.setFontSize(footSize1);
        for (const QString &line : doc.foot1) {
            y = round(y + lastHeight + 100);
            out.drawText(printed ? L : L + 50, y + 50, line);
            lastHeight = m.lineHeight(footSize1);
        }
        const double y2 = round(y + lastHeight + 50);
        out.setFontSize(textSize);
        for (int i = 1; i <= 4; ++i)
            out.drawText(L + 50 + (i - 1) * W / 4, y2 + 50, doc.foot2.value(i - 1));
        return y2 + 50 + h;
    }

    // The invoice: totals, remarks and signatures under the last row.
    double invoiceClosing(PrintSurface &out, double T)
    {
        const double L = left, W = tableWidth;
        const int amountColumn = amountFieldPosition();
        const double A0 = L + columnOffset(amountColumn - 1);
        const double A1 = L + columnOffset(amountColumn);
        const double f = round(m.textWidth(InvoiceLabelCell, size(F)) + 100);
        out.setPen(0, 1);

        // Row i at font `points`: its top, its height and the label centred in
        // the label cell.
        double y = T;
        auto row = [&](double points, const QString &label) {
            out.setFontSize(points);
            out.drawText(L + (f - m.textWidth(label, points)) / 2, y + 50, label);
            return m.lineHeight(points) + 50;
        };
        // Row 1: the amount.
        const double s1 = size(F);
        double rh = row(s1, headerText(13));
        out.drawLine(A0, y, A0, y + rh);
        out.drawText(A0 + 50, y + 50, headerText(14));
        out.drawLine(A1, y, A1, y + rh);
        out.drawLine(L, y + rh, L + W, y + rh);
        y = round(y + rh);
        // Row 2.
        rh = row(size(F + 1), headerText(15));
        out.drawText(L + f + 50, y + 50, headerText(16));
        out.drawLine(A1, y, A1, y + rh);
        if (printed)
            out.drawText(A1, y, headerText(17));
        else
            out.drawText(A1 + 50, y + 50, headerText(17));
        out.drawLine(L, y + rh, L + W, y + rh);
        y = round(y + rh);
        // Row 3.
        rh = row(s1, headerText(18));
        out.drawLine(L, y + rh, L + W, y + rh);
        y = round(y + rh);
        // Row 4: a label and three texts with separators.
        const double s4 = printed ? size(F - 1) : size(F - 2);
        rh = row(s4, headerText(20));
        const QString t21 = headerText(21), t22 = headerText(22);
        out.drawText(L + f + 50, y + 50, t21);
        const double sep = round(t21.isEmpty() ? L + W / 3 : L + f + m.textWidth(t21, s4) + 300);
        out.drawLine(sep, y, sep, y + rh);
        out.drawText(sep + 50, y + 50, t22);
        const double w22 = m.textWidth(t22, s4);
        out.drawLine(sep + w22 + 50, y, sep + w22 + 50, y + rh);
        out.drawText(sep + w22 + 100, y + 50, headerText(23));
        const double rowBottom = printed ? y + rh + 20 : y + rh;
        out.drawLine(L, rowBottom, L + W, rowBottom);
        const double y5 = round(y + rh);
        for (double x : {L, L + f, L + W})
            out.drawLine(x, T, x, y5);

        const double noteSize = size(F - 2);
        out.setFontSize(noteSize);
        out.drawText(L + 50, y5 + 50, InvoiceCopies);
        const double y6 = round(y5 + m.lineHeight(noteSize) + 50);
        out.setFontSize(s1);
        out.drawText(L + 50, y6 + 50, QStringLiteral("客户签名:"));
        const QString signer = QStringLiteral("开单人:") + doc.name;
        out.drawText(L + W - m.textWidth(signer, s1) - (printed ? 100 : 1000), y6 + 50, signer);
        return y6 + 50 + m.lineHeight(s1);
    }

    // The 1-based position of the amount field "hpje" among the printed
    // fields, 0 when it is not printed.
    int amountFieldPosition() const
    {
        for (int k = 0; k < st.selectedFieldCount(); ++k)
            if (st.selectedFields[k].toLower() == QLatin1String("hpje"))
                return k + 1;
        return 0;
    }

    // The sum of the first n printed columns' widths.
    double columnOffset(int n) const
    {
        double total = 0;
        for (int k = 0; k < n; ++k)
            total += widths.value(k);
        return total;
    }

    // ---- two blocks

    void drawBlocks()
    {
        drawBlock(0, tableTop);
        drawBlock(1, tableTop + blockHeight[0] + 500);
        const double y = round(tableTop + blockHeight[0] + 500 + blockHeight[1] + m.lineHeight(size(F)) + 50);
        s.setPen(0, 1);
        if (!doc.foot1.isEmpty()) {
            s.setFontSize(size(F - 2));
            s.drawText(left + 50, y + 50, doc.foot1.first());
        }
    }

    void drawBlock(int b, double Y)
    {
        const QList<QStringList> &rows = blockRows(b);
        const QList<int> &w = blockWidths[b];
        const double BW = blockWidth[b], BH = blockHeight[b];
        s.setPen(st.settings.hLineLx, st.settings.hLineWidth);
        for (int i = 0; i <= rows.size(); ++i)
            s.drawLine(left, Y + rowHeight * i, left + BW, Y + rowHeight * i);
        s.setPen(st.settings.sLineLx, st.settings.sLineWidth);
        double x = left;
        for (int i = 0; i <= w.size(); ++i) {
            if (i > 0)
                x += w[i - 1];
            s.drawLine(x, Y, x, Y + BH);
        }
        s.setFontSize(size(F));
        double cellLeft = left;
        for (int j = 0; j < blockTitles(b).size(); ++j) {
            drawCell(cellLeft, Y, w.value(j), blockTitles(b)[j], true);
            cellLeft += w.value(j);
        }
        for (int i = 0; i < rows.size(); ++i) {
            x = round(left + 10);
            for (int j = 0; j < w.size(); ++j) {
                if (j > 0)
                    x += w[j - 1];
                drawCell(x, Y + rowHeight * i, w[j], rows[i].value(j), false);
            }
        }
    }

    // ---- page foot

    double footRuleY()
    {
        const double hf = m.lineHeight(size(footFontSize(F)));
        return ph - (hf + 850) * z - 50;
    }

    void drawPageFoot()
    {
        const double footPoints = size(footFontSize(F));
        const double hf = m.lineHeight(footPoints);
        const double y = ph - (hf + 850) * z;
        s.drawLine(left, y - 50, rightEdge, y - 50);
        s.setFontSize(footPoints);
        const QString date = QStringLiteral("日期：") + vb::formatDate(vb::now(), QStringLiteral("yyyy-mm-dd"));
        s.drawText(left, y, date);
        if (tag == 1)
            s.drawText(left + m.textWidth(date, footPoints) + 1000 * z, y, QStringLiteral("操作员：") + doc.name);
        const QString page = pageText();
        s.drawText(rightEdge - m.textWidth(page, footPoints), y, page);
    }

    void drawPageNumberHead()
    {
        const double footPoints = size(footFontSize(F));
        const QString page = pageText();
        const double h = m.lineHeight(footPoints);
        s.setFontSize(footPoints);
        s.drawText(rightEdge - m.textWidth(page, footPoints), top, page);
        if (!printed)
            s.setPen(0, 2);
        s.drawLine(left, top + h, rightEdge, top + h);
    }
};

} // namespace

void draw(PrintState &state, const PrintDocument &doc, Pass pass, PrintSurface &surface,
          TextMeasurer &measurer, const PreviewHooks &hooks)
{
    Drawing(state, doc, pass, surface, measurer, hooks).run();
}

int printedPageWidth(const PrintState &state)
{
    const QSize page = PrintStateOps::sizePage(state.settings.pageLx, state.settings.selectH, 100,
                                               PaperSizes::process(), QSize(state.pageWidth, state.pageHeight));
    return page.width() - state.borderRight + 500;
}

QString cellValueText(const Variant &value, int fieldType)
{
    if (value.isNull())
        return QString();
    if (isNumericFieldType(fieldType))
        return vb::Format(value, QStringLiteral("#,##0.00"));
    return vb::Trim(value.toText());
}

namespace {
// No offset for the alignment `start`, half the spare room centred (with the
// runtime's integer division), all of it otherwise.
double alignOffset(const QString &align, const QString &start, double cell, double text)
{
    if (align == start)
        return 0;
    if (align == PrintText::AlignCentre)
        return intDiv(cell - text, 2);
    return cell - text;
}
} // namespace

double horizontalOffset(const QString &lAlign, double cellWidth, double textWidth)
{
    return alignOffset(lAlign, PrintText::AlignLeft, cellWidth, textWidth);
}

double verticalOffset(const QString &fAlign, double rowHeight, double textHeight)
{
    return alignOffset(fAlign, PrintText::AlignTop, rowHeight, textHeight);
}

int footFontSize(int fontSize)
{
    return fontSize < 25 ? fontSize - 2 : 18;
}

} // namespace PageLayout
