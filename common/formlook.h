#pragma once
// Small layout helpers of the administration, settings and office windows:
// sizes in twips, the window moved to the horizontal centre of the screen at
// a given distance from its top, and one background colour for a widget.

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QTableWidget;
class Recordset;
class QWidget;

namespace FormLook {

// Sets the size (twips) of the window and moves it to the horizontal centre
// of its screen, `topTwips` from the top.
void place(QWidget *window, int widthTwips, int heightTwips, int topTwips = 450);

// A window of fixed size without a maximise button (and, unless asked for,
// without a minimise button): named, titled, placed as above 450 twips from
// the top and painted.
enum class MinimiseButton { Shown, Hidden };
void fixedWindow(QWidget *window, const QString &name, const QString &title, int widthTwips, int heightTwips,
                 qint64 vbColour, MinimiseButton minimise = MinimiseButton::Shown);

// Paints the widget's background (and that of child labels, frames and
// options that do not fill their own) with a colour number &H00BBGGRR&.
void paint(QWidget *widget, qint64 vbColour);

// The caption or button beside the box that has the focus is written in navy
// (&H800000&); when the box loses the focus it takes back the colours it had.
// Marking twice, or unmarking what is not marked, changes nothing.
void markFocused(QWidget *companion, bool focused);

// Geometry in twips.
void setTwips(QWidget *widget, int left, int top, int width, int height);

// A label with objectName `name`.
QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height);

// A typed character of `set` is refused; a box whose trimmed text comes to
// hold one (pasted text) is emptied.
void refuseChars(QLineEdit *box, const QString &set);
// The same with the typed characters refused and those whose arrival
// empties the box (trimmed text) given apart.
void refuseChars(QLineEdit *box, const QString &refusedKeys, const QString &emptyingChars);

// A grid column: the field shown (empty for the fixed first column), its
// title and width in twips (0 hides it).
struct GridColumn
{
    QString field;
    QString title;
    int widthTwips;
};

// A read-only grid of whole-row selection with these columns.
void setupGrid(QTableWidget *grid, const QList<GridColumn> &columns);
// Fills the grid from every row of the recordset (its position is kept).
void fillGrid(QTableWidget *grid, const QList<GridColumn> &columns, Recordset &rs);

} // namespace FormLook
