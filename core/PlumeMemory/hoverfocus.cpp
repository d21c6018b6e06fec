/*
 * Filters the mouse moves of watched boxes and gives a box the focus once the pointer's height has
 * changed enough; the move itself still reaches the box.
 */
#include "hoverfocus.h"

#include "clsmemory.h"
#include "componentform.h"

#include "platform/units.h"

#include <QMouseEvent>
#include <QWidget>

HoverFocus::HoverFocus(ComponentForm *form) : QObject(form), m_form(form) {}

void HoverFocus::watch(QWidget *box)
{
    box->setMouseTracking(true);
    box->installEventFilter(this);
}

bool HoverFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove)
        return false;
    auto *box = static_cast<QWidget *>(watched);
    const QPoint at = box->mapTo(m_form, static_cast<QMouseEvent *>(event)->position().toPoint());
    const int y = Units::pixelsToTwips(at.y());
    // With 300 recorded, a move to 319 is skipped and 320 goes on.
    if (qAbs(y - m_lastY) < 20 || !box->isEnabled())
        return false;
    clsMemory *memo = m_form->memo();
    if (memo && memo->ActiveWindow_Hwnd() == m_form->link()->hwnd()) {
        m_lastY = y;
        box->setFocus();
    }
    return false;
}
