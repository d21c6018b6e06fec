/*
 * Moves the focus to a registered box under the moving pointer and recolours its label and
 * underline. One event filter serves the boxes: a mouse move may set the focus, and the focus
 * events this causes come back through the same filter, which does the colouring. The last
 * accepted height is shared by all boxes.
 */
#include "common/hoverfocus.h"

#include "platform/units.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace {
constexpr qint64 kUnderline = 0xE0E0E0;
constexpr int kDesktopColour = 1;

void paint(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}
} // namespace

HoverFocus::HoverFocus(QObject *parent) : QObject(parent) {}

void HoverFocus::add(QWidget *box, QLabel *label, QWidget *underline, const QColor &labelColour)
{
    Entry e{box, label, underline,
            labelColour.isValid() ? labelColour : Units::systemColor(kDesktopColour)};
    // Without this a plain child widget would not paint its Window colour.
    if (underline)
        underline->setAutoFillBackground(true);
    // Without tracking, moves arrive only while a button is pressed.
    box->setMouseTracking(true);
    box->installEventFilter(this);
    m_entries.append(e);
    mark(e, box->hasFocus());
}

void HoverFocus::mark(const Entry &e, bool focused)
{
    if (e.label)
        paint(e.label, QPalette::WindowText, focused ? e.labelColour : QColor(Qt::black));
    if (e.underline)
        paint(e.underline, QPalette::Window,
              focused ? Units::systemColor(kDesktopColour) : Units::vbColor(kUnderline));
}

bool HoverFocus::eventFilter(QObject *watched, QEvent *event)
{
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.box != watched)
            continue;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            mark(e, event->type() == QEvent::FocusIn);
        } else if (event->type() == QEvent::MouseMove) {
            // Screen coordinates keep heights comparable between boxes.
            const int y = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y();
            if (e.box->window()->isActiveWindow() && qAbs(y - m_lastY) >= Units::twipsToPixels(20)) {
                // Stored even when the box already has the focus, so the next distance counts from
                // here.
                m_lastY = y;
                if (!e.box->hasFocus())
                    e.box->setFocus(Qt::MouseFocusReason);
            }
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}
