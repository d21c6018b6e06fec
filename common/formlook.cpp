/*
 * Lays out and dresses widgets from measures in twips, which become pixels as each geometry is
 * set. A fixed window is sized and centred before its size is frozen, and a grid is set up and
 * filled from one column list, so cell and title share an index. What lasts between calls is the
 * shared table of palettes behind the navy marking, and the key filters and connections that live
 * with their boxes.
 */
#include "common/formlook.h"

#include "common/moften.h"
#include "platform/units.h"
#include "core/PlumeSuperData/recordset.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QVariant>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>

namespace FormLook {

void place(QWidget *window, int widthTwips, int heightTwips, int topTwips)
{
    window->resize(Units::twipsToPixels(widthTwips), Units::twipsToPixels(heightTwips));
    // Without any screen a 1024 by 768 area stands in, so the centring still has numbers: a window
    // 600 pixels wide then starts at x = 212.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    window->move(g.x() + (g.width() - window->width()) / 2, g.y() + Units::twipsToPixels(topTwips));
}

void fixedWindow(QWidget *window, const QString &name, const QString &title, int widthTwips, int heightTwips,
                 qint64 vbColour, MinimiseButton minimise)
{
    window->setObjectName(name);
    window->setWindowTitle(title);
    if (minimise == MinimiseButton::Hidden)
        window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    place(window, widthTwips, heightTwips);
    // Freezes the size that place() has just set, so it must come after it.
    window->setFixedSize(window->size());
    paint(window, vbColour);
}

void paint(QWidget *widget, qint64 vbColour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Units::vbColor(vbColour));
    pal.setColor(QPalette::Button, Units::vbColor(vbColour));
    widget->setPalette(pal);
    // A child widget does not fill its own background by default, and the colour set above would
    // not show.
    widget->setAutoFillBackground(true);
}

namespace {
// A marked companion's own palette and the same in navy, kept while the
// widget lives: a scan marks and unmarks two of them, and the navy palette
// is made again only when the companion's own palette has changed.
struct Marks
{
    QPalette own;
    QPalette navy;
    bool marked = false;
};
QHash<const QObject *, Marks> &marks()
{
    static QHash<const QObject *, Marks> all;
    return all;
}
} // namespace

void markFocused(QWidget *companion, bool focused)
{
    // A palette, not a style sheet: a style sheet set or cleared polishes the
    // widget again, which a scan that moves the focus would pay each time.
    auto &all = marks();
    auto it = all.find(companion);
    if (it == all.end()) {
        if (!focused)
            return;
        it = all.insert(companion, Marks());
        // The table is keyed by address: an entry outliving its widget could pass its palettes and
        // mark to a new widget at the same address.
        QObject::connect(companion, &QObject::destroyed, [](QObject *gone) { marks().remove(gone); });
    }
    Marks &m = *it;
    if (focused == m.marked)
        return;
    m.marked = focused;
    if (!focused) {
        companion->setPalette(m.own);
        return;
    }
    const QPalette own = companion->palette();
    // The palette is read while unmarked, so it holds the companion's own colours. A new entry
    // starts with two default palettes, and the companion's may equal the default; the second test
    // has the navy one built in that case too.
    if (!(own == m.own) || m.navy == QPalette()) {
        m.own = own;
        m.navy = own;
        const QColor navy(0x00, 0x00, 0x80);
        // Labels draw their text with WindowText, buttons with ButtonText; setting both serves
        // either kind.
        m.navy.setColor(QPalette::WindowText, navy);
        m.navy.setColor(QPalette::ButtonText, navy);
    }
    companion->setPalette(m.navy);
}

void setTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(Units::twipsToPixels(left), Units::twipsToPixels(top), Units::twipsToPixels(width),
                        Units::twipsToPixels(height));
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    setTwips(l, left, top, width, height);
    return l;
}

namespace {
class CharFilter : public QObject
{
public:
    CharFilter(QLineEdit *box, const QString &set) : QObject(box), m_set(set) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent *>(event)->text();
            // Keys that type nothing, such as the arrows, have an empty text and pass on;
            // returning true keeps a refused key from the box.
            if (!typed.isEmpty() && mOften::ContainsAnyChar(typed, m_set))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_set;
};
} // namespace

void refuseChars(QLineEdit *box, const QString &set)
{
    refuseChars(box, set, set);
}

void refuseChars(QLineEdit *box, const QString &refusedKeys, const QString &emptyingChars)
{
    box->installEventFilter(new CharFilter(box, refusedKeys));
    // This also sees text that arrives without key presses. Only inner characters count after
    // trimming: with a space in the set, "ab " stays but "a b" is emptied.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, emptyingChars](const QString &text) {
        if (mOften::ContainsAnyChar(text.trimmed(), emptyingChars))
            box->clear();
    });
}

void setupGrid(QTableWidget *grid, const QList<GridColumn> &columns)
{
    grid->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const GridColumn &c : columns)
        titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < columns.size(); ++i) {
        grid->setColumnWidth(i, Units::twipsToPixels(columns.at(i).widthTwips));
        grid->setColumnHidden(i, columns.at(i).widthTwips == 0);
    }
}

void fillGrid(QTableWidget *grid, const QList<GridColumn> &columns, Recordset &rs)
{
    // Rows go before the state is tested, so a closed recordset leaves an empty grid, not the
    // former rows.
    grid->setRowCount(0);
    if (rs.State() == 0)
        return;
    const int keep = rs.AbsolutePosition();
    int row = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++row) {
        grid->insertRow(row);
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = columns.at(c).field.isEmpty() ? QString() : rs.value(columns.at(c).field).toText();
            grid->setItem(row, c, new QTableWidgetItem(text));
        }
    }
    // A position of zero or less is not restored; the recordset then stays at its end, where the
    // loop left it.
    if (keep > 0)
        rs.setAbsolutePosition(keep);
}

} // namespace FormLook
