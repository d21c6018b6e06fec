#pragma once
// The page layouts of the print control: one engine that draws a page of the
// document of a PrintState onto a drawing surface, measuring texts with a
// text measurer. The four layouts (Tag 1 portrait list, 2 landscape invoice,
// 3 list with foot texts, 4 two blocks) are each a list of steps over the
// same step functions; the preview and the printed page are the same steps on
// two surfaces, with their few numeric differences as flags.
//
// Positions are twips from the page's top-left corner; font sizes are points.
// The zoom z is Large / 100 in the preview and 1 on paper.

#include "printstate.h"

#include <QHash>
#include <QString>
#include <functional>

class Recordset;

// Where a page is drawn. Every length is in twips; the surface maps them to
// its device (15 twips a pixel on screen, the printer's resolution on paper).
class PrintSurface
{
public:
    virtual ~PrintSurface() = default;
    // The size in points of the texts drawn from now on.
    virtual void setFontSize(double points) = 0;
    // Text in black with its top-left corner at (x, y).
    virtual void drawText(double x, double y, const QString &text) = 0;
    // The pen of the rules drawn from now on: style 0 solid, 1 dash, 2 dot,
    // 3 dash-dot, 4 dash-dot-dot, 5 none; width in device pixels.
    virtual void setPen(int style, int width) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    // Paints the rectangle in the background colour (white).
    virtual void fillBackground(double x1, double y1, double x2, double y2) = 0;
};

// Measures texts in twips. The line height of a size is the height of "我"
// at that size.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual double textWidth(const QString &text, double points) = 0;
    virtual double lineHeight(double points) = 0;
};

// A surface that draws nothing: the engine runs a step on it to learn where
// the step ends (the closing blocks, before paginating).
class NullSurface : public PrintSurface
{
public:
    void setFontSize(double) override {}
    void drawText(double, double, const QString &) override {}
    void setPen(int, int) override {}
    void drawLine(double, double, double, double) override {}
    void fillBackground(double, double, double, double) override {}
};

// What only the preview shows: the status texts, the page buttons and the
// wait text. Empty functions are skipped.
struct PreviewHooks
{
    std::function<void(const QString &pageText, const QString &paperText)> showStatus;
    std::function<void()> updatePageButtons;
    std::function<void()> hideWaitText;
};

namespace PageLayout {

enum class Pass {
    Begin,   // the first drawing of a preview: measures every row, paginates, draws page 1
    Redraw,  // the current page again (page change, zoom, font size, page setup, field choice)
    Print,   // the current page on paper, at z = 1
};

// Draws state.currentPage. Begin and Redraw draw the preview at the state's
// zoom on a page of state.pageWidth × state.pageHeight; Print draws at z = 1
// on the page of the paper at 100 % (the state's page size is left alone).
// A Tag outside 1 to 4 draws nothing. Errors of the recordset reach the
// caller.
void draw(PrintState &state, const PrintDocument &doc, Pass pass, PrintSurface &surface,
          TextMeasurer &measurer, const PreviewHooks &hooks = {});

// The width of a printed page: what lies right of it is cut off.
int printedPageWidth(const PrintState &state);

// Small integer, integer, single, double, currency and unsigned tiny integer.
bool isNumericFieldType(int fieldType);

// The text of a recordset value in a cell: Null empty, numbers of the numeric
// field types "#,##0.00", anything else trimmed.
QString cellValueText(const Variant &value, int fieldType);

// The offset of a text in its cell by the alignment settings.
double horizontalOffset(const QString &lAlign, double cellWidth, double textWidth);
double verticalOffset(const QString &fAlign, double rowHeight, double textHeight);

// FootFontSize: FontSize − 2 below 25, else 18.
int footFontSize(int fontSize);

} // namespace PageLayout
