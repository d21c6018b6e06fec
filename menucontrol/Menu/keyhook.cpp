/*
 * Watches key events for the whole application through an event filter and turns them into
 * signals, letting the events themselves pass on. Nothing is reported until SetHook has run, and
 * RemoveHook, also called on destruction, ends the watch. The last event and its receiver are
 * remembered so that a key climbing from widget to parent is reported once.
 */
#include "keyhook.h"

#include "platform/keycodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace TMenuEx {

SystemHook::SystemHook(QObject *parent) : QObject(parent) {}

SystemHook::~SystemHook() { RemoveHook(); }

bool SystemHook::SetHook()
{
    if (!m_hooked && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_hooked = true;
    }
    return true;
}

void SystemHook::RemoveHook()
{
    if (m_hooked && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_hooked = false;
}

namespace {

// Whether `w` is a strict ancestor of `of`.
bool isAncestor(const QObject *w, const QObject *of)
{
    auto *widget = qobject_cast<const QWidget *>(of);
    for (const QWidget *p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p == w)
            return true;
    return false;
}

} // namespace

bool SystemHook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    // Qt offers a key nobody took to each parent in turn: report it once.
    if (event == m_lastEvent && isAncestor(watched, m_lastReceiver)) {
        m_lastReceiver = watched;
        return false;
    }
    // The pointer is only compared, never read through; the ancestor test tells a new event at a
    // reused address from the old one.
    m_lastEvent = event;
    m_lastReceiver = watched;

    auto *key = static_cast<QKeyEvent *>(event);
    const int code = KeyCodes::virtualKey(key->key(), key->modifiers());
    if (code == 0)
        return false;
    const int shift = KeyCodes::shiftBits(key->modifiers());
    const bool system = (shift & 4) || code == 121; // with Alt, and F10
    // Code 18 without the Alt bit still goes out below as KeyDown or KeyUp.
    if (system && code == 18)
        return false; // the Alt key itself

    if (type == QEvent::KeyPress) {
        if (system)
            emit SystemKeyDown(code);
        else
            emit KeyDown(code, shift);
    } else {
        if (system)
            emit SystemKeyUp(code);
        else
            emit KeyUp(code, shift);
    }
    return false;
}

} // namespace TMenuEx
