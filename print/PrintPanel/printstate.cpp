/*
 * Turns a stored or default print layout into the working state of one preview, and turns that
 * state back into settings for saving. Preparing a preview settles the column lists first, then
 * copies margins and cell spacing into the state, and last derives the selected field names from
 * the final field list. Column lists travel as "~"-joined strings and are split only to be matched
 * or reordered. The page picture's size is computed separately, from paper kind, orientation and
 * zoom.
 */
#include "printstate.h"

#include "platform/vbhelpers.h"

#include <cmath>

PaperSizes &PaperSizes::process()
{
    // Built on the first call and handed out by reference, so a change made through it shows in
    // later page sizes.
    static PaperSizes sizes;
    return sizes;
}

void PrintState::clearPageBreaks()
{
    // Entry 0 is left alone: it is the count before page 1. Zeroing keeps the list's length, and
    // the size check below guarantees that entry 1 exists.
    for (int p = 1; p < pageBreaks.size(); ++p)
        pageBreaks[p] = 0;
    if (pageBreaks.size() < 2)
        pageBreaks = {0, 0};
    currentPage = 1;
}

namespace PrintStateOps {

QStringList splitFieldList(const QString &listField)
{
    return listField.split(QLatin1Char('~'), Qt::SkipEmptyParts);
}

QString joinFieldList(const QStringList &fields)
{
    if (fields.isEmpty())
        return QStringLiteral("~~");
    return QLatin1Char('~') + fields.join(QLatin1Char('~')) + QLatin1Char('~');
}

PrintLayout defaultSettings(const QString &orientation, const QString &hostListField)
{
    PrintLayout layout = PrintLayout::defaults(orientation, hostListField);
    layout.large = 100;
    layout.fontSize = 15;
    layout.pageLx = PrintText::A4;
    layout.left = layout.right = layout.top = layout.bottom = 15;
    layout.hLineLx = layout.sLineLx = 0;
    layout.hLineWidth = layout.sLineWidth = 1;
    layout.fAlign = layout.lAlign = PrintText::AlignCentre;
    layout.gridWidth = layout.gridHeight = 0;
    return layout;
}

void preparePreview(PrintState &state, const QString &orientation, int tag)
{
    // A reference, not a copy: when the defaults are assigned below, s shows them, so the margins
    // further down come from whichever layout won.
    PrintLayout &s = state.settings;
    if (s.large != 0) {
        applySavedFieldList(state);
    } else {
        state.settings = defaultSettings(orientation, state.hostListField);
        state.candidateColumns.clear();
        if (tag != 4)
            state.selectedTitles = state.allTitles;
    }
    // The layout's own margins and cell spacing.
    state.borderLeft = mmToTwips(s.left);
    state.borderRight = mmToTwips(s.right);
    state.borderTop = mmToTwips(s.top);
    state.borderBottom = mmToTwips(s.bottom);
    state.gridWidth = s.gridWidth;
    state.gridHeight = s.gridHeight;
    // Must come last, because both branches above can replace ListField.
    refreshSelectedFields(state);
}

// Host fields and titles are parallel lists, so each match is removed from both at the same index.
// With host ~a~b~c~ and saved ~c~x~a~, c and a are printed, x is dropped, b becomes a candidate,
// and the host list ends as ~c~a~b~. A field saved twice is printed once, since its first match
// has left the host list.
void applySavedFieldList(PrintState &state)
{
    QStringList titles = state.allTitles;
    QStringList host = splitFieldList(state.hostListField);
    while (titles.size() < host.size())
        titles.append(QString());
    const QStringList saved = splitFieldList(state.settings.listField);

    QStringList printed;
    state.selectedTitles.clear();
    for (const QString &field : saved) {
        const qsizetype j = host.indexOf(field);
        if (j < 0)
            continue; // a field the host no longer offers is dropped
        state.selectedTitles.append(titles.at(j));
        printed.append(field);
        host.removeAt(j);
        titles.removeAt(j);
    }
    state.candidateColumns.clear();
    for (qsizetype j = 0; j < host.size(); ++j)
        state.candidateColumns.append(titles.value(j) + QLatin1Char('~') + host.at(j));
    state.settings.listField = joinFieldList(printed);
    state.hostListField = joinFieldList(printed + host);
    // Cuts off surplus titles that have no host field.
    state.allTitles = state.selectedTitles + titles.mid(0, host.size());
}

void refreshSelectedFields(PrintState &state)
{
    state.selectedFields = splitFieldList(state.settings.listField);
}

QSize sizePage(const QString &pageLx, const QString &selectH, int large, const PaperSizes &paper, QSize previous)
{
    int column = 0;
    switch (large) {
    case 200: column = 0; break;
    case 100: column = 1; break;
    case 75: column = 2; break;
    case 50: column = 3; break;
    default: return previous;
    }
    const QString kind = vb::Trim(pageLx);
    if (kind == PrintText::Special) {
        static const double factor[4] = {2, 1, 0.75, 0.5};
        const double w = 1440 * paper.specialWidth / 2.54;
        const double h = 1440 * paper.specialHeight / 2.54;
        const int width = int(vb::roundHalfEven(w * factor[column]));
        // At 200 % the height is rounded before doubling: 10 cm is 5669.29 twips, giving 11338,
        // where doubling first would give 11339.
        const int height = large == 200 ? int(vb::roundHalfEven(h)) * 2 : int(vb::roundHalfEven(h * factor[column]));
        return QSize(width, height);
    }
    // Width × height at 200 %, 100 %, 75 % and 50 %.
    static const QSize a4Portrait[4] = {{23730, 34476}, {11905, 16838}, {9229, 12829}, {6003, 8419}};
    static const QSize a4Landscape[4] = {{33526, 23810}, {16838, 11905}, {12749, 9329}, {8019, 6003}};
    static const QSize a3Landscape[4] = {{47620, 32476}, {23810, 16838}, {18658, 12879}, {12006, 8669}};
    static const QSize a3Portrait[4] = {{33476, 48020}, {16838, 23810}, {12679, 18258}, {7969, 11506}};
    // The tables are not exact multiples (A4 portrait is 11905 wide at 100 % but 23730 at 200 %),
    // so one row cannot be scaled from another.
    if (kind == PrintText::A4 && selectH == PrintText::Landscape)
        return a4Landscape[column];
    if (kind == PrintText::A3 && selectH == PrintText::Landscape)
        return a3Landscape[column];
    if (kind == PrintText::A4 && selectH == PrintText::Portrait)
        return a4Portrait[column];
    return a3Portrait[column];
}

void sizePage(PrintState &state, int large)
{
    // Passing the current size as the fallback leaves the state unchanged for an unlisted zoom.
    const QSize size = sizePage(state.settings.pageLx, state.settings.selectH, large, PaperSizes::process(),
                                QSize(state.pageWidth, state.pageHeight));
    state.pageWidth = size.width();
    state.pageHeight = size.height();
}

int mmToTwips(double mm)
{
    return int(vb::roundHalfEven(mm * 1440 / 25.4));
}

int twipsToWholeMm(int twips)
{
    // Halves round up. 850 twips is 14.99 mm and returns to 15, so whole millimetres survive the
    // round trip.
    return int(std::floor(twips * 25.4 / 1440 + 0.5));
}

VariantList settingsToSave(const PrintState &state)
{
    // Works on a copy, so saving leaves the open preview's settings untouched.
    PrintLayout s = state.settings;
    s.left = qint16(twipsToWholeMm(state.borderLeft));
    s.right = qint16(twipsToWholeMm(state.borderRight));
    s.top = qint16(twipsToWholeMm(state.borderTop));
    s.bottom = qint16(twipsToWholeMm(state.borderBottom));
    VariantList list = s.toSettings();
    // Overwrites the layout's own spacing with the state's, keeping a fraction such as 2.5.
    list[14] = Variant(state.gridWidth);
    list[15] = Variant(state.gridHeight);
    return list;
}

} // namespace PrintStateOps
